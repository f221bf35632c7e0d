#include "export/output_check.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "fontmetrics/unembedded_fonts.hpp"
#include "pdf/content.hpp"
#include "pdf/document.hpp"
#include "pdf/objects.hpp"
#include "pdf/qpdf_guard.hpp"
#include "pdf/streams.hpp"
#include "raster/raster_document.hpp"
#include "source/source.hpp"

namespace qv {
namespace {

Status compare_count(const OutputCheck& check, std::uint64_t found) {
    if (!check.check_page_count || found == check.expected_pages) return {};
    return fail(EngineError::invalid_input("page count mismatch: expected " +
                                           std::to_string(check.expected_pages) + ", got " +
                                           std::to_string(found)));
}

Result<std::vector<ObjectId>> page_ids(QPDF& pdf) {
    return guarded([&] {
        std::vector<ObjectId> ids;
        for (const QPDFObjectHandle& page : pdf.getAllPages()) ids.push_back(page.getObjGen());
        return ids;
    });
}

// Threads for the parsing of page content and for rendering: enough to hide the work of a long
// document, few enough that each one's own renderer and allocator arena stay within memory bounds.
unsigned worker_threads() {
    return std::clamp(std::thread::hardware_concurrency(), 1U, 6U);
}

// Which pages' content does not read or parse. This thread decodes each page's content with the
// document's QPDF, which no other thread may touch; the parsing, most of the work, is dealt out to
// worker threads a batch of pages at a time, which bounds the decoded bytes held at once.
std::vector<char> unreadable_pages(QPDF& pdf, const std::vector<ObjectId>& pages) {
    constexpr std::size_t batch = 64;
    std::vector<char> unreadable(pages.size(), 0);
    std::vector<std::optional<Bytes>> contents(batch);
    for (std::size_t start = 0; start < pages.size(); start += batch) {
        const std::size_t count = std::min(batch, pages.size() - start);
        for (std::size_t k = 0; k < count; ++k) {
            Result<Bytes> content = guarded([&] { return read_page_content(pdf, pages[start + k]); });
            contents[k] = content ? std::optional<Bytes>(std::move(*content)) : std::nullopt;
        }
        std::atomic<std::size_t> next{0};
        const auto parse = [&] {
            for (std::size_t k = next++; k < count; k = next++)
                unreadable[start + k] =
                    !contents[k] || !guarded([&] { return parse_content(*contents[k]); }).has_value();
        };
        std::vector<std::jthread> workers;
        for (unsigned t = 1; t < worker_threads(); ++t) workers.emplace_back(parse);
        parse();
    }
    return unreadable;
}

// A damaged structure ends the walk of this page's fonts and nothing more.
void walk_page_fonts(QPDF& pdf, ObjectId page, std::uint64_t index, FontCheck& fonts) {
    try {
        const std::optional<QPDFObjectHandle> resources = inherited_attribute(pdf, page, "/Resources");
        if (!resources) return;
        QPDFObjectHandle dict = resolve_object(pdf, *resources);
        if (dict.isDictionary()) find_unembedded_fonts(pdf, dict, index, fonts);
    } catch (const std::exception&) {
        return;  // the fonts found before the damage stay reported
    }
}

// Content and font findings of every page, in page order.
std::vector<ExportIssue> examine_pages(QPDF& pdf, const std::vector<ObjectId>& pages, bool strict) {
    const std::vector<char> unreadable = unreadable_pages(pdf, pages);
    FontCheck fonts{.strict = strict};
    std::vector<ExportIssue> issues;
    for (std::uint64_t i = 0; i < pages.size(); ++i) {
        if (unreadable[i]) issues.push_back({i, "content", "page content could not be read"});
        walk_page_fonts(pdf, pages[i], i, fonts);
        for (FontFinding& font : fonts.findings) issues.push_back({font.page, "font", std::move(font.name)});
        fonts.findings.clear();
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

Result<std::vector<ExportIssue>> validate_output(const SharedBytes& bytes, const OutputCheck& check) {
    // The pages are drawn while the bytes are reopened, counted and examined, so the drawing, the
    // longest part, starts at once. A count to check is the count the drawing goes to; should the
    // bytes hold another, the check fails anyway and the drawing's findings are never read.
    std::optional<std::future<RenderCheck>> rendering;
    const auto start_rendering = [&](std::size_t count) {
        rendering = std::async(std::launch::async, [&bytes, count] {
            return check_pages_render(bytes, count, worker_threads());
        });
    };
    if (check.check_page_count) start_rendering(check.expected_pages);
    // Opened the way a user's file is, and never registered; the document it was read with is the
    // one examined.
    const LoadedSource reopened =
        QV_TRY(load_source_with_document({"check", "check.pdf", std::nullopt, *bytes, std::nullopt}));
    QV_TRY(compare_count(check, reopened.source.page_count()));
    QPDF& pdf = *reopened.document;
    const std::vector<ObjectId> pages = QV_TRY(page_ids(pdf));
    QV_TRY(compare_count(check, pages.size()));
    if (!rendering) start_rendering(pages.size());

    std::vector<ExportIssue> issues = examine_pages(pdf, pages, check.strict_fonts);
    append_render_issues(rendering->get(), issues);
    return issues;
}

}  // namespace qv
