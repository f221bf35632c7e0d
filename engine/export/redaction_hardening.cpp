#include "export/redaction_hardening.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "export/redaction_scrub.hpp"
#include "pdf/content.hpp"
#include "pdf/qpdf_guard.hpp"
#include "pdf/streams.hpp"
#include "writer/page_access.hpp"

namespace qv {
namespace {

constexpr std::array<const char*, 4> kPrunedCategories = {"/XObject", "/Pattern", "/Shading", "/ExtGState"};

bool has_name(QPDFObjectHandle dict, const char* key, std::string_view name) {
    QPDFObjectHandle value = dict.getKey(key);
    return value.isName() && value.getName() == name;
}

void collect_names(QPDFObjectHandle operand, std::set<std::string>& names, int depth) {
    if (depth > 64) return;
    if (operand.isName()) {
        names.insert(operand.getName());
    } else if (operand.isArray()) {
        for (const QPDFObjectHandle& item : operand.getArrayAsVector()) collect_names(item, names, depth + 1);
    } else if (operand.isDictionary()) {
        // Keys are not names of resources; the values may be.
        for (const auto& [key, value] : operand.getDictAsMap()) collect_names(value, names, depth + 1);
    }
}

std::optional<std::vector<Operation>> content_operations(const QPDFObjectHandle& stream) {
    Result<Bytes> bytes = decode_stream_data(stream);
    if (!bytes) return std::nullopt;
    Result<std::vector<Operation>> operations = parse_content(*bytes);
    if (!operations) return std::nullopt;
    return std::move(*operations);
}

// The font a content inherits where it is drawn, as a form inherits the font of the content that
// draws it: known once some font was set, with the codes it shows when it is a Type 3 font.
struct InheritedFont {
    bool known = false;
    std::set<unsigned char>* type3 = nullptr;

