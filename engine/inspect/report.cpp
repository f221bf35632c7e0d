/*
 * Builds the hidden-information report in one read-only pass over a PDF. build_inspection_report
 * copies the facts already known about the source, opens the document, then runs small readers
 * over the catalog and after that over the pages. The readers share one Inspection, writing
 * straight into the report or into Gathered where results must first be merged, sorted or held
 * back. The hidden layer groups are worked out first, since both the layer list and the page text
 * check depend on them. Warnings come last, as they are derived from the filled report.
 */
#include "inspect/report.hpp"

#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "inspect/hidden_text.hpp"
#include "inspect/revisions.hpp"
#include "inspect/scripts.hpp"
#include "pdf/layers.hpp"
#include "pdf/objects.hpp"
#include "pdf/streams.hpp"
#include "pdf/text_encoding.hpp"

namespace qv {
namespace {

// A form may hold any number of fields; the walk looks at this many nodes and no more.
constexpr std::size_t kMaxFieldNodes = 5000;
// A full field name is cut to this many characters: a deep chain of fields would otherwise make a
// report of the square of its depth.
constexpr std::size_t kMaxFieldNameChars = 1000;
// Name trees: nodes deeper than this are not entered, nor any node once this many names are found.
constexpr int kMaxNameTreeDepth = 16;
constexpr std::size_t kMaxNameTreeNames = 500;
// Metadata that decodes to more than this is shown empty rather than held whole.
constexpr std::size_t kMaxMetadataBytes = std::size_t{64} << 20;

// Runs one step of the report; qpdf throws on damaged objects, which end only the step that met them.
template <typename F>
void step(F&& f) {
    // Whatever the step stored before it threw stays in the report. Steps nest, so the innermost
    // one around the damage absorbs it and the loop outside carries on with its next element.
    try {
        std::forward<F>(f)();
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the other steps go on
    }
}

// The name is compared with its leading slash, as qpdf returns it, so callers pass "/Sig" and not
// "Sig". An object of another type gives false rather than a qpdf type warning.
bool is_name(QPDFObjectHandle object, std::string_view name) {
    return object.isName() && object.getName() == name;
}

// A key or a name as UTF-8, without its slash.
std::string name_text(std::string_view name) {
    // One slash at most is dropped: "/Widget" becomes "Widget", and an empty name stays empty.
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    return valid_utf8(name);
}

// The first n Unicode scalar values of UTF-8 text.
std::string cut_chars(const std::string& text, std::size_t n) {
    // `at` is a byte offset and `count` a character count. For "aé€" and n = 2 it goes 0, 1, 3, so
    // the three bytes of "aé" are kept and no character is split.
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < n; ++count) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte gives the length of the sequence: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, otherwise four. This relies on the text being valid UTF-8, with `at`
        // on a lead byte each time.
        at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    // A sequence cut short at the end of the text could carry `at` past it, hence the minimum.
    return text.substr(0, std::min(at, text.size()));
}

// Strips one blank from the front per round until nothing is left or something else is met. Empty
// text counts as blank, so an annotation without contents gives no comment.
bool is_blank(const std::string& text) {
    // Unicode White_Space in UTF-8: ASCII blanks, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
    // U+2029, U+202F, U+205F, U+3000.
    static constexpr std::string_view blanks[] = {" ",
                                                  "\t",
                                                  "\n",
                                                  "\v",
                                                  "\f",
                                                  "\r",
                                                  "\xC2\x85",
                                                  "\xC2\xA0",
                                                  "\xE1\x9A\x80",
                                                  "\xE2\x80\xA8",
                                                  "\xE2\x80\xA9",
                                                  "\xE2\x80\xAF",
                                                  "\xE2\x81\x9F",
                                                  "\xE3\x80\x80"};
    std::string_view rest = text;
    while (!rest.empty()) {
        bool matched = false;
        for (std::string_view blank : blanks)
            if (rest.starts_with(blank)) {
                rest.remove_prefix(blank.size());
                matched = true;
                break;
            }
        // U+2000 to U+200A: E2 80 80 to E2 80 8A.
        if (!matched && rest.size() >= 3 && rest.substr(0, 2) == "\xE2\x80" &&
            static_cast<unsigned char>(rest[2]) <= 0x8A) {
            // These eleven spaces differ only in their third byte, so one range test stands in for
            // eleven table entries. In valid UTF-8 that byte is at least 0x80, so the upper bound
            // is enough.
            rest.remove_prefix(3);
            matched = true;
        }
        if (!matched) return false;
    }
    return true;
}

// Appends the names of this node, then those of its kids, so the names come out in tree order.
// `names` and `visited` are shared by the whole recursion, while `depth` belongs to the branch.
void collect_name_tree_names(QPDF& doc, QPDFObjectHandle node, std::vector<std::string>& names, int depth,
                             std::set<ObjectId>& visited) {
    // The limits are tested on entering a node. A node that has been entered adds its whole /Names
    // array, so the total can end above the limit.
    if (depth > kMaxNameTreeDepth || names.size() > kMaxNameTreeNames) return;
    // A node reached a second time through its reference is skipped, which breaks cycles and keeps
    // shared nodes from being listed twice. Direct nodes have no identity to remember and are
    // bounded by depth alone.
    if (node.isIndirect() && !visited.insert(node.getObjGen()).second) return;
    QPDFObjectHandle list = resolve_object(doc, node.getKey("/Names"));
    if (list.isArray()) {
        const int n = list.getArrayNItems();
        // /Names alternates keys and values, so only the even positions are names: [(a) 5 0 R (b)
        // 6 0 R] gives "a" and "b".
        for (int i = 0; i < n; i += 2)
            names.push_back(object_to_text(resolve_object(doc, list.getArrayItem(i))));
    }
    QPDFObjectHandle kids = resolve_object(doc, node.getKey("/Kids"));
    if (!kids.isArray()) return;
    for (QPDFObjectHandle kid : kids.getArrayAsVector()) {
        kid = resolve_object(doc, kid);
        if (kid.isDictionary()) collect_name_tree_names(doc, kid, names, depth + 1, visited);
    }
}

std::vector<std::string> name_tree_names(QPDF& doc, const QPDFObjectHandle& root) {
    std::vector<std::string> names;
    std::set<ObjectId> visited;
    collect_name_tree_names(doc, root, names, 0, visited);
    return names;
}

// The three keys hold Type 1, TrueType and other font programs respectively; any one of them means
// the program travels with the file.
bool font_is_embedded(QPDF& doc, QPDFObjectHandle font) {
    QPDFObjectHandle descriptor = resolve_object(doc, font.getKey("/FontDescriptor"));
    return descriptor.isDictionary() && (descriptor.hasKey("/FontFile") || descriptor.hasKey("/FontFile2") ||
                                         descriptor.hasKey("/FontFile3"));
}

// A composite font carries no descriptor of its own; its first descendant does, and when that is a
// dictionary its answer is final. A Type 3 font has no font program to embed, as its glyphs are
// content streams in the file, so it counts as embedded.
bool font_counts_embedded(QPDF& doc, QPDFObjectHandle font) {
    if (font_is_embedded(doc, font)) return true;
    QPDFObjectHandle descendants = resolve_object(doc, font.getKey("/DescendantFonts"));
    if (descendants.isArray() && descendants.getArrayNItems() > 0) {
        QPDFObjectHandle first = resolve_object(doc, descendants.getArrayItem(0));
        if (first.isDictionary()) return font_is_embedded(doc, first);
    }
    return is_name(font.getKey("/Subtype"), "/Type3");
}

// What the walk gathers besides the report's own lists.
struct Gathered {
    // The maps merge repeats across pages and leave their keys sorted by bytes, which gives the
    // report its documented order. The set of object ids counts an image used on several pages
    // once.
    std::map<std::string, std::uint64_t> annotation_counts;
    std::map<std::string, bool> fonts;
    std::set<ObjectId> images;
    // Fields are read before the pages, but their script entries are to follow those of the pages,
    // so the names wait here.
    std::vector<std::string> field_scripts;
};

// Holds references only to the document, source and report, so it must not outlive
// build_inspection_report, which owns or borrows all three.
struct Inspection {
    QPDF& doc;
    const Source& source;
    InspectionReport& report;
    Gathered gathered;
    HiddenGroups hidden;
};

void read_info(Inspection& in) {
    QPDFObjectHandle info = resolve_object(in.doc, in.doc.getTrailer().getKey("/Info"));
    if (!info.isDictionary()) return;
    for (const auto& [key, value] : info.getDictAsMap()) {
        std::string text;
        // The text is read in a step of its own: a damaged value leaves `text` empty and drops
        // that entry alone, and the remaining keys are still read.
        step([&] { text = object_to_text(resolve_object(in.doc, value)); });
        if (!text.empty()) in.report.info.emplace_back(name_text(key), std::move(text));
    }
}

void read_metadata(Inspection& in, QPDFObjectHandle catalog) {
    QPDFObjectHandle metadata = resolve_object(in.doc, catalog.getKey("/Metadata"));
    if (!metadata.isStream()) return;
    Result<Bytes> data = decode_stream_data(metadata, kMaxMetadataBytes);
    // A stream that fails to decode, or exceeds the limit, gives an empty text. `xmp` is then set
    // but empty, which still tells a reader, and the metadata warning, that metadata is present.
    const std::string text = data ? valid_utf8(as_chars(*data)) : std::string();
    in.report.xmp = cut_chars(text, kMaxXmpChars);
}

void read_document_actions(Inspection& in, QPDFObjectHandle catalog) {
    // Set for any opening action or event action, such as a plain jump to a page. Whether one of
    // them runs a script is decided separately below.
    in.report.open_action = catalog.hasKey("/OpenAction") || catalog.hasKey("/AA");
    QPDFObjectHandle names = resolve_object(in.doc, catalog.getKey("/Names"));
    if (names.isDictionary()) {
        step([&] {
            QPDFObjectHandle files = resolve_object(in.doc, names.getKey("/EmbeddedFiles"));
            if (files.isDictionary())
                for (std::string& name : name_tree_names(in.doc, files)) {
                    // The item copies the name before the next line moves it away, so these two
                    // lines cannot change places.
                    in.report.attachment_items.push_back({"named", 0, name, {}, {}});
                    in.report.embedded_files.push_back(std::move(name));
                }
        });
        step([&] {
            QPDFObjectHandle scripts = resolve_object(in.doc, names.getKey("/JavaScript"));
            if (scripts.isDictionary())
                for (const std::string& name : name_tree_names(in.doc, scripts)) {
                    in.report.javascript.push_back("Document script: " + name);
                    in.report.script_items.push_back({"document", 0, name, {}, {}});
                }
        });
    }
    // Opening action and event triggers are checked outside the /Names block, because a document
    // can have them without any name dictionary.
    step([&] {
        if (!action_runs_script(in.doc, catalog.getKey("/OpenAction"))) return;
        in.report.javascript.emplace_back("The document runs a script when it opens");
        in.report.script_items.push_back({"openAction", 0, {}, {}, {}});
    });
    step([&] {
        if (!triggers_run_script(in.doc, catalog.getKey("/AA"))) return;
        in.report.javascript.emplace_back("The document runs scripts on its events");
        in.report.script_items.push_back({"documentEvents", 0, {}, {}, {}});
    });
}

void read_layers(Inspection& in, QPDFObjectHandle catalog) {
    QPDFObjectHandle properties = resolve_object(in.doc, catalog.getKey("/OCProperties"));
    if (!properties.isDictionary()) return;
    QPDFObjectHandle groups = resolve_object(in.doc, properties.getKey("/OCGs"));
    if (!groups.isArray()) return;
    for (const QPDFObjectHandle& element : groups.getArrayAsVector()) {
        QPDFObjectHandle group = resolve_object(in.doc, element);
        if (!group.isDictionary()) continue;
        // Hidden groups are known by object id, so a group written directly in the array has
        // nothing to look up and is reported as visible.
        const bool hidden = element.isIndirect() && in.hidden.contains(element.getObjGen());
        in.report.layers.emplace_back(object_to_text(group.getKey("/Name")), hidden);
    }
}

void read_bookmarks(Inspection& in, QPDFObjectHandle catalog) {
    QPDFObjectHandle outlines = resolve_object(in.doc, catalog.getKey("/Outlines"));
    if (!outlines.isDictionary()) return;
    QPDFObjectHandle count = resolve_object(in.doc, outlines.getKey("/Count"));
    // /Count is negative when the outline is closed, its size still being the number of entries,
    // so the sign is dropped: -3 gives 3.
    if (count.isInteger() && count.getIntValue() != 0) {
        const long long value = count.getIntValue();
        // Negating in unsigned arithmetic avoids the signed overflow that the smallest long long
        // would cause.
        in.report.bookmarks = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                        : static_cast<unsigned long long>(value);
        return;
    }
    // With no usable count, the presence of a first entry shows only that there are bookmarks, so
    // 1 stands for "at least one".
    in.report.bookmarks = outlines.hasKey("/First") ? 1 : 0;
}

// A node without a partial name, as a field's widgets often are, keeps its parent's name: "a" and
// "" give "a", while "a" and "b" give "a.b".
std::string joined_name(const std::string& prefix, const std::string& partial) {
    if (prefix.empty()) return partial;
    if (partial.empty()) return prefix;
    return prefix + "." + partial;
}

// The field tree, depth first from the last field: a stack, so fields come out in reverse order.
void read_fields(Inspection& in, QPDFObjectHandle catalog) {
    QPDFObjectHandle form = resolve_object(in.doc, catalog.getKey("/AcroForm"));
    if (!form.isDictionary()) return;
    QPDFObjectHandle fields = resolve_object(in.doc, form.getKey("/Fields"));
    if (!fields.isArray()) return;
    std::vector<std::pair<std::string, QPDFObjectHandle>> stack;
    for (const QPDFObjectHandle& field : fields.getArrayAsVector()) stack.emplace_back(std::string(), field);
    std::size_t taken = 0;
    // A field is its own ancestor only in a damaged file; it is examined once.
    std::set<ObjectId> seen;
    while (!stack.empty()) {
        // The entry is moved out before the pop because pushing kids may reallocate the stack, and
        // `prefix` must stay valid until then.
        const std::pair<std::string, QPDFObjectHandle> entry = std::move(stack.back());
        stack.pop_back();
        // Counts entries taken from the stack, including repeats and nodes that turn out not to be
        // dictionaries, so even a file full of such entries ends the walk.
        if (++taken > kMaxFieldNodes) break;
        const std::string& prefix = entry.first;
        step([&] {
            QPDFObjectHandle node = entry.second;
            // Returning here leaves the lambda, not the loop: this node is passed over and the
            // walk goes on with the next one on the stack.
            if (node.isIndirect() && !seen.insert(node.getObjGen()).second) return;
            QPDFObjectHandle field = resolve_object(in.doc, node);
            if (!field.isDictionary()) return;
            // The cut name is also what the kids receive as their prefix, so names stay bounded at
            // every depth and not just in the report.
            const std::string name =
                cut_chars(joined_name(prefix, object_to_text(field.getKey("/T"))), kMaxFieldNameChars);
            // A signature field without a value is an empty place to sign, so /V is required
            // before it counts as a signature.
            if (is_name(field.getKey("/FT"), "/Sig") && field.hasKey("/V")) ++in.report.signatures;
            if (field.hasKey("/V")) {
                QPDFObjectHandle value = resolve_object(in.doc, field.getKey("/V"));
                std::string text = value.isNull() ? std::string() : object_to_text(value);
                if (!text.empty()) in.report.form_fields.emplace_back(name, std::move(text));
            }
            if (field_runs_script(in.doc, field)) in.gathered.field_scripts.push_back(name);
            QPDFObjectHandle kids = resolve_object(in.doc, field.getKey("/Kids"));
            if (kids.isArray())
                for (const QPDFObjectHandle& kid : kids.getArrayAsVector()) stack.emplace_back(name, kid);
        });
    }
}

// Where a link leads: a web address, a program or file it opens, or a place in the document.
void read_link(Inspection& in, std::uint64_t page_number, QPDFObjectHandle annotation) {
    // An action dictionary takes precedence; /Dest is looked at only when there is none. Action
    // types not handled below, such as scripts, add no link here.
    QPDFObjectHandle action = resolve_object(in.doc, annotation.getKey("/A"));
    if (!action.isDictionary()) {
        if (annotation.hasKey("/Dest")) in.report.links.push_back({"page", page_number, {}, {}, {}});
        return;
    }
    QPDFObjectHandle type = action.getKey("/S");
    const std::string kind = type.isName() ? name_text(type.getName()) : std::string();
    if (kind == "URI") {
        in.report.links.push_back(
            {"uri", page_number, {}, {}, cut_chars(object_to_text(action.getKey("/URI")), kMaxCommentChars)});
    } else if (kind == "Launch" || kind == "GoToR" || kind == "GoToE") {
        // The target is either a plain string or a file specification dictionary whose own /F
        // holds the path. Both end up as one text, cut to the comment length.
        QPDFObjectHandle file = resolve_object(in.doc, action.getKey("/F"));
        std::string target = file.isDictionary() ? object_to_text(resolve_object(in.doc, file.getKey("/F")))
                                                 : object_to_text(file);
        in.report.links.push_back(
            {kind == "Launch" ? "launch" : "file", page_number, {}, {}, cut_chars(target, kMaxCommentChars)});
    } else if (kind == "GoTo") {
        in.report.links.push_back({"page", page_number, {}, {}, {}});
    }
}

void read_annotation(Inspection& in, std::uint64_t page_number, QPDFObjectHandle annotation) {
    QPDFObjectHandle subtype_value = annotation.getKey("/Subtype");
    const std::string subtype = subtype_value.isName() ? name_text(subtype_value.getName()) : std::string();
    // Counted before anything below can throw, so a damaged annotation is still in the totals. One
    // without a subtype is counted under the empty name.
    ++in.gathered.annotation_counts[subtype];
    const std::string number = std::to_string(page_number);
    // Form widgets, popups and links are not treated as comments even when they carry /Contents.
    if (subtype != "Widget" && subtype != "Popup" && subtype != "Link") {
        const std::string contents = object_to_text(annotation.getKey("/Contents"));
        if (!is_blank(contents)) {
            in.report.comments.push_back("p." + number + ": " + cut_chars(contents, kMaxCommentChars));
            in.report.comment_items.push_back(
                {"comment", page_number, subtype,
                 cut_chars(object_to_text(annotation.getKey("/T")), kMaxCommentChars),
                 cut_chars(contents, kMaxCommentChars)});
        }
    }
    if (annotation_runs_script(in.doc, annotation)) {
        in.report.javascript.push_back("Page " + number + " link runs a script");
        in.report.script_items.push_back({"annotation", page_number, subtype, {}, {}});
    }
    if (subtype == "FileAttachment") {
        in.report.embedded_files.push_back("Attachment on page " + number);
        QPDFObjectHandle file = resolve_object(in.doc, annotation.getKey("/FS"));
        // /UF, the Unicode file name, is tried first and /F only fills in when it is empty. If
        // neither gives a name, the attachment is still listed, without one.
        std::string name;
        if (file.isDictionary())
            for (const char* key : {"/UF", "/F"})
                if (name.empty()) name = object_to_text(resolve_object(in.doc, file.getKey(key)));
        in.report.attachment_items.push_back({"annotation", page_number, std::move(name), {}, {}});
    }
    if (subtype == "Link") read_link(in, page_number, annotation);
}

void read_resources(Inspection& in, ObjectId page) {
    // Resources may sit on a parent page tree node, so they are looked up through inheritance and
    // not just on the page itself.
    std::optional<QPDFObjectHandle> found = inherited_attribute(in.doc, page, "/Resources");
    if (!found) return;
    QPDFObjectHandle resources = resolve_object(in.doc, *found);
    if (!resources.isDictionary()) return;
    step([&] {
        QPDFObjectHandle fonts = resolve_object(in.doc, resources.getKey("/Font"));
        if (!fonts.isDictionary()) return;
        for (const auto& [key, value] : fonts.getDictAsMap()) {
            step([&] {
                QPDFObjectHandle font = resolve_object(in.doc, value);
                if (!font.isDictionary()) return;
                QPDFObjectHandle base = font.getKey("/BaseFont");
                // A font without a usable /BaseFont is listed as "?", and all such fonts share
                // that one entry.
                const std::string name = base.isName() ? name_text(base.getName()) : std::string("?");
                in.gathered.fonts[name] = font_counts_embedded(in.doc, font);
            });
        }
    });
    step([&] {
        QPDFObjectHandle objects = resolve_object(in.doc, resources.getKey("/XObject"));
        if (!objects.isDictionary()) return;
        for (const auto& [key, value] : objects.getDictAsMap()) {
            // Streams are always indirect objects in PDF, so a direct value cannot be an image,
            // and it would have no id to count by.
            if (!value.isIndirect()) continue;
            step([&] {
                QPDFObjectHandle object = resolve_object(in.doc, value);
                if (object.isStream() && is_name(object.getDict().getKey("/Subtype"), "/Image"))
                    in.gathered.images.insert(value.getObjGen());
            });
        }
    });
}

void read_page(Inspection& in, std::uint64_t number, ObjectId id) {
    QPDFObjectHandle page = in.doc.getObject(id);
    if (!page.isDictionary()) return;
    if (page.hasKey("/PieceInfo")) in.report.private_data = true;
    if (page.hasKey("/Thumb")) ++in.report.thumbnails;
    // Any automatic action on a page is listed, without looking at whether it runs a script. An
    // entry in `javascript` is also enough to raise the "scripts" warning.
    if (page.hasKey("/AA")) {
        in.report.javascript.push_back("Page " + std::to_string(number) + " has automatic actions");
        in.report.script_items.push_back({"pageActions", number, {}, {}, {}});
    }
    step([&] {
        QPDFObjectHandle annotations = resolve_object(in.doc, page.getKey("/Annots"));
        if (!annotations.isArray()) return;
        for (QPDFObjectHandle annotation : annotations.getArrayAsVector()) {
            step([&] {
                annotation = resolve_object(in.doc, annotation);
                if (annotation.isDictionary()) read_annotation(in, number, annotation);
            });
        }
    });
    step([&] { read_resources(in, id); });
    step([&] {
        // Uses the hidden groups worked out before the page loop. A result of 0 means no hidden
        // text, and such a page gets no entry in either list.
        const HiddenTextKinds kinds = page_hidden_text(in.doc, id, in.hidden);
        if (kinds == 0) return;
        in.report.hidden_text_pages.push_back(number);
        // The reference stays valid because nothing else is added to `hidden_text` while the kinds
        // are filled in.
        HiddenTextPage& found = in.report.hidden_text.emplace_back(HiddenTextPage{number, {}});
        for (const auto& [kind, name] :
             {std::pair{HiddenTextKind::Invisible, "invisible"},
              std::pair{HiddenTextKind::HiddenLayer, "hiddenLayer"}, std::pair{HiddenTextKind::Tiny, "tiny"},
              std::pair{HiddenTextKind::OnItsColour, "onItsColour"},
              std::pair{HiddenTextKind::Covered, "covered"}})
            if (has_kind(kinds, kind)) found.kinds.emplace_back(name);
    });
}

// Reads the finished lists, so it must run after everything that fills them. The codes come out in
// the fixed order of the calls below.
void add_warnings(InspectionReport& report) {
    auto warn = [&](bool condition, const char* code) {
        if (condition) report.warnings.emplace_back(code);
    };
    bool hidden_layer = false;
    for (const auto& layer : report.layers) hidden_layer = hidden_layer || layer.second;
    // One revision is the file as first written; from two on, an earlier state may still be inside
    // it.
    warn(report.revisions >= 2, "revisions");
    warn(!report.embedded_files.empty(), "attachments");
    warn(!report.javascript.empty() || report.open_action, "scripts");
    warn(!report.hidden_text_pages.empty(), "hiddenText");
    warn(hidden_layer, "hiddenLayers");
    warn(!report.comments.empty(), "comments");
    warn(report.xmp.has_value() || !report.info.empty(), "metadata");
    warn(report.private_data, "privateData");
}

}  // namespace

