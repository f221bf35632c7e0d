#include "writer/import.hpp"

#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "writer/new_object.hpp"

namespace qv {

namespace {

bool is_name(QPDFObjectHandle object, const char* name) {
    return object.isName() && object.getName() == name;
}

// The nodes that the catalog's /Pages reaches through /Kids, pages aside. The pages' own /Parent keys
// may name a stray node or none, and a widget may name the root as its /Parent: the root and the nodes
// below it are the page tree all the same, never fields whose /Kids could be pruned.
void add_tree_nodes(QPDF& pdf, HeldSource::Roles& roles) {
    std::vector<QPDFObjectHandle> pending;
    ObjectIdSet seen;
    try {
        pending.push_back(pdf.getRoot().getKey("/Pages"));
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): no catalog, no tree
    }
    while (!pending.empty()) {
        QPDFObjectHandle node = pending.back();
        pending.pop_back();
        if (!node.isIndirect() || roles.pages.contains(node.getObjGen()) ||
            !seen.insert(node.getObjGen()).second)
            continue;
        try {
            QPDFObjectHandle kids = resolve_object(pdf, node.getKey("/Kids"));
            if (!kids.isArray()) continue;
            roles.page_tree.insert(node.getObjGen());
            for (QPDFObjectHandle& kid : kids.aitems()) pending.push_back(kid);
        } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): what cannot be read has no role
        }
    }
}

// The source's pages, page-tree nodes and annotations, found through the structure that names them.
// Keys alone do not tell: /Type is optional in an annotation (ISO 32000-1, 12.5.2), and a resource
// dictionary may hold fonts named /Subtype, /Rect or /P.
HeldSource::Roles find_roles(const HeldSource& source) {
    HeldSource::Roles roles;
    QPDF& pdf = *source.pdf;
    for (const SourcePage& page : source.handle->pages) {
        roles.pages.insert(page.object);
        try {
            QPDFObjectHandle node = pdf.getObject(page.object);
            QPDFObjectHandle annots = resolve_object(pdf, node.getKey("/Annots"));
            if (annots.isArray())
                for (QPDFObjectHandle& entry : annots.aitems()) {
                    if (!entry.isIndirect()) continue;
                    roles.annotations.insert(entry.getObjGen());
                    QPDFObjectHandle popup = resolve_object(pdf, entry).getKey("/Popup");
                    if (popup.isIndirect()) roles.annotations.insert(popup.getObjGen());
                }
            for (int depth = 0; depth < 64; ++depth) {
                QPDFObjectHandle parent = node.getKey("/Parent");
                if (!parent.isIndirect() || !roles.page_tree.insert(parent.getObjGen()).second) break;
                node = pdf.getObject(parent.getObjGen());
            }
        } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): what cannot be read has no role
        }
    }
    add_tree_nodes(pdf, roles);
    return roles;
}

// One import: copies the object it is given at once and every indirect object it reaches through a
// work list, so that long reference chains cost no stack.
class Importer {
  public:
    Importer(OutputDocument& output, HeldSource& source)
        : output_(output), source_(source), out_(*output.document), map_(output.id_maps[source.id]) {
        if (!source.roles) source.roles = find_roles(source);
        roles_ = &*source.roles;
    }

    // The elements of an /Annots array: the ones written inline are annotations too.
    QPDFObjectHandle run_annotations(QPDFObjectHandle list) {
        if (!list.isArray()) return run(list);
        QPDFObjectHandle copied = QPDFObjectHandle::newArray();
        for (QPDFObjectHandle& entry : list.aitems())
            copied.appendItem(entry.isDictionary() && !entry.isIndirect()
                                  ? guarded_copy([&] { return copy_dictionary(entry, Role::Annotation); })
                                  : run(entry));
        return copied;
    }

    // qpdf throws on a damaged source; the object that cannot be read becomes null and the rest
    // of the copy goes on, so nothing is thrown past this module.
    QPDFObjectHandle run(QPDFObjectHandle object) {
        return guarded_copy([&] { return copy(object); });
    }

  private:
    enum class Role { Plain, StreamDict, Annotation };

