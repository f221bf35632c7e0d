#include "export/interactive_form.hpp"

#include <map>
#include <vector>

#include "writer/import.hpp"
#include "writer/page_access.hpp"
#include "writer/skip_unreadable.hpp"

namespace qv {

namespace {

bool is_name(QPDFObjectHandle object, const char* name) {
    return object.isName() && object.getName() == name;
}

bool is_widget(QPDFObjectHandle annotation) {
    return annotation.isDictionary() && is_name(annotation.getKey("/Subtype"), "/Widget");
}

// The output copies of the source's field tree: what the form's /Fields reaches through /Kids
// (ISO 32000-1, 12.7.3.1). Nothing else is a field, whatever keys it holds: a font resource named /FT
// or a Type 3 glyph named /T is not one.
void add_source_fields(OutputDocument& output, const HeldSource& source, ObjectIdSet& nodes) {
    const ObjectIdMap* map = lookup_source_id_map(output, source.id);
    if (!map) return;
    QPDF& pdf = *source.pdf;
    QPDFObjectHandle form = resolve_object(pdf, pdf.getRoot().getKey("/AcroForm"));
    if (!form.isDictionary()) return;
    ObjectIdSet seen;
    std::vector<QPDFObjectHandle> pending;
    const auto add_kids = [&](QPDFObjectHandle list) {
        list = resolve_object(pdf, list);
        if (!list.isArray()) return;
        for (QPDFObjectHandle& kid : list.aitems())
            if (kid.isIndirect() && seen.insert(kid.getObjGen()).second) pending.push_back(kid);
    };
    add_kids(form.getKey("/Fields"));
    while (!pending.empty()) {
        QPDFObjectHandle node = pending.back();
        pending.pop_back();
        if (auto copy = map->find(node.getObjGen()); copy != map->end()) nodes.insert(copy->second);
        skip_unreadable([&] {
            QPDFObjectHandle dict = resolve_object(pdf, node);
            if (dict.isDictionary()) add_kids(dict.getKey("/Kids"));
        });
    }
}

// Which copied field-tree objects stay: the widgets on output pages, their ancestors, and every node
// with a kid that stays. The rest are replaced by null.
class FieldPruner {
  public:
    explicit FieldPruner(OutputDocument& output) : doc_(*output.document) {
        add_page_tree(output);
        for (const auto& held : output.held_sources)
            skip_unreadable([&] { add_source_fields(output, *held, nodes_); });
        for (ObjectId node : page_tree_) nodes_.erase(node);
        for (const OutputPage& page : output.output_pages)
            for (QPDFObjectHandle& entry : page_annotation_refs(doc_, page.page_id))
                if (entry.isIndirect() && is_widget(doc_.getObject(entry.getObjGen())))
                    on_pages_.insert(entry.getObjGen());
        for (ObjectId widget : on_pages_) add_with_ancestors(widget);
        add_descendants();
    }

    // Answers whether anything was dropped.
    bool run() {
        std::vector<ObjectId> gone;
        for (ObjectId node : nodes_)
            if (keeps(node)) {
                QPDFObjectHandle field = doc_.getObject(node);
                drop_gone_kids(field);
                // A field whose /Parent is a page is a top-level field: the page is not its parent.
                QPDFObjectHandle parent = field.getKey("/Parent");
                if (parent.isIndirect() && page_tree_.contains(parent.getObjGen()))
                    field.removeKey("/Parent");
            } else
                gone.push_back(node);
        for (ObjectId node : gone) doc_.replaceObject(node, QPDFObjectHandle::newNull());
        return !gone.empty();
    }

    bool keeps(ObjectId node) {
        if (auto known = verdicts_.find(node); known != verdicts_.end()) return known->second;
        verdicts_[node] = false;  // a cycle of kids ends here
        bool kept = kept_.contains(node);
        QPDFObjectHandle kids = resolve_object(doc_, doc_.getObject(node).getKey("/Kids"));
        if (kids.isArray())
            for (QPDFObjectHandle& kid : kids.aitems())
                if (kid.isIndirect() && nodes_.contains(kid.getObjGen()) && keeps(kid.getObjGen()))
                    kept = true;
        return verdicts_[node] = kept;
    }

  private:
    // The output's pages and the nodes above them. A widget's /Parent chain may climb into them (a
    // widget naming its page, or the source's page tree root that a page now names as its /Parent),
    // but they are never fields: a field node among them would have its "kids", the pages, pruned.
    void add_page_tree(const OutputDocument& output) {
        for (const OutputPage& page : output.output_pages) {
            ObjectId node = page.page_id;
            for (int depth = 0; depth < 64 && page_tree_.insert(node).second; ++depth) {
                QPDFObjectHandle parent = doc_.getObject(node).getKey("/Parent");
                if (!parent.isIndirect()) break;
                node = parent.getObjGen();
            }
        }
    }

