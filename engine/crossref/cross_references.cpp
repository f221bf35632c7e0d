/*
 * Searches chosen pages of a PDF for mentions of given targets and lays link annotations over
 * them. link_cross_references turns the targets into patterns, has find_links collect boxes page
 * by page, then hands them to add_links, which writes into the document opened at the start. The
 * search ends before the first page is changed, and results sit at the index of their entry in
 * scan_pages, so thread timing does not affect their order. Worker threads share the patterns, the
 * scan list and a counter, but no qpdf object.
 */
#include "crossref/cross_references.hpp"

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "crossref/mention_text.hpp"
#include "export/assemble.hpp"
#include "inspect/page_text.hpp"
#include "pdf/document.hpp"
#include "pdf/qpdf_guard.hpp"
#include "writer/page_access.hpp"

namespace qv {
namespace {

// Fewer pages than this a thread are read on the calling thread alone.
constexpr std::size_t kPagesPerWorker = 16;

// The box lies on the page that was searched; the index is that of the page the link leads to.
struct Link {
    RectCorners box;
    std::size_t page = 0;
};

// A target in the form page text is compared in. Either string may be empty once marks are
// dropped, and find_mentions then finds nothing.
struct Pattern {
    std::u32string prefix, label;
    std::size_t page = 0;
};

// Strict comparisons, so boxes that merely share an edge, such as x 10 to 20 and x 20 to 30, do
// not overlap.
bool overlap(const RectCorners& a, const RectCorners& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

std::vector<Link> page_links(QPDF& doc, FontCache& fonts, ObjectId page, std::size_t index,
                             std::size_t page_count, const std::vector<Pattern>& patterns) {
    std::vector<Link> links;
    const std::vector<PlacedText> pieces = extract_page_text(doc, page, &fonts);
    if (pieces.empty()) return links;
    // The text as drawn, and as it stands on the page: files draw a line's words in either order.
    const MentionText drawn = mention_text(pieces);
    const MentionText standing = visual_mention_text(pieces);
    for (const Pattern& pattern : patterns) {
        // Besides leaving out the page's own target, this keeps link.page in range for the lookup
        // in add_links.
        if (pattern.page >= page_count || pattern.page == index) continue;
        for (const MentionText* text : {&drawn, &standing})
            for (const MentionMatch& match : find_mentions(text->chars, pattern.prefix, pattern.label)) {
                if (!mention_stands_together(*text, pieces, match)) continue;
                const auto box = mention_box(*text, pieces, match);
                // The earlier link wins where boxes overlap. This also removes the second copy of
                // a mention that both the drawn and the standing text contain.
                if (!box ||
                    std::ranges::any_of(links, [&](const Link& link) { return overlap(link.box, *box); }))
                    continue;
                links.push_back({*box, pattern.page});
            }
    }
    return links;
}

// Each link is an object of its own after the page's own annotations, with no border, fitting the
// target page in the window (ISO 32000-1, 12.5.6.5 and 12.3.2.2).
Status add_links(QPDF& doc, ObjectId page, const std::vector<Link>& links,
                 const std::vector<QPDFObjectHandle>& pages) {
    QPDFObjectHandle dictionary = QV_TRY(page_dictionary(doc, page));
    return guarded([&] {
        std::vector<QPDFObjectHandle> annotations = page_annotation_refs(doc, page);
        for (const Link& link : links) {
            QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
            annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
            annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
            // One unit is added on each side, so a box from x 40 to 94 gives a link from 39 to 95.
            annotation.replaceKey("/Rect", QPDFObjectHandle::newArray(
                                               std::vector{QPDFObjectHandle::newReal(link.box.x0 - 1.0, 2),
                                                           QPDFObjectHandle::newReal(link.box.y0 - 1.0, 2),
                                                           QPDFObjectHandle::newReal(link.box.x1 + 1.0, 2),
                                                           QPDFObjectHandle::newReal(link.box.y1 + 1.0, 2)}));
            annotation.replaceKey("/Border",
                                  QPDFObjectHandle::newArray(std::vector{QPDFObjectHandle::newInteger(0),
                                                                         QPDFObjectHandle::newInteger(0),
                                                                         QPDFObjectHandle::newInteger(0)}));
            // The page handles must come from doc itself, not from a worker's own document,
            // because the new array becomes part of doc.
            annotation.replaceKey("/Dest", QPDFObjectHandle::newArray(std::vector{
                                               pages[link.page], QPDFObjectHandle::newName("/Fit")}));
            annotations.push_back(doc.makeIndirectObject(annotation));
        }
        dictionary.replaceKey("/Annots", QPDFObjectHandle::newArray(annotations));
    });
}

// The links of every searched page, in the order of the request. The pages' text is read on several
// threads, each with a document of its own on the same bytes, since qpdf's objects are not shared
// between threads; a thread whose document does not open leaves its pages to the caller's.
std::vector<std::vector<Link>> find_links(const Bytes& bytes, QPDF& doc,
                                          const std::vector<QPDFObjectHandle>& pages,
                                          const std::vector<std::size_t>& scan,
                                          const std::vector<Pattern>& patterns) {
    std::vector<std::vector<Link>> found(scan.size());
    // One char per page rather than vector<bool>, whose packed bits would make threads that mark
    // neighbouring pages race on the same byte.
    std::vector<char> done(scan.size(), 0);
    // With 69 pages and 8 hardware threads this is min(4, 8, 8) = 4 workers; with 15 pages it is 0
    // and the caller reads them all. hardware_concurrency may return 0 when unknown, hence the
    // floor of 1.
    const std::size_t workers = std::min<std::size_t>(
        {scan.size() / kPagesPerWorker, std::max(1U, std::thread::hardware_concurrency()), 8});
    std::atomic<std::size_t> next = 0;
    std::vector<std::future<void>> running;
    for (std::size_t w = 0; w < workers; ++w)
        running.push_back(std::async(std::launch::async, [&] {
            auto own = open_document(bytes, "bundle");
            if (!own) return;
            try {
                const std::vector<QPDFObjectHandle> own_pages = (*own)->getAllPages();
                FontCache fonts;
                if (own_pages.size() != pages.size()) return;
                // The atomic increment gives each index to one worker, so no two write the same
                // element of found.
                for (std::size_t i = next++; i < scan.size(); i = next++) {
                    if (scan[i] >= pages.size()) continue;
                    found[i] = page_links(**own, fonts, own_pages[scan[i]].getObjGen(), scan[i], pages.size(),
                                          patterns);
                    // Set after page_links has returned, so a page whose reading threw stays
                    // unmarked and is read again below.
                    done[i] = 1;
                }
            } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the caller reads what is left
            }
        }));
    // Waits for the workers, which makes their writes to found and done visible here; done must
    // not be read earlier.
    for (auto& worker : running) worker.get();
    FontCache fonts;
    for (std::size_t i = 0; i < scan.size(); ++i)
        if (!done[i] && scan[i] < pages.size())
            found[i] = page_links(doc, fonts, pages[scan[i]].getObjGen(), scan[i], pages.size(), patterns);
    return found;
}

}  // namespace

Result<CrossLinked> link_cross_references(Bytes bytes, const CrossRefRequest& request) {
    if (request.scan_pages.empty() || request.targets.empty()) return CrossLinked{std::move(bytes), 0};
    std::vector<Pattern> patterns;
    for (const CrossRefTarget& target : request.targets)
        patterns.push_back(
            {normalize_reference_text(target.prefix), normalize_reference_text(target.label), target.page});

    std::unique_ptr<QPDF> doc = QV_TRY(open_document(bytes, "bundle"));
    const std::vector<QPDFObjectHandle> pages = QV_TRY(guarded([&] { return doc->getAllPages(); }));
    const std::vector<std::vector<Link>> found = find_links(bytes, *doc, pages, request.scan_pages, patterns);
    std::size_t count = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // An entry of scan_pages past the last page has no links either, so this check also keeps
        // the index into pages below in range.
        if (found[i].empty()) continue;
        QV_TRY(add_links(*doc, pages[request.scan_pages[i]].getObjGen(), found[i], pages));
        count += found[i].size();
    }
    if (count == 0) return CrossLinked{std::move(bytes), 0};
    Bytes saved =
        QV_TRY(save_again(*doc, request.compress ? CompressionLevel::Standard : CompressionLevel::None));
    return CrossLinked{std::move(saved), count};
}

}  // namespace qv
