// What content draws by name or in line: image XObjects and inline images masked under the areas,
// form XObjects walked with the state where they are drawn and rewritten as copies of their own,
// and the replacement texts of marked content, which can repeat the words removed.

#include <algorithm>
#include <set>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "base/utf8.hpp"
#include "pdf/objects.hpp"
#include "pdf/streams.hpp"
#include "redact/image_pixels.hpp"
#include "redact/resources.hpp"
#include "redact/walk.hpp"

namespace qv {
namespace {

RectCorners unit_square(const Matrix& ctm) {
    return transform_rect_bounds(ctm, {0, 0, 1, 1});
}

std::string name_text(const std::string& name) {
    return to_valid_utf8(!name.empty() ? std::string_view(name).substr(1) : std::string_view());
}

// The six keys a rewritten form drops: its old encoding, and what described the old content.
constexpr const char* kStaleFormKeys[] = {"/Filter",   "/DecodeParms", "/PieceInfo",
                                          "/Metadata", "/OPI",         "/LastModified"};

// A form drawn inside forms drawn inside forms may multiply the work; past this many form walks in
// one plan, what is left is not walked.
constexpr int kMaxFormWalks = 20000;

// A rewritten form's resources keep only the XObjects and property lists its content still names,
// so that what it drew before, or what the content it inherited them from names, is not kept with it.
void keep_only_used(QPDF* doc, const QPDFObjectHandle& resources, const std::vector<Operation>& operations) {
    std::set<std::string> used;
    for (const Operation& operation : operations)
        if ((operation.op == Operator::PaintXObject || operation.op == Operator::BeginMarkedProperties ||
             operation.op == Operator::MarkPointProperties) &&
            operation.operands_fit()) {
            QPDFObjectHandle name = operation.operands.back();
            if (operation.op == Operator::PaintXObject) name = operation.operands[0];
            if (name.isName()) used.insert(name.getName());
        }
    for (const char* category : {"/XObject", "/Properties"}) {
        QPDFObjectHandle dict = resource_category(doc, resources, category);
        if (!dict.isDictionary()) continue;
        for (const std::string& key : dict.getKeys())
            if (!used.contains(key)) remove_resource(doc, resources, category, key);
    }
}

}  // namespace

std::string Walk::add_object(const QPDFObjectHandle& object, std::string_view prefix) {
    QPDFObjectHandle added = object.isIndirect() ? object : plan_.document->makeIndirectObject(object);
    std::string name = new_xobject_name(plan_.document, resources_, prefix);
    add_xobject_resource(plan_.document, resources_, name, added);
    return name;
}

void Walk::paint_xobject(const Operation& operation) {
    if (!operation.operands_fit() || plan_.document == nullptr) {
        emit(operation);
        return;
    }
    const std::string name = QPDFObjectHandle(operation.operands[0]).getName();
    QPDFObjectHandle entry = resource_entry(plan_.document, resources_, "/XObject", name);
    QPDFObjectHandle object = resolve_object(*plan_.document, entry);
    if (!object.isStream()) {
        emit(operation);
        return;
    }
    QPDFObjectHandle subtype = object.getDict().getKey("/Subtype");
    if (subtype.isName() && subtype.getName() == "/Image")
        paint_image(operation, name, object);
    else if (subtype.isName() && subtype.getName() == "/Form")
        paint_form(operation, name, object);
    else
        emit(operation);
}

void Walk::paint_image(const Operation& operation, const std::string& name, const QPDFObjectHandle& image) {
    const Matrix& ctm = tracker_.state().ctm;
    const RectCorners bounds = unit_square(ctm);
    if (plan_.purpose == RedactionPurpose::Erase || !overlaps_any(bounds, plan_.areas)) {
        emit(operation);
        return;
    }
    if (collecting()) {
        plan_.image_verdicts.push_back(
            {name_text(name), bounds, check_image_pixels(plan_, image, ctm, resources_)});
        emit(operation);
        return;
    }
    if (adding_refused()) {
        emit(operation);
        return;
    }
    edited();
    std::optional<QPDFObjectHandle> masked = redact_image_pixels(plan_, image, ctm, resources_);
    if (!masked) {
        raise("image over an area that cannot be masked");
        return;
    }
    // A copy for this use: other pages, and other uses on this one, keep drawing the image they drew.
    replaced_names_.insert(name);
    emit(Operation(Operator::PaintXObject, {QPDFObjectHandle::newName(add_object(*masked, "QvRI"))}));
}

void Walk::paint_form(const Operation& operation, const std::string& name, QPDFObjectHandle form) {
    if (depth_ > kMaxRedactedFormDepth || ++plan_.forms_walked > kMaxFormWalks) {
        raise("forms nested too deep");
        emit(operation);
        return;
    }
    QPDF& doc = *plan_.document;
    QPDFObjectHandle dict = form.getDict();
    WalkStart start{tracker_.state(), font_};
    if (std::optional<std::vector<float>> numbers = read_number_array(doc, dict.getKey("/Matrix")))
        start.state.ctm =
            concat_matrix(matrix_from_numbers(std::move(*numbers)).value_or(Matrix{}), start.state.ctm);
    // Every form is walked, whatever its BBox: text outside the box is clipped away for the eye but
    // not for a reader that extracts it.
    // What cannot be read may draw anything under an area.
    Result<Bytes> data = decode_stream_data(form);
    if (!data) {
        raise("form whose content cannot be decoded");
        emit(operation);
        return;
    }
    Result<std::vector<Operation>> operations = parse_content(*data);
    if (!operations) {
        raise("form whose content cannot be read");
        emit(operation);
        return;
    }
    QPDFObjectHandle own = resolve_object(doc, dict.getKey("/Resources"));
    QPDFObjectHandle resources = own.isDictionary() ? own.shallowCopy() : resolve_object(doc, resources_);
    if (!own.isDictionary())
        resources = resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
    const RedactedContent nested = walk_content(plan_, *operations, resources, start, depth_ + 1);
    if (!nested.changed || collecting() || adding_refused()) {
        emit(operation);
        return;
    }
    Result<Bytes> encoded = encode_operations(nested.operations);
    Result<Bytes> compressed = encoded ? flate_compress(*encoded) : encoded;
    if (!compressed) {
        raise("form that cannot be written again");
        emit(operation);
        return;
    }
    keep_only_used(&doc, resources, nested.operations);
    QPDFObjectHandle copy = QPDFObjectHandle::newStream(&doc);
    QPDFObjectHandle copy_dict = dict.shallowCopy();
    for (const char* key : kStaleFormKeys) copy_dict.removeKey(key);
    copy_dict.replaceKey("/Resources", resources);
    copy.replaceDict(copy_dict);
    copy.replaceStreamData(std::string(compressed->begin(), compressed->end()),
                           QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    // A copy for this use, as for images: the form stays as it was wherever else it is drawn.
    replaced_names_.insert(name);
    emit(Operation(Operator::PaintXObject, {QPDFObjectHandle::newName(add_object(copy, "QvRF"))}));
    edited();
}

void Walk::inline_image(const Operation& operation) {
    if (plan_.purpose == RedactionPurpose::Erase) {
        emit(operation);
        return;
    }
    const Matrix& ctm = tracker_.state().ctm;
    const RectCorners bounds = unit_square(ctm);
    if (!overlaps_any(bounds, plan_.areas) || (!collecting() && adding_refused())) {
        emit(operation);
        return;
    }
    Result<QPDFObjectHandle> image = plan_.document != nullptr
                                         ? inline_image_stream(*plan_.document, operation)
                                         : fail(EngineError::pdf("no document"));
    if (collecting()) {
        plan_.image_verdicts.push_back(
            {"inline", bounds,
             image ? check_image_pixels(plan_, *image, ctm, resources_) : ImageCheck::Unchecked});
        emit(operation);
        return;
    }
    edited();
    std::optional<QPDFObjectHandle> masked =
        image ? redact_image_pixels(plan_, *image, ctm, resources_) : std::nullopt;
    if (!masked) {
        raise("inline image over an area that cannot be masked");
        return;
    }
    emit(Operator::Save);
    emit(Operation(Operator::PaintXObject, {QPDFObjectHandle::newName(add_object(*masked, "QvRI"))}));
    emit(Operator::Restore);
}

void Walk::note_marked(const Operation& operation) {
    if (!collecting() || depth_ != 0) return;
    std::vector<int>& open = plan_.open_sections;
    if (operation.op == Operator::EndMarked) {
        if (!open.empty()) open.pop_back();
        return;
    }
    const bool label = operation.op == Operator::BeginMarked && operation.operands_fit() &&
                       QPDFObjectHandle(operation.operands[0]).getName() == kRedactionLabelTag;
    open.push_back(label ? plan_.label_sections++ : -1);
}

namespace {

// Whether a replacement text is too short to hold a word: fewer letters and digits than the scrub
// of the file takes for one, counted as the scrub counts them (compatibility forms expanded, marks
// left out). A soft hyphen, a ligature's letters or one pointed Hebrew letter are such texts.
constexpr int kLeastWordCharacters = 3;

bool holds_no_word(QPDFObjectHandle text) {
    if (text.isNull()) return true;
    if (!text.isString()) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) return false;
    const icu::UnicodeString normal =
        nfkc->normalize(icu::UnicodeString::fromUTF8(object_to_text(text)), status);
    if (U_FAILURE(status)) return false;
    int characters = 0;
    for (int32_t i = 0; i < normal.length(); i = normal.moveIndex32(i, 1)) {
        const UChar32 c = normal.char32At(i);
        const int8_t type = u_charType(c);
        if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK)
            continue;
        if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER ||
            type == U_LETTER_NUMBER || type == U_OTHER_NUMBER)
            ++characters;
    }
    return characters < kLeastWordCharacters;
}

}  // namespace

