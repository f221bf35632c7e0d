#include "export/output_check.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>

#include "base/heap.hpp"
#include "fontmetrics/unembedded_fonts.hpp"
#include "pdf/content.hpp"
#include "pdf/document.hpp"
#include "pdf/objects.hpp"
#include "pdf/qpdf_guard.hpp"
#include "pdf/streams.hpp"
#include "raster/raster_document.hpp"
#include "redact/area.hpp"
#include "redact/plan.hpp"
#include "redact/verify.hpp"
#include "source/pdf_open.hpp"
#include "source/source.hpp"
#include "writer/page_access.hpp"

namespace qv {
namespace {

Status compare_count(const OutputCheck& check, std::uint64_t found) {
    if (!check.check_page_count || found == check.expected_pages) return {};
    return fail(EngineError::invalid_input("page count mismatch: expected " +
                                           std::to_string(check.expected_pages) + ", got " +
                                           std::to_string(found)));
}

// Threads for rendering: enough to hide the work of a long document, few enough that each one's
// parsed document stays within memory bounds.
unsigned rendering_threads() {
    return std::clamp(std::thread::hardware_concurrency(), 1U, 6U);
}

// Each examining thread parses the document again, so few of them: the renderers draw beside them.
// Verifying redactions makes each page's examination several times longer, and the threads more.
unsigned examining_threads(bool verifying) {
    return std::clamp(std::thread::hardware_concurrency() / 2, 1U, verifying ? 5U : 3U);
}

// The resources of the normal appearances of a page's annotations: a viewer draws their text with
// those fonts as it draws the page's own.
std::vector<QPDFObjectHandle> appearance_resources(QPDF& pdf, ObjectId page) {
    std::vector<QPDFObjectHandle> found;
    for (QPDFObjectHandle annotation : page_annotation_refs(pdf, page)) {
        QPDFObjectHandle appearance = resolve_object(pdf, annotation.getKey("/AP"));
        if (!appearance.isDictionary()) continue;
        QPDFObjectHandle normal = resolve_object(pdf, appearance.getKey("/N"));
        std::vector<QPDFObjectHandle> streams{normal};
        if (normal.isDictionary() && !normal.isStream())
            for (auto& [state, stream] : normal.ditems()) streams.push_back(resolve_object(pdf, stream));
        for (QPDFObjectHandle& stream : streams) {
            if (!stream.isStream()) continue;
            QPDFObjectHandle resources = resolve_object(pdf, stream.getDict().getKey("/Resources"));
            if (resources.isDictionary()) found.push_back(resources);
        }
    }
    return found;
}

// A damaged structure ends the walk of this page's fonts and nothing more.
void walk_page_fonts(QPDF& pdf, ObjectId page, std::uint64_t index, FontCheck& fonts) {
    try {
        const std::optional<QPDFObjectHandle> resources = inherited_attribute(pdf, page, "/Resources");
        if (resources) {
            QPDFObjectHandle dict = resolve_object(pdf, *resources);
            if (dict.isDictionary()) find_unembedded_fonts(pdf, dict, index, fonts);
        }
        for (QPDFObjectHandle& dict : appearance_resources(pdf, page))
            find_unembedded_fonts(pdf, dict, index, fonts);
    } catch (const std::exception&) {
        return;  // the fonts found before the damage stay reported
    }
}

// What one page gave: whether its content reads and parses, the fonts it was first to miss among
// the pages its thread examined, and the verification of each of its redaction entries.
struct PageFindings {
    bool unreadable = false;
    std::vector<FontFinding> fonts;
};

// The redaction entries of each page, by their index in the check's list.
std::vector<std::vector<std::size_t>> entries_by_page(std::span<const RedactedPage> redacted,
                                                      std::size_t pages) {
    std::vector<std::vector<std::size_t>> entries(pages);
    for (std::size_t e = 0; e < redacted.size(); ++e)
        if (redacted[e].page < pages) entries[redacted[e].page].push_back(e);
    return entries;
}

struct Examined {
    std::vector<PageFindings> pages;
    std::vector<Result<std::vector<RedactionFinding>>> redaction;  // by entry; empty for pages past the end
    std::vector<std::vector<PlacedText>> accounted;  // by entry: what the second reading need not report
};

// The pages cut into one contiguous range for each examining thread, each range handed out in
// batches from its start: a thread takes its own range's batches, then helps with the ranges after
// it and then those before. The writer puts the objects of neighbouring pages together, so a
// thread's document parses more of its own stretch of the file and less of the others' than with
// batches dealt in turn (some 50 MB less at the peak of the manual's check).
class PageRanges {
  public:
    PageRanges(std::size_t pages, unsigned threads) : pages_(pages), size_((pages + threads - 1) / threads) {
        for (unsigned r = 0; r < threads; ++r) next_.emplace_back(std::min(pages, r * size_));
    }