    bool operator==(const InheritedFont&) const = default;
    bool operator<(const InheritedFont& other) const {
        if (known != other.known) return !known;
        return std::less<const void*>{}(type3, other.type3);
    }
};

// What the content read so far shows in Type 3 fonts, whose glyphs are drawings of their own: a
// glyph that nothing shows any more may hold what was redacted. Unless every content was read, no
// glyph is dropped.
struct Type3Use {
    std::map<ObjectId, std::set<unsigned char>> codes;  // by font, every font set by content
    // The fonts in which the content read so far draws each form of resources of its own.
    std::map<ObjectId, std::set<InheritedFont>> form_fonts;
    bool complete = true;
};

bool is_type3(QPDFObjectHandle font) {
    return font.isDictionary() && has_name(font, "/Subtype", "/Type3");
}

void add_codes(QPDFObjectHandle operand, std::set<unsigned char>& codes) {
    if (operand.isString()) {
        for (const char c : operand.getStringValue()) codes.insert(static_cast<unsigned char>(c));
    } else if (operand.isArray()) {
        for (QPDFObjectHandle item : operand.getArrayAsVector())
            if (item.isString()) add_codes(item, codes);
    }
}

// Every name the operations give, with those of the forms without resources of their own that they
// draw (which use the same resources). None when such a form cannot be read. The operations are read
// once for each font they may inherit.
std::optional<std::set<std::string>> used_names(QPDF& doc, const std::vector<Operation>& first,
                                                const std::set<InheritedFont>& inherited,
                                                QPDFObjectHandle xobjects, QPDFObjectHandle fonts,
                                                Type3Use& type3) {
    struct Reading {
        std::vector<Operation> operations;
        InheritedFont font;
    };
    std::set<std::string> names;
    std::set<ObjectId> fonts_read;
    std::set<std::pair<ObjectId, InheritedFont>> forms_read;
    std::deque<Reading> work;
    for (const InheritedFont& font : inherited) work.push_back({first, font});
    if (inherited.empty()) work.push_back({first, {}});
    while (!work.empty()) {
        const Reading reading = std::move(work.front());
        work.pop_front();
        InheritedFont current = reading.font;
        for (const Operation& operation : reading.operations) {
            for (const QPDFObjectHandle& operand : operation.operands) collect_names(operand, names, 0);
            if (operation.op == Operator::SetFont && !operation.operands.empty()) {
                current = {true, nullptr};
                QPDFObjectHandle name = operation.operands[0];
                if (!name.isName() || !fonts.isDictionary()) continue;
                QPDFObjectHandle entry = fonts.getKey(name.getName());
                QPDFObjectHandle font = resolve_object(doc, entry);
                if (!entry.isIndirect() || !is_type3(font)) continue;
                current.type3 = &type3.codes[entry.getObjGen()];
                // Glyphs of a font without resources of its own draw with these resources, in
                // that font.
                if (font.hasKey("/Resources") || !fonts_read.insert(entry.getObjGen()).second) continue;
                QPDFObjectHandle procedures = resolve_object(doc, font.getKey("/CharProcs"));
                if (!procedures.isDictionary()) continue;
                for (const auto& [glyph, procedure] : procedures.getDictAsMap()) {
                    QPDFObjectHandle stream = resolve_object(doc, procedure);
                    if (!stream.isStream()) continue;
                    std::optional<std::vector<Operation>> inner = content_operations(stream);
                    if (!inner) return std::nullopt;
                    work.push_back({std::move(*inner), current});
                }
                continue;
            }
            if (operation.op == Operator::ShowText || operation.op == Operator::ShowTextAdjusted ||
                operation.op == Operator::NextLineShowText ||
                operation.op == Operator::NextLineSpacingShowText) {
                if (!current.known) type3.complete = false;
                if (current.type3 != nullptr && !operation.operands.empty())
                    add_codes(operation.operands.back(), *current.type3);
                continue;
            }
            if (operation.op != Operator::PaintXObject || operation.operands.empty()) continue;
            QPDFObjectHandle name = operation.operands[0];
            if (!name.isName() || !xobjects.isDictionary()) continue;
            QPDFObjectHandle entry = xobjects.getKey(name.getName());
            if (!entry.isIndirect()) continue;
            QPDFObjectHandle object = resolve_object(doc, entry);
            if (!object.isStream()) continue;
            QPDFObjectHandle dict = object.getDict();
            if (!has_name(dict, "/Subtype", "/Form")) continue;
            if (dict.hasKey("/Resources")) {
                // Read with its own resources later, in the font it inherits here.
                if (current.known) type3.form_fonts[entry.getObjGen()].insert(current);
                continue;
            }
            if (!forms_read.insert({entry.getObjGen(), current}).second) continue;
            std::optional<std::vector<Operation>> inner = content_operations(object);
            if (!inner) return std::nullopt;
            work.push_back({std::move(*inner), current});
        }
    }
    return names;
}

// The resources with the entries the operations do not name left out; none when nothing is left
// out or something cannot be read.
std::optional<QPDFObjectHandle> pruned(QPDF& doc, const QPDFObjectHandle& stored,
                                       const std::vector<Operation>& operations,
                                       const std::set<InheritedFont>& inherited, Type3Use& type3) {
    QPDFObjectHandle resources = resolve_object(doc, stored);
    if (!resources.isDictionary()) {
        type3.complete = false;
        return std::nullopt;
    }
    QPDFObjectHandle copy = resources.shallowCopy();
    QPDFObjectHandle xobjects = resolve_object(doc, copy.getKey("/XObject"));
    QPDFObjectHandle fonts = resolve_object(doc, copy.getKey("/Font"));
    // A Type 3 font listed but no longer set shows nothing.
    if (fonts.isDictionary())
        for (const auto& [name, entry] : fonts.getDictAsMap())
            if (entry.isIndirect() && is_type3(resolve_object(doc, entry))) type3.codes[entry.getObjGen()];
    const std::optional<std::set<std::string>> names =
        used_names(doc, operations, inherited, xobjects, fonts, type3);
    if (!names) {
        type3.complete = false;
        return std::nullopt;
    }
    bool changed = false;
    for (const char* category : kPrunedCategories) {
        QPDFObjectHandle dict = resolve_object(doc, copy.getKey(category));
        if (!dict.isDictionary()) continue;
        QPDFObjectHandle kept = QPDFObjectHandle::newDictionary();
        std::size_t total = 0, left = 0;
        for (const std::string& key : dict.getKeys()) {
            ++total;
            if (!names->contains(key)) continue;
            kept.replaceKey(key, dict.getKey(key));
            ++left;
        }
        if (left == total) continue;
        copy.replaceKey(category, kept);
        changed = true;
    }
    if (!changed) return std::nullopt;
    return copy;
}

// The streams that draw with resources of their own: forms, tiling patterns, soft mask groups and
// annotation appearances. Each is pruned once, however many pages draw it.
class HolderQueue {
  public:
    HolderQueue(QPDF& doc, Type3Use& type3) : doc_(doc), type3_(type3) {}