void Walk::marked_content(const Operation& operation) {
    sections_.emplace_back();
    if (collecting() || !operation.operands_fit()) {
        emit(operation);
        return;
    }
    QPDFObjectHandle tag = operation.operands[0], properties = operation.operands[1];
    if (tag.getName() == "/OC") {
        emit(operation);
        return;
    }
    const bool named = properties.isName();
    QPDFObjectHandle list = properties;
    if (named) {
        list = resource_entry(plan_.document, resources_, "/Properties", properties.getName());
        if (plan_.document != nullptr) list = resolve_object(*plan_.document, list);
    }
    if (!list.isDictionary() || !(list.hasKey("/ActualText") || list.hasKey("/Alt") || list.hasKey("/E"))) {
        emit(operation);
        return;
    }
    // A replacement text may repeat the words under an area, wherever it stands. One too short to
    // hold a word is kept while nothing inside its section is removed, and decided at its end.
    const auto entry = [&](const char* key) {
        QPDFObjectHandle value = list.getKey(key);
        return plan_.document != nullptr ? resolve_object(*plan_.document, value) : value;
    };
    if (holds_no_word(entry("/ActualText")) && holds_no_word(entry("/Alt")) && holds_no_word(entry("/E"))) {
        sections_.back() = {out_.size(), tag, named ? properties.getName() : std::string(), edits_};
        emit(operation);
        return;
    }
    if (named) remove_resource(plan_.document, resources_, "/Properties", properties.getName());
    emit(Operation(Operator::BeginMarked, {tag}));
    edited();
}

void Walk::close_section() {
    const Section section = std::move(sections_.back());
    sections_.pop_back();
    if (!section.kept_at || edits_ == section.edits) return;
    // Something inside the span was removed: its replacement text may have told of it.
    if (!section.properties.empty())
        remove_resource(plan_.document, resources_, "/Properties", section.properties);
    out_[*section.kept_at] = Operation(Operator::BeginMarked, {section.tag});
    edited();
}

}  // namespace qv