    // The next batch for the thread, once its own range is done from any other; none when all are.
    std::optional<std::pair<std::size_t, std::size_t>> take(unsigned thread) {
        for (std::size_t k = 0; k < next_.size(); ++k) {
            const std::size_t r = (thread + k) % next_.size();
            const std::size_t end = std::min(pages_, (r + 1) * size_);
            const std::size_t start = next_[r].fetch_add(kBatch);
            if (start < end) return std::pair{start, std::min(start + kBatch, end)};
        }
        return std::nullopt;
    }

  private:
    static constexpr std::size_t kBatch = 32;
    std::size_t pages_, size_;
    std::deque<std::atomic<std::size_t>> next_;
};

// Threads each read the bytes with a QPDF of their own (QPDF objects must not be shared between
// threads), the first with the document reopened. A font is reported by a thread on the first page
// on which it is missing since the thread last went back to an earlier page; merged in page order,
// the first report of a name is the document's first page that misses it. A page with redaction
// areas is verified from the same reading of its content, after its fonts.
Examined examine_in_parallel(const LoadedSource& reopened, bool strict,
                             std::span<const RedactedPage> redacted) {
    const std::vector<SourcePage>& pages = reopened.source.pages;
    const std::vector<std::vector<std::size_t>> entries = entries_by_page(redacted, pages.size());
    Examined examined{std::vector<PageFindings>(pages.size()), {}, {}};
    examined.redaction.resize(redacted.size(), std::vector<RedactionFinding>{});
    examined.accounted.resize(redacted.size());
    const unsigned threads =
        unsigned(std::min<std::size_t>(examining_threads(!redacted.empty()), pages.size() / 32 + 1));
    PageRanges ranges(pages.size(), threads);
    const auto examine = [&](QPDF& pdf, unsigned thread) {
        FontCheck fonts{.strict = strict};
        FontCache redaction_fonts;  // the file's fonts as the verification reads them, once per thread
        std::size_t last = 0;
        while (const auto batch = ranges.take(thread)) {
            if (batch->first < last) fonts = FontCheck{.strict = strict};
            last = batch->first;
            for (std::size_t i = batch->first; i < batch->second; ++i) {
                const ObjectId page = pages[i].object;
                const Result<Bytes> content = guarded([&] { return read_page_content(pdf, page); });
                const Result<std::vector<Operation>> operations =
                    content ? guarded([&] { return parse_content(*content); })
                            : Result<std::vector<Operation>>(fail(content.error()));
                examined.pages[i].unreadable = !operations;
                walk_page_fonts(pdf, page, i, fonts);
                examined.pages[i].fonts = std::move(fonts.findings);
                fonts.findings.clear();
                const ReadContent read{.readable = content.has_value(),
                                       .operations = operations ? &*operations : nullptr};
                for (const std::size_t e : entries[i])
                    examined.redaction[e] = guarded([&] {
                        return verify_page(pdf, page, redacted[e], read, redaction_fonts,
                                           &examined.accounted[e]);
                    });
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 1; t < threads; ++t)
            workers.emplace_back([&, t, budget = current_decode_budget()] {
                const DecodeScope scope(budget);  // what they decode counts as the caller's
                // The bytes the source was read from: a repaired page tree has ids of its own.
                Result<std::unique_ptr<QPDF>> pdf =
                    open_pdf(reopened.source.bytes, "check.pdf", std::nullopt);
                if (pdf) examine(**pdf, t);
            });
        examine(*reopened.document, 0);
    }
    return examined;
}

// Content and font findings of every page, in page order.
std::vector<ExportIssue> page_issues(std::vector<PageFindings>& findings) {
    std::vector<ExportIssue> issues;
    std::unordered_set<std::string> reported;
    for (std::uint64_t i = 0; i < findings.size(); ++i) {
        if (findings[i].unreadable) issues.push_back({i, "content", "page content could not be read"});
        for (FontFinding& font : findings[i].fonts)
            if (reported.insert(font.name).second)
                issues.push_back({font.page, "font", std::move(font.name)});
    }
    return issues;
}

void append_render_issues(const RenderCheck& rendered, std::vector<ExportIssue>& issues) {
    if (!rendered.opened) {
        issues.push_back({std::nullopt, "render", "the file could not be opened for rendering"});
        return;
    }
    for (const std::size_t page : rendered.failed)
        issues.push_back({page, "render", "page could not be rendered"});
}

}  // namespace

Result<OutputFindings> examine_output(const SharedBytes& bytes, const OutputCheck& check) {
    // The pages are drawn while the bytes are reopened, counted and examined, so the drawing, the
    // longest part, starts at once. A count to check is the count the drawing goes to; should the
    // bytes hold another, the check fails anyway and the drawing's findings are never read.
    // The renderer reads the text of the redacted pages as it draws them: the verification's second
    // reading, which shares nothing with the walk.
    std::vector<std::size_t> text_pages;
    // Of each page, only the glyphs that meet its check areas can be reported.
    std::vector<std::vector<RedactionArea>> text_areas;
    for (const RedactedPage& entry : check.redacted) {
        text_pages.push_back(entry.page);
        text_areas.push_back(check_areas(entry.areas));
    }
    const GlyphFilter near_areas = [&text_areas](std::size_t asked, const PageGlyph& glyph) {
        return overlaps_any({glyph.x0, glyph.y0, glyph.x1, glyph.y1}, text_areas[asked]);
    };
    std::optional<std::future<RenderCheck>> rendering;
    const auto start_rendering = [&](std::size_t count) {
        rendering = std::async(std::launch::async, [&bytes, &text_pages, &near_areas, count] {
            RenderCheck rendered =
                check_pages_render(bytes, count, rendering_threads(), {}, text_pages, near_areas);
            // The drawing ends well before the examination, whose threads would not reuse what the
            // renderers freed.
            release_free_heap();
            return rendered;
        });
    };
    if (check.check_page_count) start_rendering(check.expected_pages);
    // Opened the way a user's file is, and never registered; the document it was read with is the
    // one examined.
    const LoadedSource reopened =
        QV_TRY(load_source_with_document({"check", "check.pdf", std::nullopt, *bytes, std::nullopt}));
    QV_TRY(compare_count(check, reopened.source.page_count()));
    if (!rendering) start_rendering(reopened.source.page_count());

    Examined examined = examine_in_parallel(reopened, check.strict_fonts, check.redacted);
    // What the examining threads parsed is freed in heaps of their own, which nothing reuses.
    release_free_heap();
    // The count again as the PDF library lists the pages, which reads the tree its own way: a page
    // named twice, or a node it takes for a page, makes the two disagree. To list them it parses
    // every object stream that holds a page, most of a long file (a second for the manual's 2,415
    // pages): done once the examining threads have let their documents go, while the pages are
    // still being drawn.
    const std::size_t listed = QV_TRY(guarded([&] { return reopened.document->getAllPages().size(); }));
    QV_TRY(compare_count(check, listed));
    OutputFindings found{page_issues(examined.pages), {}};
    const RenderCheck rendered = rendering->get();
    append_render_issues(rendered, found.issues);
    for (std::size_t e = 0; e < examined.redaction.size(); ++e) {
        Result<std::vector<RedactionFinding>>& entry = examined.redaction[e];
        if (!entry) return fail(std::move(entry.error()));
        if (check.redacted[e].page >= reopened.source.page_count()) continue;  // passed over
        std::vector<RedactionFinding> second =
            second_reading_findings(check.redacted[e], rendered.glyphs[e], examined.accounted[e]);
        for (auto* part : {&*entry, &second})
            found.redaction.insert(found.redaction.end(), std::make_move_iterator(part->begin()),
                                   std::make_move_iterator(part->end()));
    }
    return found;
}

Result<std::vector<ExportIssue>> validate_output(const SharedBytes& bytes, const OutputCheck& check) {
    OutputCheck without = check;
    without.redacted = {};
    OutputFindings found = QV_TRY(examine_output(bytes, without));
    return std::move(found.issues);
}

}  // namespace qv