    // A widget on an output page stays with its /Parent chain of fields, which belong to the tree
    // even when the source's /Fields does not list them. The chain ends where it reaches the pages.
    void add_with_ancestors(ObjectId widget) {
        ObjectId node = widget;
        for (int depth = 0; depth < 64 && !page_tree_.contains(node) && kept_.insert(node).second; ++depth) {
            nodes_.insert(node);
            QPDFObjectHandle parent = doc_.getObject(node).getKey("/Parent");
            if (!parent.isIndirect() || !doc_.getObject(parent.getObjGen()).isDictionary()) return;
            node = parent.getObjGen();
        }
    }

    // The kids of a field are fields and widgets too: those of pages left out were copied with a
    // parent that stays, and must be found to be pruned.
    void add_descendants() {
        std::vector<ObjectId> pending(nodes_.begin(), nodes_.end());
        while (!pending.empty()) {
            const ObjectId node = pending.back();
            pending.pop_back();
            QPDFObjectHandle kids = resolve_object(doc_, doc_.getObject(node).getKey("/Kids"));
            if (!kids.isArray()) continue;
            for (QPDFObjectHandle& kid : kids.aitems())
                if (kid.isIndirect() && !page_tree_.contains(kid.getObjGen()) &&
                    doc_.getObject(kid.getObjGen()).isDictionary() && nodes_.insert(kid.getObjGen()).second)
                    pending.push_back(kid.getObjGen());
        }
    }

    void drop_gone_kids(QPDFObjectHandle node) {
        QPDFObjectHandle kids = resolve_object(doc_, node.getKey("/Kids"));
        if (!kids.isArray()) return;
        std::vector<QPDFObjectHandle> staying;
        for (QPDFObjectHandle& kid : kids.aitems())
            if (!kid.isIndirect() || !nodes_.contains(kid.getObjGen()) || keeps(kid.getObjGen()))
                staying.push_back(kid);
        if (staying.size() != static_cast<std::size_t>(kids.getArrayNItems()))
            node.replaceKey("/Kids", QPDFObjectHandle::newArray(staying));
    }

    QPDF& doc_;
    ObjectIdSet page_tree_;
    ObjectIdSet on_pages_;
    ObjectIdSet nodes_;
    ObjectIdSet kept_;
    std::map<ObjectId, bool> verdicts_;
};

// The output copies of the source references in `list` that survived, in order. Nothing is copied
// here: a field that stays was copied with its widget.
std::vector<QPDFObjectHandle> surviving_copies(OutputDocument& output, const HeldSource& source,
                                               QPDFObjectHandle list, FieldPruner& pruner) {
    std::vector<QPDFObjectHandle> copies;
    const ObjectIdMap* map = lookup_source_id_map(output, source.id);
    list = resolve_object(*source.pdf, list);
    if (!map || !list.isArray()) return copies;
    for (QPDFObjectHandle& item : list.aitems()) {
        if (!item.isIndirect()) continue;
        auto copy = map->find(item.getObjGen());
        if (copy != map->end() && !output.document->getObject(copy->second).isNull() &&
            pruner.keeps(copy->second))
            copies.push_back(output.document->getObject(copy->second));
    }
    return copies;
}

bool all_pages_placed(const OutputDocument& output, const HeldSource& source) {
    for (std::size_t index = 0; index < source.handle->page_count(); ++index)
        if (!output.first_placements.contains(std::pair{std::string_view(source.id), index})) return false;
    return true;
}

}  // namespace

void write_interactive_form(OutputDocument& output, QPDFObjectHandle catalog) {
    const ExportOptions& options = output.export_options;
    skip_unreadable([&] {
        FieldPruner pruner(output);
        const bool fields_dropped = pruner.run();
        if (options.sanitize.forms || options.flatten_forms) return;
        // An XFA form carries the data of every page in one packet: it cannot stay once a page of
        // the form is gone or a page was redacted.
        auto drop_xfa = [&](const HeldSource& source) {
            return fields_dropped || !output.redaction_areas.empty() || !all_pages_placed(output, source);
        };

        QPDFObjectHandle base;
        std::vector<QPDFObjectHandle> fields;
        std::vector<QPDFObjectHandle> order;
        for (const auto& held : output.held_sources) {
            QPDFObjectHandle form = resolve_object(*held->pdf, held->pdf->getRoot().getKey("/AcroForm"));
            if (!form.isDictionary()) continue;
            for (QPDFObjectHandle& field : surviving_copies(output, *held, form.getKey("/Fields"), pruner))
                fields.push_back(field);
            if (base.isInitialized()) continue;
            for (QPDFObjectHandle& field : surviving_copies(output, *held, form.getKey("/CO"), pruner))
                order.push_back(field);
            QPDFObjectHandle entries = form.shallowCopy();
            entries.removeKey("/Fields");
            entries.removeKey("/CO");
            if (drop_xfa(*held)) entries.removeKey("/XFA");
            base = import_object(output, *held, entries);
        }
        if (!base.isInitialized() || !base.isDictionary()) return;

        base.replaceKey("/Fields", QPDFObjectHandle::newArray(fields));
        if (!options.sanitize.javascript && !order.empty())
            base.replaceKey("/CO", QPDFObjectHandle::newArray(order));
        catalog.replaceKey("/AcroForm", base);
    });
}

}  // namespace qv