    void add_from_resources(const QPDFObjectHandle& stored) {
        QPDFObjectHandle resources = resolve_object(doc_, stored);
        if (!resources.isDictionary()) return;
        for (const char* category : {"/XObject", "/Pattern"}) {
            QPDFObjectHandle dict = resolve_object(doc_, resources.getKey(category));
            if (dict.isDictionary())
                for (const auto& [name, entry] : dict.getDictAsMap()) add(entry);
        }
        QPDFObjectHandle states = resolve_object(doc_, resources.getKey("/ExtGState"));
        if (states.isDictionary())
            for (const auto& [name, entry] : states.getDictAsMap()) {
                QPDFObjectHandle state = resolve_object(doc_, entry);
                if (!state.isDictionary()) continue;
                QPDFObjectHandle mask = resolve_object(doc_, state.getKey("/SMask"));
                if (mask.isDictionary()) add(mask.getKey("/G"));
            }
    }

    void add_appearances(QPDFObjectHandle annotation) {
        if (!annotation.isDictionary()) return;
        QPDFObjectHandle appearances = resolve_object(doc_, annotation.getKey("/AP"));
        if (!appearances.isDictionary()) return;
        for (const char* key : {"/N", "/R", "/D"}) {
            QPDFObjectHandle value = appearances.getKey(key);
            QPDFObjectHandle resolved = resolve_object(doc_, value);
            if (resolved.isStream()) {
                add(value);
            } else if (resolved.isDictionary()) {
                for (const auto& [state, stream] : resolved.getDictAsMap()) add(stream);
            }
        }
    }

    void run() {
        while (!queue_.empty()) {
            QPDFObjectHandle stream = queue_.front();
            queue_.pop_front();
            QPDFObjectHandle dict = stream.getDict();
            std::optional<std::vector<Operation>> operations = content_operations(stream);
            if (!operations) {
                type3_.complete = false;
            } else if (std::optional<QPDFObjectHandle> kept =
                           pruned(doc_, dict.getKey("/Resources"), *operations, inherited(stream), type3_)) {
                dict.replaceKey("/Resources", *kept);
            }
            add_from_resources(dict.getKey("/Resources"));
        }
    }

  private:
    // The fonts a form was drawn in by the content read so far; none for what no content read
    // draws (an appearance, a pattern, a form drawn only by one not yet read).
    std::set<InheritedFont> inherited(const QPDFObjectHandle& stream) const {
        const auto found = type3_.form_fonts.find(stream.getObjGen());
        return found == type3_.form_fonts.end() ? std::set<InheritedFont>{} : found->second;
    }

    void add(const QPDFObjectHandle& entry) {
        if (!entry.isIndirect() || !seen_.insert(entry.getObjGen()).second) return;
        QPDFObjectHandle object = resolve_object(doc_, entry);
        if (object.isStream() && object.getDict().hasKey("/Resources")) queue_.push_back(object);
    }

