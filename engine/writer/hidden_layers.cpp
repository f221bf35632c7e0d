/*
 * Strips from an exported page what belongs to layers hidden in its source. The hidden groups are
 * worked out once per source and cached in the output document, then translated from source to
 * output object ids, because the page being edited already uses the output's numbering. With that
 * set, annotations are filtered first and the content is rewritten second, each replaced only if
 * something was dropped.
 */
#include "writer/hidden_layers.hpp"

#include <span>
#include <vector>

#include "pdf/content.hpp"
#include "pdf/streams.hpp"
#include "writer/new_object.hpp"
#include "writer/page_access.hpp"
#include "writer/skip_unreadable.hpp"

namespace qv {

namespace {

void drop_hidden_annotations(QPDF& doc, QPDFObjectHandle& page, ObjectId page_id,
                             const HiddenGroups& hidden) {
    const std::vector<QPDFObjectHandle> entries = page_annotation_refs(doc, page_id);
    std::vector<QPDFObjectHandle> visible;
    std::span<const QPDFObjectHandle> rest(entries);
    while (auto entry = next_visible_annotation(rest, doc, hidden)) visible.push_back(*entry);
    // Equal counts mean nothing was hidden, so /Annots stays as it was; three entries with one
    // hidden give a new array of two.
    if (visible.size() == entries.size()) return;
    if (visible.empty())
        page.removeKey("/Annots");
    else
        page.replaceKey("/Annots", QPDFObjectHandle::newArray(visible));
}

// Content that cannot be read, parsed or written again is left as it is.
void drop_hidden_content(QPDF& doc, QPDFObjectHandle& page, ObjectId page_id, const HiddenGroups& hidden) {
    const Result<Bytes> content = read_page_content(doc, page_id);
    if (!content) return;
    Result<std::vector<Operation>> operations = parse_content(*content);
    QPDFObjectHandle resources = resolve_object(doc, page.getKey("/Resources"));
    if (!operations || !resources.isDictionary()) return;
    // A resource dictionary may be shared with other pages: top-level edits to this copy reach
    // this page alone, and only once the new content has been encoded.
    resources = resources.shallowCopy();
    ObjectIdSet visited;
    StrippedContent stripped = strip_hidden_layers(doc, std::move(*operations), resources, hidden, visited);
    if (!stripped.changed) return;
    const Result<Bytes> encoded = encode_operations(stripped.operations);
    if (!encoded) return;
    page.replaceKey("/Contents", QPDFObjectHandle::newArray(std::vector{new_flate_stream(doc, *encoded)}));
    page.replaceKey("/Resources", resources);
}

}  // namespace

const HiddenGroups& source_hidden_groups(OutputDocument& output, HeldSource& source) {
    auto [entry, inserted] = output.hidden_groups.try_emplace(source.id);
    // Tests for a new entry, not for an empty set, so a source without hidden groups is not
    // examined again.
    if (inserted) entry->second = hidden_layer_groups(*source.pdf);
    return entry->second;
}

HiddenGroups map_hidden_groups(const HiddenGroups& source_groups, const ObjectIdMap* map) {
    HiddenGroups mapped;
    if (!map) return mapped;
    // With groups 12 and 15 and a map that holds only 12 to 40, the result is 40 alone.
    for (ObjectId group : source_groups)
        if (auto found = map->find(group); found != map->end()) mapped.insert(found->second);
    return mapped;
}

void apply_hidden_layers(OutputDocument& output, ObjectId page_id, const HiddenGroups& hidden) {
    if (hidden.empty()) return;
    QPDF& doc = *output.document;
    skip_unreadable([&] {
        QPDFObjectHandle page = resolve_object(doc, doc.getObject(page_id));
        if (!page.isDictionary()) return;
        drop_hidden_annotations(doc, page, page_id, hidden);
        drop_hidden_content(doc, page, page_id, hidden);
    });
}

}  // namespace qv
