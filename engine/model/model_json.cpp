/*
 * Reads the JSON shapes that one key table cannot describe: objects whose keys belong to two or
 * more C++ records, and objects whose type is chosen by a tag key. A hand-written codec checks
 * that the value is an object, then reads that same value in several passes, each picking out the
 * keys of one record, and joins the results. The first pass that fails ends the read and hands its
 * error up, so the order of the passes decides which of several errors a caller sees. The free
 * functions at the end start a read at the generic reader.
 */
#include "model/model_json.hpp"

namespace qv {
namespace {

// The keys of a record that carries another record's keys in its own object: the outer record's
// own keys are read through a type of their own, the inner record from the same object.
struct TextPropsKeys : TextProps {};
// The separate type is needed because HeaderFooter itself is read by a hand-written codec; reading
// HeaderFooter again from inside it would lead back to the same codec.
struct HeaderFooterKeys : HeaderFooter {};
struct PageNumberingKeys : PageNumbering {};

// Flat staging area for the keys shared by every object kind. Obj keeps the box in a Rect and the
// kind in its body, so the codec of Obj reads the keys here first and then distributes them.
struct ObjCommon {
    std::string id;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    float rotation = 0;
    float opacity = 1;
    bool locked = false;
    std::optional<std::string> group_id;
};

// Needed only while reading: afterwards the alternative held by the PageSource variant tells the
// kind.
enum class PageSourceKind { Pdf, Blank };

}  // namespace

// The style keys are left out because the second pass takes them from the same object. With
// {"text": "Hi", "fontId": "f1", "fontSize": 12} this table takes `text`, and the TextStyle table
// takes the other two.
template <>
struct json::Record<TextPropsKeys> {
    static constexpr std::string_view name = "TextProps";
    static constexpr auto fields = std::tuple(
        json::required("text", &TextProps::text), json::field("autoWidth", &TextProps::auto_width),
        json::field("padding", &TextProps::padding), json::field("background", &TextProps::background),
        json::field("borderColor", &TextProps::border_color),
        json::field("borderWidth", &TextProps::border_width));
};

// fontId is the one required key, so a header, footer or page numbering without it fails in the
// second pass, whatever texts it has.
template <>
struct json::Record<DecorationStyle> {
    static constexpr std::string_view name = "DecorationStyle";
    static constexpr auto fields = std::tuple(json::required("fontId", &DecorationStyle::font_id),
                                              json::field("fontSize", &DecorationStyle::font_size),
                                              json::field("color", &DecorationStyle::color),
                                              json::field("margin", &DecorationStyle::margin));
};

template <>
struct json::Record<HeaderFooterKeys> {
    static constexpr std::string_view name = "HeaderFooter";
    static constexpr auto fields =
        std::tuple(json::field("left", &HeaderFooter::left), json::field("center", &HeaderFooter::center),
                   json::field("right", &HeaderFooter::right), json::field("pages", &HeaderFooter::pages));
};

// The key `style` is the numeral style here. The DecorationStyle lives in the member `text`, which
// has no key of its own.
template <>
struct json::Record<PageNumberingKeys> {
    static constexpr std::string_view name = "PageNumbering";
    static constexpr auto fields = std::tuple(
        json::field("format", &PageNumbering::format), json::field("startPage", &PageNumbering::start_page),
        json::field("startNumber", &PageNumbering::start_number),
        json::field("position", &PageNumbering::position), json::field("style", &PageNumbering::style),
        json::field("updatePageLabels", &PageNumbering::update_page_labels));
};

// These names share one object with `type` and the keys of the kind, so a kind that listed, say,
// `rotation` would receive the object's own value.
template <>
struct json::Record<ObjCommon> {
    static constexpr std::string_view name = "Obj";
    static constexpr auto fields =
        std::tuple(json::required("id", &ObjCommon::id), json::required("x", &ObjCommon::x),
                   json::required("y", &ObjCommon::y), json::required("w", &ObjCommon::w),
                   json::required("h", &ObjCommon::h), json::field("rotation", &ObjCommon::rotation),
                   json::field("opacity", &ObjCommon::opacity), json::field("locked", &ObjCommon::locked),
                   json::field("groupId", &ObjCommon::group_id));
};

template <>
struct json::Enum<PageSourceKind> {
    static constexpr std::array values = {std::pair{PageSourceKind::Pdf, "pdf"},
                                          std::pair{PageSourceKind::Blank, "blank"}};
};

template <>
struct json::Record<PdfPageRef> {
    static constexpr std::string_view name = "PdfPageRef";
    static constexpr auto fields = std::tuple(json::required("sourceId", &PdfPageRef::source_id),
                                              json::required("pageIndex", &PdfPageRef::page_index));
};

template <>
struct json::Record<BlankPage> {
    static constexpr std::string_view name = "BlankPage";
    static constexpr auto fields =
        std::tuple(json::required("width", &BlankPage::width), json::required("height", &BlankPage::height));
};

namespace {

template <typename T>
using Read = json::Read<T>;

// A record of `Keys` (the outer record's own keys) and its `Inner` member, both read from one object.
template <typename Outer, typename Keys, typename Inner>
Read<Outer> read_flattened(const json::Value& value, std::string_view name, Inner Outer::*inner) {
    // The generic reader also takes a record written as an array, as it does for Point. Two
    // records cannot share one array by position, so only an object gets past this check, and the
    // error names the outer record.
    if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct " + std::string(name)));
    auto keys = json::read_json<Keys>(value);
    if (!keys) return std::unexpected(std::move(keys).error());
    auto nested = json::read_json<Inner>(value);
    if (!nested) return std::unexpected(std::move(nested).error());
    // Keeps only the Outer part of Keys. Nothing is lost as long as the Keys types add no members
    // of their own.
    Outer outer = std::move(*keys);
    // Must follow the line above: until now this member holds only its default, since the Keys
    // table does not list it.
    outer.*inner = std::move(*nested);
    return outer;
}

// The tag of an object tagged by one of its keys.
template <typename Tag>
Read<Tag> read_tag(const json::Value& object, const std::string& key) {
    // Callers have already checked that the value is an object.
    const auto found = object.find(key);
    if (found == object.end()) return std::unexpected(json::missing_field(key));
    return json::read_at<Tag>(*found, key);
}

// Kind has to be an alternative of ObjectBody and needs a json::Record of its own.
template <typename Kind>
Read<ObjectBody> read_body(const json::Value& value) {
    auto kind = json::read_json<Kind>(value);
    if (!kind) return std::unexpected(std::move(kind).error());
    return ObjectBody(std::move(*kind));
}

}  // namespace

json::Read<TextProps> json::Codec<TextProps>::read(const Value& value) {
    return read_flattened<TextProps, TextPropsKeys>(value, "TextProps", &TextProps::style);
}

json::Read<HeaderFooter> json::Codec<HeaderFooter>::read(const Value& value) {
    return read_flattened<HeaderFooter, HeaderFooterKeys>(value, "HeaderFooter", &HeaderFooter::style);
}

json::Read<PageNumbering> json::Codec<PageNumbering>::read(const Value& value) {
    return read_flattened<PageNumbering, PageNumberingKeys>(value, "PageNumbering", &PageNumbering::text);
}

// Reads common keys, then the tag, then the body, so an object lacking both `x` and `type` is
// reported for `x`. Example: id "a", x 10, y 20, w 100, h 50 and type "redaction" give rotation 0,
// opacity 1, no group and a RedactionObject with its defaults.
json::Read<Obj> json::Codec<Obj>::read(const Value& value) {
    if (!value.is_object()) return std::unexpected(invalid_type(value, "struct Obj"));
    auto common = read_json<ObjCommon>(value);
    if (!common) return std::unexpected(std::move(common).error());
    auto type = read_tag<ObjectType>(value, "type");
    if (!type) return std::unexpected(std::move(type).error());
    // The return type is spelled out because the branches return different types, an ObjectBody or
    // an unexpected error.
    Read<ObjectBody> body = [&]() -> Read<ObjectBody> {
        switch (*type) {
        case ObjectType::Text: {
            // TextObject wraps a TextProps whose keys lie directly in this object, so the
            // TextProps codec reads them and the result is wrapped by hand.
            auto props = Codec<TextProps>::read(value);
            if (!props) return std::unexpected(std::move(props).error());
            return ObjectBody(TextObject{std::move(*props)});
        }
        case ObjectType::Shape: return read_body<ShapeObject>(value);
        case ObjectType::Ink: return read_body<InkObject>(value);
        case ObjectType::Image: return read_body<ImageObject>(value);
        case ObjectType::Highlight: return read_body<HighlightObject>(value);
        case ObjectType::Redaction: return read_body<RedactionObject>(value);
        case ObjectType::Note: return read_body<NoteObject>(value);
        }
        // Reached only by a type without a case above; a new ObjectType needs both a text in its
        // json::Enum table and a case here.
        return std::unexpected(JsonError("unknown object type"));
    }();
    if (!body) return std::unexpected(std::move(body).error());
    // Positional initialisation: the order must follow the members of Obj. Rotation and opacity
    // are both floats, so swapping them would still compile.
    return Obj{std::move(common->id), Rect{common->x, common->y, common->w, common->h},
               common->rotation,      common->opacity,
               common->locked,        std::move(common->group_id),
               std::move(*body)};
}

json::Read<PageSource> json::Codec<PageSource>::read(const Value& value) {
    if (!value.is_object()) return std::unexpected(invalid_type(value, "internally tagged enum PageSource"));
    auto kind = read_tag<PageSourceKind>(value, "kind");
    if (!kind) return std::unexpected(std::move(kind).error());
    // Whatever is not Pdf is read as a blank page below, so a third kind needs its own branch
    // before that.
    if (*kind == PageSourceKind::Pdf) {
        auto page = read_json<PdfPageRef>(value);
        if (!page) return std::unexpected(std::move(page).error());
        return PageSource(std::move(*page));
    }
    auto blank = read_json<BlankPage>(value);
    if (!blank) return std::unexpected(std::move(blank).error());
    return PageSource(*blank);
}

json::Read<DocumentModel> read_document_model(const json::Value& value) {
    return json::read_json<DocumentModel>(value);
}

json::Read<ExportOptions> read_export_options(const json::Value& value) {
    return json::read_json<ExportOptions>(value);
}

// Uses the same codec as a text object's body, so text properties sent alone and those inside an
// object follow the same rules.
json::Read<TextProps> read_text_props(const json::Value& value) {
    return json::read_json<TextProps>(value);
}

json::Read<Decorations> read_decorations(const json::Value& value) {
    return json::read_json<Decorations>(value);
}

}  // namespace qv
