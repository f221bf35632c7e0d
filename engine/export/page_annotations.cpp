/*
 * Settles the /Annots arrays of the output's pages against the page ids in OutputDocument. Links
 * are appended first without a /P, and the normalising pass then supplies it along with ownership,
 * so the links have to be added before that pass. One AnnotationClaims lives through the whole
 * pass and carries the claimed object numbers from page to page. Both the pass and the final
 * nulling derive the unplaced ids from source_page_ids and placed_page_ids, so they need those
 * maps complete: a page placed later would be taken for a missing one.
 */
#include "export/page_annotations.hpp"

#include <map>
#include <vector>

#include "pdf/qpdf_guard.hpp"
#include "writer/page_access.hpp"
#include "writer/skip_unreadable.hpp"

namespace qv {

namespace {

ObjectIdSet unplaced_page_ids(const OutputDocument& output) {
    ObjectIdSet unplaced;
    for (const auto& [key, id] : output.source_page_ids)
        if (!output.placed_page_ids.contains(id)) unplaced.insert(id);
    return unplaced;
}

QPDFObjectHandle link_annotation(const PendingLink& link, const QPDFObjectHandle& target) {
    QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
    annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
    annotation.replaceKey("/Rect",
                          QPDFObjectHandle::newArray(std::vector{
                              QPDFObjectHandle::newReal(link.x0, 3), QPDFObjectHandle::newReal(link.y0, 3),
                              QPDFObjectHandle::newReal(link.x1, 3), QPDFObjectHandle::newReal(link.y1, 3)}));
    annotation.replaceKey("/Border", QPDFObjectHandle::parse("[0 0 0]"));
    annotation.replaceKey("/Dest",
                          QPDFObjectHandle::newArray(std::vector{target, QPDFObjectHandle::newName("/Fit")}));
    return annotation;
}

// Sorts one annotation entry of a page: the object that stands for it on this page, or none when it is
// dropped.
class AnnotationClaims {
  public:
    // The sets are taken once here, so pages added to the output afterwards are unknown to this
    // object.
    AnnotationClaims(OutputDocument& output) : doc_(*output.document), unplaced_(unplaced_page_ids(output)) {
        for (const OutputPage& page : output.output_pages) output_pages_.insert(page.page_id);
        for (const auto& [key, id] : output.source_page_ids) reserved_.insert(id);
    }

    std::optional<QPDFObjectHandle> claim(QPDFObjectHandle entry, const QPDFObjectHandle& page) {
        if (entry.isDictionary() && !entry.isIndirect()) entry = doc_.makeIndirectObject(entry);
        if (!entry.isIndirect()) return std::nullopt;
        QPDFObjectHandle annotation = resolve_object(doc_, entry);
        if (!annotation.isDictionary()) return std::nullopt;

        // Tested before the number is claimed, so a dropped link leaves no claim behind.
        if (points_at_missing_page(annotation)) return std::nullopt;

        // Claims go by the entry's own number, not by the object it resolves to. If page 1 and
        // page 2 both list 12 0 R, page 1 keeps object 12 and page 2 gets a copy under a new
        // number; sharing it would let the second /P overwrite the first.
        if (!claimed_.insert(entry.getObjGen()).second) {
            annotation = annotation.shallowCopy();
            // The popup and parent belong with the first claimant's annotation, and a shallow copy
            // would still refer to them.
            annotation.removeKey("/Popup");
            annotation.removeKey("/Parent");
            annotation = doc_.makeIndirectObject(annotation);
            claimed_.insert(annotation.getObjGen());
        } else if (!annotation.isIndirect() || annotation.getObjGen() != entry.getObjGen()) {
            annotation =
                annotation.shallowCopy();  // reached through a chain: stored under the entry's number
            // If entry 12 leads to object 15, a copy of 15 is stored as 12, so another entry
            // leading to 15 still gets a dictionary of its own. Fetching 12 again makes the /P
            // below land in the stored object.
            doc_.replaceObject(entry.getObjGen(), annotation);
            annotation = doc_.getObject(entry.getObjGen());
        }
        annotation.replaceKey("/P", page);
        return annotation;
    }

  private:
    // Looks only at an explicit /Dest array whose first item is a reference; a named destination
    // or a plain page number counts as not missing. With ids 20 and 21 reserved and only 20
    // placed, [21 0 R /Fit] is missing.
    bool points_at_missing_page(QPDFObjectHandle& annotation) const {
        QPDFObjectHandle dest = resolve_object(doc_, annotation.getKey("/Dest"));
        if (!dest.isArray() || dest.getArrayNItems() == 0) return false;
        QPDFObjectHandle first = dest.getArrayItem(0);
        if (!first.isIndirect()) return false;
        const ObjectId target = first.getObjGen();
        if (unplaced_.contains(target)) return true;
        if (output_pages_.contains(target)) return false;
        // Reached by an id recorded as placed that is not among the output pages: a reserved one
        // is still missing, while a target that was never reserved is left alone.
        return reserved_.contains(target);
    }

    QPDF& doc_;
    ObjectIdSet unplaced_;
    ObjectIdSet output_pages_;
    ObjectIdSet reserved_;
    // Grows across all pages, copies included.
    ObjectIdSet claimed_;
};

}  // namespace

Status add_pending_links(OutputDocument& output) {
    QPDF& doc = *output.document;
    std::vector<PendingLink> links = std::move(output.pending_links);
    output.pending_links.clear();
    return guarded([&]() -> Status {
        for (const PendingLink& link : links) {
            // target_page is an index from 0, so with three output pages a target of 3 is skipped.
            if (link.target_page >= output.output_pages.size()) continue;
            QPDFObjectHandle target = doc.getObject(output.output_pages[link.target_page].page_id);
            QPDFObjectHandle annotation = doc.makeIndirectObject(link_annotation(link, target));
            QPDFObjectHandle page = QV_TRY(page_dictionary(doc, link.page_id));
            // Read afresh for each link, so that several links on one page add up, after the
            // entries already there.
            std::vector<QPDFObjectHandle> annotations = page_annotation_refs(doc, link.page_id);
            annotations.push_back(annotation);
            page.replaceKey("/Annots", QPDFObjectHandle::newArray(annotations));
        }
        return {};
    });
}

Status normalise_page_annotations(OutputDocument& output, ObjectId page_tree_root) {
    QPDF& doc = *output.document;
    return guarded([&]() -> Status {
        AnnotationClaims claims(output);
        const QPDFObjectHandle root = doc.getObject(page_tree_root);
        for (const OutputPage& output_page : output.output_pages) {
            QPDFObjectHandle page = QV_TRY(page_dictionary(doc, output_page.page_id));
            // The handle by object number lets /P be written as a reference to the page.
            QPDFObjectHandle page_ref = doc.getObject(output_page.page_id);
            std::vector<QPDFObjectHandle> kept;
            for (QPDFObjectHandle& entry : page_annotation_refs(doc, output_page.page_id))
                if (auto annotation = claims.claim(entry, page_ref)) kept.push_back(*annotation);
            if (kept.empty())
                page.removeKey("/Annots");
            else
                page.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
            page.replaceKey("/Parent", root);
        }
        return {};
    });
}

void null_unplaced_page_ids(OutputDocument& output) {
    QPDF& doc = *output.document;
    skip_unreadable([&] {
        // Only reserved ids are touched, so references to placed pages stay valid.
        for (ObjectId id : unplaced_page_ids(output)) doc.replaceObject(id, QPDFObjectHandle::newNull());
    });
}

}  // namespace qv