InspectionReport build_inspection_report(const Source& source, std::optional<ByteView> file) {
    InspectionReport report;
    report.pdf_version = source.pdf_version;
    report.page_count = source.page_count();
    report.file_size = source.info.file_size;
    report.was_encrypted = source.info.was_encrypted;
    report.revisions = count_revisions(file ? *file : ByteView(*source.bytes));

    Result<std::unique_ptr<QPDF>> opened = source.open_document();
    // A document that does not open still gets a report: the source facts and revision count, with
    // the warnings that follow from them.
    if (!opened) {
        add_warnings(report);
        return report;
    }
    // `opened` owns the document, so it has to stay alive for as long as `in` is used.
    QPDF& doc = **opened;
    Inspection in{doc, source, report, {}, {}};
    // Must come before the layers and the pages, which both read `in.hidden`. If it throws, the
    // set stays empty and the later steps still run.
    step([&] { in.hidden = hidden_layer_groups(doc); });
    step([&] { read_info(in); });
    step([&] {
        QPDFObjectHandle root = doc.getTrailer().getKey("/Root");
        QPDFObjectHandle catalog = resolve_object(doc, root);
        if (!catalog.isDictionary()) return;
        step([&] { read_metadata(in, catalog); });
        step([&] { read_document_actions(in, catalog); });
        step([&] { read_layers(in, catalog); });
        step([&] { read_bookmarks(in, catalog); });
        step([&] { read_fields(in, catalog); });
    });
    std::uint64_t number = 0;
    for (const SourcePage& page : source.pages) {
        // Raised before the step, so a page that fails keeps its number and the pages after it are
        // still numbered correctly.
        ++number;
        step([&] { read_page(in, number, page.object); });
    }
    // The sentence is built from the name first; the item then takes the name by move, leaving the
    // gathered list used up.
    for (std::string& name : in.gathered.field_scripts) {
        report.javascript.push_back("Field " + name + " runs a script");
        report.script_items.push_back({"field", 0, std::move(name), {}, {}});
    }
    for (const auto& [subtype, count] : in.gathered.annotation_counts)
        report.annotations.emplace_back(subtype, count);
    for (const auto& [name, embedded] : in.gathered.fonts) report.fonts.emplace_back(name, embedded);
    report.image_count = in.gathered.images.size();
    add_warnings(report);
    return report;
}

}  // namespace qv