    QPDF& doc_;
    Type3Use& type3_;
    std::set<ObjectId> seen_;
    std::deque<QPDFObjectHandle> queue_;
};

// The glyph names of a Type 3 font's codes, from its encoding's differences; none without them.
std::optional<std::map<unsigned char, std::string>> glyph_names(QPDF& doc, QPDFObjectHandle font) {
    QPDFObjectHandle encoding = resolve_object(doc, font.getKey("/Encoding"));
    if (!encoding.isDictionary()) return std::nullopt;
    QPDFObjectHandle differences = resolve_object(doc, encoding.getKey("/Differences"));
    if (!differences.isArray()) return std::nullopt;
    std::map<unsigned char, std::string> names;
    long long code = -1;
    for (QPDFObjectHandle item : differences.getArrayAsVector()) {
        if (item.isInteger()) {
            code = item.getIntValue();
        } else if (item.isName() && code >= 0 && code < 256) {
            names[static_cast<unsigned char>(code++)] = item.getName();
        } else {
            code = -1;
        }
    }
    return names;
}

// Each Type 3 font keeps the glyph procedures of the codes some content still shows. A font whose
// own glyphs draw in Type 3 fonts is left whole, since those glyphs were not read.
void drop_unshown_glyphs(QPDF& doc, const Type3Use& type3) {
    if (!type3.complete) return;
    for (const auto& [id, codes] : type3.codes) {
        QPDFObjectHandle font = doc.getObject(id);
        if (!is_type3(font)) continue;
        QPDFObjectHandle own = resolve_object(doc, font.getKey("/Resources"));
        QPDFObjectHandle inner = own.isDictionary() ? resolve_object(doc, own.getKey("/Font")) : own;
        bool nested = false;
        if (inner.isDictionary())
            for (const auto& [name, entry] : inner.getDictAsMap())
                nested = nested || is_type3(resolve_object(doc, entry));
        QPDFObjectHandle procedures = resolve_object(doc, font.getKey("/CharProcs"));
        const std::optional<std::map<unsigned char, std::string>> names = glyph_names(doc, font);
        if (nested || !procedures.isDictionary() || !names) continue;
        std::set<std::string> shown;
        for (const unsigned char code : codes)
            if (auto found = names->find(code); found != names->end()) shown.insert(found->second);
        QPDFObjectHandle kept = QPDFObjectHandle::newDictionary();
        std::size_t total = 0, left = 0;
        for (const std::string& key : procedures.getKeys()) {
            ++total;
            if (!shown.contains(key)) continue;
            kept.replaceKey(key, procedures.getKey(key));
            ++left;
        }
        if (left != total) font.replaceKey("/CharProcs", kept);
    }
}

bool is_javascript(QPDF& doc, const QPDFObjectHandle& value) {
    QPDFObjectHandle action = resolve_object(doc, value);
    return action.isDictionary() && has_name(action, "/S", "/JavaScript");
}

// One dictionary of an object, and the dictionaries written directly inside it.
void strip_dictionary(QPDF& doc, QPDFObjectHandle dict, bool catalog, int depth);

void strip_value(QPDF& doc, QPDFObjectHandle value, int depth) {
    if (depth > 256 || value.isIndirect()) return;
    if (value.isArray()) {
        for (const QPDFObjectHandle& item : value.getArrayAsVector()) strip_value(doc, item, depth + 1);
    } else if (value.isDictionary()) {
        strip_dictionary(doc, value, false, depth + 1);
    }
}

void strip_dictionary(QPDF& doc, QPDFObjectHandle dict, bool catalog, int depth) {
    dict.removeKey("/AA");
    if (dict.hasKey("/A") && is_javascript(doc, dict.getKey("/A"))) dict.removeKey("/A");
    if (dict.hasKey("/Next")) {
        QPDFObjectHandle next = dict.getKey("/Next");
        if (is_javascript(doc, next)) {
            dict.removeKey("/Next");
        } else if (QPDFObjectHandle chain = resolve_object(doc, next); chain.isArray()) {
            std::vector<QPDFObjectHandle> kept;
            for (const QPDFObjectHandle& item : chain.getArrayAsVector())
                if (!is_javascript(doc, item)) kept.push_back(item);
            if (kept.size() != static_cast<std::size_t>(chain.getArrayNItems()))
                dict.replaceKey("/Next", QPDFObjectHandle::newArray(kept));
        }
    }
    // A rendition action may carry a script as well.
    if (has_name(dict, "/S", "/JavaScript") || has_name(dict, "/S", "/Rendition")) dict.removeKey("/JS");
    if (!catalog) dict.removeKey("/Metadata");
    if (has_name(dict, "/Subtype", "/FileAttachment")) dict.removeKey("/FS");
    for (const std::string& key : dict.getKeys()) strip_value(doc, dict.getKey(key), depth);
}

// Resources with no entry of a pruned category and no Type 3 font: reading the content would find
// nothing to drop and no glyph to keep, so most pages of a long text are not read again.
bool nothing_to_prune(QPDF& doc, const QPDFObjectHandle& stored) {
    QPDFObjectHandle resources = resolve_object(doc, stored);
    if (!resources.isDictionary()) return false;
    for (const char* category : kPrunedCategories) {
        QPDFObjectHandle dict = resolve_object(doc, resources.getKey(category));
        if (dict.isDictionary() && !dict.getKeys().empty()) return false;
        if (!dict.isDictionary() && !dict.isNull()) return false;
    }
    QPDFObjectHandle fonts = resolve_object(doc, resources.getKey("/Font"));
    if (fonts.isDictionary())
        for (const auto& [name, entry] : fonts.getDictAsMap())
            if (is_type3(resolve_object(doc, entry))) return false;
    return true;
}

// A page's content starts with no font, so no Type 3 glyph of its own.
const std::set<InheritedFont> kPageFont{{true, nullptr}};

}  // namespace

void prune_unused_resources(OutputDocument& output) {
    QPDF& doc = *output.document;
    Type3Use type3;
    HolderQueue holders(doc, type3);
    for (const OutputPage& out : output.output_pages) {
        [[maybe_unused]] const Status skipped = guarded([&] {
            QPDFObjectHandle page = doc.getObject(out.page_id);
            if (!page.isDictionary()) {
                type3.complete = false;
                return;
            }
            if (nothing_to_prune(doc, page.getKey("/Resources"))) {
                for (const QPDFObjectHandle& annotation : page_annotation_refs(doc, out.page_id))
                    holders.add_appearances(resolve_object(doc, annotation));
                return;
            }
            Result<Bytes> bytes = read_page_content(doc, out.page_id);
            Result<std::vector<Operation>> operations =
                bytes ? parse_content(*bytes) : Result<std::vector<Operation>>(fail(bytes.error()));
            if (!operations) {
                type3.complete = false;
            } else if (std::optional<QPDFObjectHandle> kept =
                           pruned(doc, page.getKey("/Resources"), *operations, kPageFont, type3)) {
                page.replaceKey("/Resources", *kept);
            }
            holders.add_from_resources(page.getKey("/Resources"));
            for (const QPDFObjectHandle& annotation : page_annotation_refs(doc, out.page_id))
                holders.add_appearances(resolve_object(doc, annotation));
        });
    }
    [[maybe_unused]] const Status skipped = guarded([&] {
        holders.run();
        drop_unshown_glyphs(doc, type3);
    });
}

namespace {

void strip_object(QPDF& doc, QPDFObjectHandle object, ObjectId catalog) {
    if (object.isStream()) {
        strip_dictionary(doc, object.getDict(), false, 0);
    } else if (object.isDictionary()) {
        strip_dictionary(doc, object, object.getObjGen() == catalog, 0);
    } else if (object.isArray()) {
        for (const QPDFObjectHandle& item : object.getArrayAsVector()) strip_value(doc, item, 1);
    }
}

void strip_catalog(QPDF& doc, ObjectId catalog) {
    QPDFObjectHandle root = doc.getObject(catalog);
    if (root.isDictionary()) {
        root.removeKey("/OpenAction");
        root.removeKey("/Names");
    }
}

}  // namespace

void strip_active_content(QPDF& doc, ObjectId catalog) {
    [[maybe_unused]] const Status skipped = guarded([&] {
        for (QPDFObjectHandle& object : objects_in_order(doc)) strip_object(doc, object, catalog);
        strip_catalog(doc, catalog);
    });
}

void scrub_and_strip(QPDF& doc, ObjectId catalog, const std::vector<std::string>& redacted_texts) {
    const RedactedWords words(build_redacted_words(redacted_texts));
    // What fails in the stripping ends it and nothing more; what fails in the scrub is thrown.
    std::vector<QPDFObjectHandle> objects;
    try {
        objects = objects_in_order(doc);
    } catch (const std::exception&) {
        if (!words.empty()) throw;
        return;
    }
    bool stripping = true;
    for (QPDFObjectHandle& object : objects) {
        scrub_object(doc, object, words);
        if (stripping) stripping = guarded([&] { strip_object(doc, object, catalog); }).has_value();
    }
    scrub_trailer(doc, words);
    if (!stripping) return;
    [[maybe_unused]] const Status skipped = guarded([&] { strip_catalog(doc, catalog); });
}

}  // namespace qv
