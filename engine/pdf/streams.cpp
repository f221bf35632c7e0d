/*
 * Decodes streams under a size bound, joins a page's content streams into one buffer, and
 * compresses bytes with Flate. Decoding writes into a sink that refuses data past the smaller of
 * the caller's bound and what is left of the thread's decode budget. DecodeScope installs that
 * budget for the current thread, so code between the scope and the decoder need not pass it along.
 * Exceptions raised during this work come back as PDF errors.
 */
#include "pdf/streams.hpp"

#include <exception>
#include <stdexcept>
#include <string>

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

namespace qv {

namespace {

// Collects decoded bytes and stops the decoding once they pass the bound.
class BoundedSink : public Pipeline {
  public:
    BoundedSink(Bytes& out, std::size_t max_bytes)
        : Pipeline("bounded sink", nullptr), out_(out), max_(max_bytes) {}

    void write(unsigned char const* data, size_t len) override {
        // The min keeps the subtraction from wrapping. With a bound of 100 and 90 bytes held, 10
        // more are taken and 11 are refused whole, so out_ never grows past the bound.
        if (len > max_ - std::min(max_, out_.size())) {
            // Set before the throw, because the flag is what tells decode_stream_data of an
            // overflow once qpdf has swallowed the exception.
            overflowed_ = true;
            throw std::length_error("decoded stream too large");
        }
        out_.insert(out_.end(), data, data + len);
    }
    void finish() override {}
    bool overflowed() const { return overflowed_; }

  private:
    Bytes& out_;
    std::size_t max_;
    bool overflowed_ = false;
};

std::string describe(QPDFObjectHandle& stream) {
    return stream.isIndirect() ? " (object " + stream.getObjGen().unparse(' ') + ")" : std::string();
}

thread_local DecodeBudget* thread_budget = nullptr;

}  // namespace

EngineError DecodeBudget::over_budget_error() const {
    // The shift turns bytes into whole MiB, rounding down.
    return EngineError::pdf("its compressed streams expand to more than " + std::to_string(limit_ >> 20) +
                            " MiB, beyond what an export of its pages may read");
}

// Scopes nest: each remembers the budget it replaces and puts it back at its end, so they must end
// in reverse order on the thread that opened them. A null budget lifts the outer one for the
// scope's duration.
DecodeScope::DecodeScope(DecodeBudget* budget) : outer_(thread_budget) {
    thread_budget = budget;
}

DecodeScope::~DecodeScope() {
    thread_budget = outer_;
}

DecodeBudget* current_decode_budget() {
    return thread_budget;
}

Result<Bytes> decode_stream_data(QPDFObjectHandle stream, std::size_t max_bytes) {
    try {
        if (!stream.isStream()) return fail(EngineError::pdf("not a stream"));
        Bytes out;
        DecodeBudget* budget = thread_budget;
        const std::size_t left = budget != nullptr ? budget->left() : max_bytes;
        BoundedSink sink(out, std::min(max_bytes, left));
        bool filtered = false;
        // qpdf reports decoding failures by answering false; it catches what the sink throws.
        const bool ok = stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_specialized, true, false);
        // Spent before the outcome is judged, so a decode that overflowed or failed still counts
        // for the bytes it produced.
        if (budget != nullptr) budget->spend(out.size());
        // left is below max_bytes only when a budget set the tighter bound, so budget is not null
        // here. With 5 MiB left and a bound of 20, the budget is blamed; otherwise the stream is.
        if (sink.overflowed() && left < max_bytes) {
            budget->mark_exceeded();
            return fail(budget->over_budget_error());
        }
        if (sink.overflowed())
            return fail(EngineError::pdf("decoded stream data too large" + describe(stream)));
        // When qpdf does not apply the filters, the sink holds the bytes still encoded, which must
        // not pass for decoded data.
        if (!filtered) return fail(EngineError::pdf("unsupported stream filter" + describe(stream)));
        if (!ok) return fail(EngineError::pdf("stream data could not be decoded" + describe(stream)));
        return out;
    } catch (const std::exception& e) {
        return fail(EngineError::pdf(e.what()));
    }
}

Result<Bytes> read_page_content(QPDF& doc, ObjectId page_id) {
    try {
        QPDFObjectHandle page = doc.getObject(page_id);
        if (!page.isDictionary())
            return fail(EngineError::pdf("page object " + page_id.unparse(' ') + " not found"));
        QPDFObjectHandle contents = resolve_object(doc, page.getKey("/Contents"));
        std::vector<QPDFObjectHandle> streams;
        if (contents.isArray())
            streams = contents.getArrayAsVector();
        else if (!contents.isNull())
            streams.push_back(contents);

        Bytes content;
        for (QPDFObjectHandle item : streams) {
            item = resolve_object(doc, item);
            if (item.isNull()) continue;
            if (!item.isStream()) return fail(EngineError::pdf("page content is not a stream"));
            Bytes data = QV_TRY(decode_stream_data(item, kMaxDecodedStreamBytes - content.size()));
            content.insert(content.end(), data.begin(), data.end());
            // Refusing a full buffer leaves room for the newline below and keeps the subtraction
            // in the next round from wrapping.
            if (content.size() >= kMaxDecodedStreamBytes)
                return fail(EngineError::pdf("page content too large"));
            // Keeps tokens of neighbouring streams apart: 1 0 followed by 0 rg would otherwise
            // read as 1 00 rg.
            content.push_back('\n');
        }
        return content;
    } catch (const std::exception& e) {
        return fail(EngineError::pdf(e.what()));
    }
}

Result<Bytes> flate_compress(ByteView data) {
    try {
        Pl_Buffer sink("compressed");
        Pl_Flate deflate("deflate", &sink, Pl_Flate::a_deflate);
        // Pl_Flate takes its input in pieces no larger than an unsigned int.
        constexpr std::size_t kChunk = std::size_t{1} << 30;
        for (std::size_t at = 0; at < data.size(); at += kChunk)
            deflate.write(data.data() + at, std::min(kChunk, data.size() - at));
        // Flushes what the compressor still holds; the sink gives out its buffer only after it has
        // been finished.
        deflate.finish();
        auto buffer = sink.getBufferSharedPointer();
        return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
    } catch (const std::exception& e) {
        return fail(EngineError::pdf(e.what()));
    }
}

}  // namespace qv