    template <typename F>
    QPDFObjectHandle guarded_copy(F&& make) {
        QPDFObjectHandle result = QPDFObjectHandle::newNull();
        try {
            result = make();
        } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): unreadable reads as null
        }
        while (!pending_.empty()) {
            auto [from, to] = pending_.front();
            pending_.pop_front();
            try {
                fill(from, to);
            } catch (const std::exception&) {
                out_.replaceObject(to, QPDFObjectHandle::newNull());
            }
        }
        return result;
    }

    QPDFObjectHandle copy(QPDFObjectHandle& object) {
        if (object.isIndirect()) return reference(object.getObjGen());
        return copy_value(object);
    }

    // The value of `object` (direct, or the value under an indirect object), rebuilt in the output.
    QPDFObjectHandle copy_value(QPDFObjectHandle& object) {
        switch (object.getTypeCode()) {
        case ::ot_boolean: return QPDFObjectHandle::newBool(object.getBoolValue());
        case ::ot_integer: return QPDFObjectHandle::newInteger(object.getIntValue());
        case ::ot_real: return QPDFObjectHandle::newReal(object.getRealValue());
        case ::ot_name: return QPDFObjectHandle::newName(object.getName());
        case ::ot_string: return QPDFObjectHandle::newString(object.getStringValue());
        case ::ot_array: {
            QPDFObjectHandle array = QPDFObjectHandle::newArray();
            for (QPDFObjectHandle& item : object.aitems()) array.appendItem(copy(item));
            return array;
        }
        case ::ot_dictionary: return copy_dictionary(object, Role::Plain);
        default: return QPDFObjectHandle::newNull();
        }
    }

    QPDFObjectHandle reference(QPDFObjGen from) {
        if (auto known = map_.find(from); known != map_.end()) return out_.getObject(known->second);

        enum class Kind { Missing, Page, PageTree, Stream, Other };
        Kind kind = Kind::Missing;
        try {
            QPDFObjectHandle target = source_.pdf->getObject(from);
            kind = roles_->pages.contains(from)       ? Kind::Page
                   : roles_->page_tree.contains(from) ? Kind::PageTree
                   : target.isNull()                  ? Kind::Missing
                   : target.isStream()                ? Kind::Stream
                                                      : Kind::Other;
        } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): an unreadable object is missing
        }
        if (kind == Kind::Page) return out_.getObject(reserve_page_id(output_, source_.id, from));
        if (kind == Kind::Missing || kind == Kind::PageTree) return new_null(from);

        // Entered in the map before the copy is made, so a cycle ends at this object.
        QPDFObjectHandle copy = kind == Kind::Stream ? out_.newStream() : new_placeholder(out_);
        map_.emplace(from, copy.getObjGen());
        pending_.emplace_back(from, copy.getObjGen());
        return copy;
    }

    QPDFObjectHandle new_null(QPDFObjGen from) {
        QPDFObjectHandle null = out_.makeIndirectObject(QPDFObjectHandle::newNull());
        map_.emplace(from, null.getObjGen());
        return null;
    }

    void fill(QPDFObjGen from, QPDFObjGen to) {
        QPDFObjectHandle original = source_.pdf->getObject(from);
        if (!original.isStream()) {
            const bool annotation = original.isDictionary() && roles_->annotations.contains(from);
            out_.replaceObject(
                to, annotation ? copy_dictionary(original, Role::Annotation) : copy_value(original));
            return;
        }
        // The data stays encoded, so /Filter and /DecodeParms keep their meaning; it is read from the
        // source only when the output is written.
        QPDFObjectHandle stream = out_.getObject(to);
        stream.replaceDict(copy_dictionary(original.getDict(), Role::StreamDict));
        stream.replaceStreamData(
            [original](Pipeline* pipeline) mutable { original.pipeStreamData(pipeline, 0, qpdf_dl_none); },
            QPDFObjectHandle(), QPDFObjectHandle());
    }

    QPDFObjectHandle copy_dictionary(QPDFObjectHandle dict, Role role) {
        const bool strip_scripts = output_.export_options.sanitize.javascript;
        const bool stream_dict = role == Role::StreamDict;
        const bool annotation = role == Role::Annotation;
        QPDFObjectHandle result = QPDFObjectHandle::newDictionary();
        // The structure tree is not copied, so the keys into it go; only annotations and XObjects
        // (streams) carry them: elsewhere they may be anyone's names, a font's for one.
        const bool in_structure = annotation || stream_dict;
        const bool script_action = is_name(dict.getKey("/S"), "/JavaScript");
        for (auto& [key, value] : dict.ditems()) {
            if (in_structure && (key == "/StructParent" || key == "/StructParents")) continue;
            if (strip_scripts && (key == "/AA" || (key == "/JS" && script_action))) continue;
            if (stream_dict && key == "/Length") continue;  // the writer sets it
            if (annotation && key == "/P") continue;
            if (annotation && key == "/A" && value.isDictionary()) {
                QPDFObjectHandle kind = value.getKey("/S");
                if (is_name(kind, "/GoTo")) {
                    if (auto dest = destination(value.getKey("/D"))) result.replaceKey("/Dest", *dest);
                    continue;
                }
                if (strip_scripts && is_name(kind, "/JavaScript")) continue;
            }
            if (annotation && key == "/Dest") {
                if (auto dest = destination(value)) result.replaceKey("/Dest", *dest);
                continue;
            }
            result.replaceKey(key, copy(value));
        }
        return result;
    }

    // An explicit destination array in the output's numbering, its page reference pointing at the
    // page's reserved id; none when the destination cannot be found.
    std::optional<QPDFObjectHandle> destination(QPDFObjectHandle dest) {
        if (dest.isName() || dest.isString()) dest = named_destination(dest);
        // ISO 32000-1, 12.3.2.3: a named destination may be a dictionary whose /D is the array.
        if (dest.isDictionary()) dest = dest.getKey("/D");
        if (!dest.isArray()) return std::nullopt;
        return copy_value(dest);
    }

    // Names are looked up in the catalog's /Dests (PDF 1.1), strings in the /Dests name tree.
    QPDFObjectHandle named_destination(QPDFObjectHandle name) {
        QPDFObjectHandle root = source_.pdf->getRoot();
        if (name.isName()) {
            QPDFObjectHandle dests = root.getKey("/Dests");
            if (dests.isDictionary()) return dests.getKey(name.getName());
            return QPDFObjectHandle::newNull();
        }
        if (!source_.destination_names) {
            source_.destination_names.emplace();
            QPDFObjectHandle tree = root.getKey("/Names");
            tree = tree.isDictionary() ? tree.getKey("/Dests") : QPDFObjectHandle::newNull();
            if (tree.isDictionary())
                *source_.destination_names = QPDFNameTreeObjectHelper(tree, *source_.pdf).getAsMap();
        }
        auto found = source_.destination_names->find(name.getUTF8Value());
        return found == source_.destination_names->end() ? QPDFObjectHandle::newNull() : found->second;
    }

    OutputDocument& output_;
    HeldSource& source_;
    QPDF& out_;
    ObjectIdMap& map_;
    const HeldSource::Roles* roles_ = nullptr;
    std::deque<std::pair<QPDFObjGen, QPDFObjGen>> pending_;
};

}  // namespace

ObjectId reserve_page_id(OutputDocument& output, std::string_view source_id, ObjectId source_page) {
    auto& ids = output.source_page_ids;
    if (auto known = ids.find(std::pair{source_id, source_page}); known != ids.end()) return known->second;
    const ObjectId id = new_placeholder(*output.document).getObjGen();
    ids.emplace(std::pair{std::string(source_id), source_page}, id);
    return id;
}

QPDFObjectHandle import_object(OutputDocument& output, HeldSource& source, const QPDFObjectHandle& object) {
    return Importer(output, source).run(object);
}

QPDFObjectHandle import_annotations(OutputDocument& output, HeldSource& source,
                                    const QPDFObjectHandle& annots) {
    return Importer(output, source).run_annotations(annots);
}

const ObjectIdMap* lookup_source_id_map(const OutputDocument& output, std::string_view source_id) {
    auto found = output.id_maps.find(std::string(source_id));
    return found == output.id_maps.end() ? nullptr : &found->second;
}

}  // namespace qv
