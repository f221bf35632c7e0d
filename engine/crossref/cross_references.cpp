#include "crossref/cross_references.hpp"

#include "crossref/mention_text.hpp"
#include "export/assemble.hpp"
#include "inspect/page_text.hpp"
#include "pdf/document.hpp"
#include "pdf/qpdf_guard.hpp"
#include "writer/page_access.hpp"

namespace qv {
namespace {

struct Link {
    RectCorners box;
    std::size_t page = 0;
};

struct Pattern {
    std::u32string prefix, label;
    std::size_t page = 0;
};

std::vector<Link> page_links(QPDF& doc, ObjectId page, std::size_t index, std::size_t page_count,
                             const std::vector<Pattern>& patterns) {
    std::vector<Link> links;
    const std::vector<PlacedText> pieces = extract_page_text(doc, page);
    if (pieces.empty()) return links;
    const MentionText text = mention_text(pieces);
    for (const Pattern& pattern : patterns) {
        if (pattern.page >= page_count || pattern.page == index) continue;
        for (const MentionMatch& match : find_mentions(text.chars, pattern.prefix, pattern.label))
            if (const auto box = mention_box(text, pieces, match)) links.push_back({*box, pattern.page});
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
            annotation.replaceKey("/Rect", QPDFObjectHandle::newArray(
                                               std::vector{QPDFObjectHandle::newReal(link.box.x0 - 1.0, 2),
                                                           QPDFObjectHandle::newReal(link.box.y0 - 1.0, 2),
                                                           QPDFObjectHandle::newReal(link.box.x1 + 1.0, 2),
                                                           QPDFObjectHandle::newReal(link.box.y1 + 1.0, 2)}));
            annotation.replaceKey("/Border",
                                  QPDFObjectHandle::newArray(std::vector{QPDFObjectHandle::newInteger(0),
                                                                         QPDFObjectHandle::newInteger(0),
                                                                         QPDFObjectHandle::newInteger(0)}));
            annotation.replaceKey("/Dest", QPDFObjectHandle::newArray(std::vector{
                                               pages[link.page], QPDFObjectHandle::newName("/Fit")}));
            annotations.push_back(doc.makeIndirectObject(annotation));
        }
        dictionary.replaceKey("/Annots", QPDFObjectHandle::newArray(annotations));
    });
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
    std::size_t count = 0;
    for (const std::size_t index : request.scan_pages) {
        if (index >= pages.size()) continue;
        const ObjectId page = pages[index].getObjGen();
        const std::vector<Link> links = page_links(*doc, page, index, pages.size(), patterns);
        if (links.empty()) continue;
        QV_TRY(add_links(*doc, page, links, pages));
        count += links.size();
    }
    if (count == 0) return CrossLinked{std::move(bytes), 0};
    Bytes saved =
        QV_TRY(save_again(*doc, request.compress ? CompressionLevel::Standard : CompressionLevel::None));
    return CrossLinked{std::move(saved), count};
}

}  // namespace qv
