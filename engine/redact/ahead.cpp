#include "redact/ahead.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "base/heap.hpp"
#include "pdf/content.hpp"
#include "pdf/graphics_state.hpp"
#include "redact/redact_content.hpp"

namespace qv {
namespace {

// How far the walks may run ahead of the export: far enough that a page the export takes long over
// (one that becomes a picture) does not leave the threads idle, and that the ones after it are
// ready when it is done. What the finished walks hold is bounded as well.
constexpr std::size_t kWindow = 1024;
constexpr std::size_t kHeldBytes = std::size_t{16} << 20;
// Pages claimed by a thread at once and walked in turn: a page's objects share compressed object
// streams with its neighbours', which each thread would otherwise parse again for itself.
constexpr std::size_t kRun = 8;
constexpr unsigned kMaxThreads = 2;
// A thread's document is opened again after this many pages, dropping the objects the earlier ones
// parsed; the metrics of fonts, which are the same objects in any document of the bytes, are kept.
// Opening a long file and dropping it cost as much as walking a dozen of its pages, and the objects
// of a hundred pages hold a few tens of megabytes.
constexpr std::size_t kPagesPerDocument = 128;

unsigned ahead_threads() {
    return std::clamp(std::thread::hardware_concurrency() / 2, 1U, kMaxThreads);
}

// A thread's view of one source.
struct OpenSource {
    std::unique_ptr<QPDF> document;
    std::size_t pages_read = 0;
    FontCache fonts;
};

// The resources as redact_page's walk finds them on the output page: a copy of the inherited
// dictionary, or an empty one.
QPDFObjectHandle page_resources(QPDF& doc, ObjectId page) {
    if (const std::optional<QPDFObjectHandle> stored = inherited_attribute(doc, page, "/Resources")) {
        QPDFObjectHandle found = resolve_object(doc, *stored);
        if (found.isDictionary()) return found.shallowCopy();
    }
    return QPDFObjectHandle::newDictionary();
}

std::optional<WalkedAhead> walk_source_page(OpenSource& open, const AheadPage& request, bool encode) {
    QPDF& doc = *open.document;
    if (request.page_index >= request.source->pages.size()) return std::nullopt;
    const ObjectId page = request.source->pages[request.page_index].object;
    QPDFObjectHandle resources = page_resources(doc, page);
    // The walk enters the forms and images it rewrites into the resources, objects it made in this
    // thread's document: such a page is walked again on the export's own.
    const std::string given = resources.unparse();
    Result<Bytes> bytes = read_page_content(doc, page);
    if (!bytes) return std::nullopt;
    Result<std::vector<Operation>> operations = parse_content(*bytes);
    if (!operations) return std::nullopt;

    RedactionPlan plan;
    plan.areas = request.areas;
    plan.purpose = RedactionPurpose::Redact;
    plan.document = &doc;
    plan.shared_fonts = &open.fonts;
    plan.stop_when_raised = true;
    RedactedContent content = redact_content(plan, *operations, resources);
    if (plan.needs_raster || resources.unparse() != given) return std::nullopt;

    WalkedAhead walked;
    walked.areas = request.areas;
    walked.changed = content.changed;
    walked.removed_texts = std::move(plan.removed_texts);
    walked.removed_outside = std::move(plan.removed_outside);
    if (content.changed && encode) {
        Result<EncodedContent> encoded = encode_enclosed_content(content.operations);
        if (!encoded) return std::nullopt;
        walked.content = std::move(*encoded);
    }
    return walked;
}

// The memory a finished walk holds, roughly.
std::size_t held_bytes(const std::optional<WalkedAhead>& walked) {
    if (!walked) return 0;
    std::size_t bytes = sizeof(WalkedAhead) + walked->areas.size() * sizeof(RedactionArea);
    if (walked->content) bytes += walked->content->data.size();
    for (const std::string& text : walked->removed_texts) bytes += sizeof(std::string) + text.size();
    return bytes;
}

// The walk of a page with the thread's document of its source, opened when there is none.
std::optional<WalkedAhead> walk_in(OpenSource& open, const AheadPage& request, bool encode) {
    if (open.pages_read >= kPagesPerDocument) open.document.reset();
    if (!open.document) {
        open.pages_read = 0;
        Result<std::unique_ptr<QPDF>> opened = request.source->open_document();
        if (!opened) return std::nullopt;
        open.document = std::move(*opened);
    }
    ++open.pages_read;
    // What qpdf throws on a damaged file leaves the page to the export's own walk.
    try {
        return walk_source_page(open, request, encode);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// The data in the zlib format that /FlateDecode reads, at zlib's default level: a page's new content
// is compressed on every page of a long redacted export.
std::optional<Bytes> deflated(ByteView data) {
    thread_local const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(6));
    if (!compressor) return std::nullopt;
    Bytes packed(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    packed.resize(
        libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), packed.data(), packed.size()));
    if (packed.empty()) return std::nullopt;
    packed.shrink_to_fit();  // it waits beside many others, and held the room of the data uncompressed
    return packed;
}

}  // namespace

Result<EncodedContent> encode_enclosed_content(const std::vector<Operation>& operations) {
    const SaveBalance balance = save_balance(operations);
    const Bytes kept = QV_TRY(encode_operations(operations));
    Bytes encoded;
    encoded.reserve(kept.size() + 2 * (balance.unmatched_restores + balance.unclosed_saves) + 5);
    for (std::size_t i = 0; i <= balance.unmatched_restores; ++i) encoded.insert(encoded.end(), {'q', '\n'});
    encoded.insert(encoded.end(), kept.begin(), kept.end());
    for (std::size_t i = 0; i <= balance.unclosed_saves; ++i) encoded.insert(encoded.end(), {'\n', 'Q'});
    encoded.push_back('\n');
    if (std::optional<Bytes> compressed = deflated(encoded))
        return EncodedContent{std::move(*compressed), true};
    return EncodedContent{std::move(encoded), false};
}

RedactionAhead::RedactionAhead(std::vector<std::optional<AheadPage>> pages, bool encode)
    : pages_(std::move(pages)), encode_(encode), budget_(current_decode_budget()) {
    // The threads may take over heaps that earlier work left full of freed pages; they reuse what
    // they free themselves, so one release before and one after is enough.
    release_free_heap();
    const unsigned threads = ahead_threads();
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

RedactionAhead::~RedactionAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    release_free_heap();  // for the assembly, whose thread would not reuse these heaps
}

bool RedactionAhead::claimable() const {
    return next_ < pages_.size() && next_ <= taken_ + kWindow && held_ < kHeldBytes;
}

void RedactionAhead::drop(Finished::iterator first, Finished::iterator last) {
    for (auto at = first; at != last; ++at) held_ -= held_bytes(at->second);
    done_.erase(first, last);
}

void RedactionAhead::work() {
    const DecodeScope scope(budget_);
    std::map<std::string, OpenSource> sources;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || claimable(); });
        if (stopping_) return;
        const std::size_t first = next_;
        const std::size_t end = std::min(pages_.size(), first + kRun);
        next_ = end;
        for (std::size_t position = first; position < end && !stopping_; ++position) {
            // A page the export has passed meanwhile would be walked for nothing.
            if (!pages_[position] || position < taken_) continue;
            const AheadPage& request = *pages_[position];
            lock.unlock();
            std::optional<WalkedAhead> walked = walk_in(sources[request.source->info.id], request, encode_);
            lock.lock();
            if (position >= taken_) {
                held_ += held_bytes(walked);
                done_.emplace(position, std::move(walked));
            }
            changed_.notify_all();
        }
    }
}

std::optional<WalkedAhead> RedactionAhead::take(std::size_t position) {
    std::unique_lock lock(mutex_);
    taken_ = std::max(taken_, position);
    drop(done_.begin(), done_.lower_bound(position));
    changed_.notify_all();
    if (position >= pages_.size() || !pages_[position]) return std::nullopt;
    changed_.wait(lock, [&] { return done_.contains(position); });
    const auto found = done_.find(position);
    std::optional<WalkedAhead> walked;
    walked.swap(found->second);
    held_ -= held_bytes(walked);
    done_.erase(found);
    return walked;
}

}  // namespace qv
