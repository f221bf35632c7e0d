/*
 * Maps JSON keys and texts to the model's C++ types through template specializations that the
 * generic reader looks up by type. A Record lists keys with member pointers, an Enum pairs values
 * with texts, and a Codec declares a read function defined in the source file for shapes a table
 * cannot express. In a Record, json::required marks a key that must be present, while json::field
 * leaves the member's default when the key is absent. Reading starts at one of the four functions
 * below and descends by member type, for example from DocumentModel to its pages and from there to
 * their sources and objects. A specialization has to be declared before the first code that would
 * instantiate the template for that type, so code that reads these types includes this header.
 */
#pragma once
// The document model and the export options as the interface sends them, read by the generic record
// reader of "base/json_record.hpp". Keys are camelCase; enumerations are their camelCase names.
//
// What the generic reader cannot do by itself is done by hand here, with the same texts:
// - TextProps carries the TextStyle keys in its own object, and HeaderFooter and PageNumbering the
//   DecorationStyle keys; these three read objects only ("invalid type: {}, expected struct {}").
// - Obj carries its common keys, its `type` and the keys of its kind in one object.
// - PageSource is tagged by `kind`: "pdf" or "blank".

#include "base/json_record.hpp"
#include "model/decorations.hpp"
#include "model/document.hpp"
#include "model/export_options.hpp"
#include "model/geometry.hpp"
#include "model/page_object.hpp"
#include "model/text_props.hpp"

namespace qv {

// The readers of the records that commands take as arguments.
json::Read<DocumentModel> read_document_model(const json::Value& value);
// No top-level key is required, so `{}` yields the defaults declared in ExportOptions.
json::Read<ExportOptions> read_export_options(const json::Value& value);
// Needs text, fontId and fontSize, all in one object.
json::Read<TextProps> read_text_props(const json::Value& value);
// Each section may be absent; one that is present must still carry its own required keys, such as
// fontId.
json::Read<Decorations> read_decorations(const json::Value& value);

// The texts are the interface's spelling and the enumerators the engine's. Renaming an enumerator
// is a local change, while changing a text changes what the interface has to send.
template <>
struct json::Enum<TextDirection> {
    static constexpr std::array values = {std::pair{TextDirection::Auto, "auto"},
                                          std::pair{TextDirection::Rtl, "rtl"},
                                          std::pair{TextDirection::Ltr, "ltr"}};
};

template <>
struct json::Enum<TextAlign> {
    static constexpr std::array values = {
        std::pair{TextAlign::Auto, "auto"}, std::pair{TextAlign::Left, "left"},
        std::pair{TextAlign::Center, "center"}, std::pair{TextAlign::Right, "right"}};
};

template <>
struct json::Enum<ShapeKind> {
    static constexpr std::array values = {
        std::pair{ShapeKind::Rect, "rect"}, std::pair{ShapeKind::Ellipse, "ellipse"},
        std::pair{ShapeKind::Line, "line"}, std::pair{ShapeKind::Arrow, "arrow"}};
};

template <>
struct json::Enum<DashStyle> {
    static constexpr std::array values = {std::pair{DashStyle::Solid, "solid"},
                                          std::pair{DashStyle::Dashed, "dashed"},
                                          std::pair{DashStyle::Dotted, "dotted"}};
};

// Selects how a highlight object marks its boxes. These are values of its `style` key, not object
// types: an underline arrives with type "highlight" and style "underline".
template <>
struct json::Enum<MarkupStyle> {
    static constexpr std::array values = {std::pair{MarkupStyle::Highlight, "highlight"},
                                          std::pair{MarkupStyle::Underline, "underline"},
                                          std::pair{MarkupStyle::Strikeout, "strikeout"}};
};

// The values of the `type` key, which decides which further keys are read from the object. An
// entry added here also needs a case in the switch of the Obj codec.
template <>
struct json::Enum<ObjectType> {
    static constexpr std::array values = {std::pair{ObjectType::Text, "text"},
                                          std::pair{ObjectType::Shape, "shape"},
                                          std::pair{ObjectType::Ink, "ink"},
                                          std::pair{ObjectType::Image, "image"},
                                          std::pair{ObjectType::Highlight, "highlight"},
                                          std::pair{ObjectType::Redaction, "redaction"},
                                          std::pair{ObjectType::Note, "note"}};
};

template <>
struct json::Enum<NumberPosition> {
    static constexpr std::array values = {std::pair{NumberPosition::TopLeft, "topLeft"},
                                          std::pair{NumberPosition::TopCenter, "topCenter"},
                                          std::pair{NumberPosition::TopRight, "topRight"},
                                          std::pair{NumberPosition::BottomLeft, "bottomLeft"},
                                          std::pair{NumberPosition::BottomCenter, "bottomCenter"},
                                          std::pair{NumberPosition::BottomRight, "bottomRight"}};
};

// The value of the `style` key of a page numbering, which sits beside font and colour keys in the
// same object.
template <>
struct json::Enum<NumberStyle> {
    static constexpr std::array values = {
        std::pair{NumberStyle::Arabic, "arabic"},         std::pair{NumberStyle::RomanUpper, "romanUpper"},
        std::pair{NumberStyle::RomanLower, "romanLower"}, std::pair{NumberStyle::Hebrew, "hebrew"},
        std::pair{NumberStyle::LatinUpper, "latinUpper"}, std::pair{NumberStyle::LatinLower, "latinLower"}};
};

// "secure" is also the default of ExportOptions, so "precise" has to be asked for.
template <>
struct json::Enum<RedactionMode> {
    static constexpr std::array values = {std::pair{RedactionMode::Secure, "secure"},
                                          std::pair{RedactionMode::Precise, "precise"}};
};

// All four keys are required: the zeros in the struct do not stand in for a missing side. An
// object's own box does not pass through this table, since its four keys lie directly in the
// object.
template <>
struct json::Record<Rect> {
    static constexpr std::string_view name = "Rect";
    static constexpr auto fields = std::tuple(json::required("x", &Rect::x), json::required("y", &Rect::y),
                                              json::required("w", &Rect::w), json::required("h", &Rect::h));
};

// Written [x, y] by the interface; {"x", "y"} reads too.
template <>
struct json::Record<Point> {
    static constexpr std::string_view name = "Point";
    // The order of the fields matters here, because the array form is matched by position: [3, 7]
    // gives x 3 and y 7.
    static constexpr auto fields = std::tuple(json::required("x", &Point::x), json::required("y", &Point::y));
};

// fontSize is required here, whereas DecorationStyle falls back to 10. These keys are read from
// the object that holds the text properties, so their names must not clash with the keys of
// TextProps.
template <>
struct json::Record<TextStyle> {
    static constexpr std::string_view name = "TextStyle";
    static constexpr auto fields = std::tuple(
        json::required("fontId", &TextStyle::font_id), json::required("fontSize", &TextStyle::font_size),
        json::field("color", &TextStyle::color), json::field("lineHeight", &TextStyle::line_height),
        json::field("direction", &TextStyle::direction), json::field("align", &TextStyle::align));
};

// Declared here so that every includer picks the hand-written reader for TextProps, also where it
// is only a member of another type.
template <>
struct json::Codec<TextProps> {
    static Read<TextProps> read(const Value& value);
};

// Only `shape` is required. The table does not tie keys to a shape: `p1` and `p2` are optional for
// a line as much as for a rectangle, and `cornerRadius` is accepted with any shape.
template <>
struct json::Record<ShapeObject> {
    static constexpr std::string_view name = "ShapeObject";
    static constexpr auto fields = std::tuple(
        json::required("shape", &ShapeObject::shape), json::field("strokeColor", &ShapeObject::stroke_color),
        json::field("fillColor", &ShapeObject::fill_color),
        json::field("strokeWidth", &ShapeObject::stroke_width),
        json::field("fillOpacity", &ShapeObject::fill_opacity),
        json::field("cornerRadius", &ShapeObject::corner_radius), json::field("dash", &ShapeObject::dash),
        json::field("p1", &ShapeObject::p1), json::field("p2", &ShapeObject::p2),
        json::field("arrowStart", &ShapeObject::arrow_start));
};

// The strokes are the only required key; colour, width and the highlighter flag fall back to the
// struct's defaults. `type`, `id` and the box come from the same object but are read by the Obj
// codec.
template <>
struct json::Record<InkObject> {
    static constexpr std::string_view name = "InkObject";
    static constexpr auto fields =
        std::tuple(json::required("strokes", &InkObject::strokes), json::field("color", &InkObject::color),
                   json::field("strokeWidth", &InkObject::stroke_width),
                   json::field("highlighter", &InkObject::highlighter));
};

// Holds the id of an asset, not image data. Where the image goes is told by the common keys of the
// object.
template <>
struct json::Record<ImageObject> {
    static constexpr std::string_view name = "ImageObject";
    static constexpr auto fields = std::tuple(json::required("assetId", &ImageObject::asset_id),
                                              json::field("isSignature", &ImageObject::is_signature));
};

// `rects` is required although the object also has a box of its own in the common keys. The
// entries are records with x, y, w and h, read through the Rect table.
template <>
struct json::Record<HighlightObject> {
    static constexpr std::string_view name = "HighlightObject";
    static constexpr auto fields = std::tuple(
        json::field("style", &HighlightObject::style), json::required("rects", &HighlightObject::rects),
        json::field("color", &HighlightObject::color), json::field("text", &HighlightObject::text));
};

// No key is required, so the common keys and type "redaction" make a complete redaction object.
template <>
struct json::Record<RedactionObject> {
    static constexpr std::string_view name = "RedactionObject";
    static constexpr auto fields = std::tuple(json::field("fillColor", &RedactionObject::fill_color),
                                              json::field("overlayText", &RedactionObject::overlay_text),
                                              json::field("textOnly", &RedactionObject::text_only));
};

// A reply must name its author, while the note it belongs to may leave its author out.
template <>
struct json::Record<NoteReply> {
    static constexpr std::string_view name = "NoteReply";
    static constexpr auto fields =
        std::tuple(json::required("author", &NoteReply::author), json::required("text", &NoteReply::text),
                   json::field("date", &NoteReply::date));
};

// `replies` may be absent. A reply in it that lacks a required key is an error of the reply's own
// table, not of this one.
template <>
struct json::Record<NoteObject> {
    static constexpr std::string_view name = "NoteObject";
    static constexpr auto fields =
        std::tuple(json::required("text", &NoteObject::text), json::field("color", &NoteObject::color),
                   json::field("author", &NoteObject::author), json::field("replies", &NoteObject::replies));
};

// Several records share one object here, so no single table would do. The function reads the
// common keys, then `type`, then the keys of that kind.
template <>
struct json::Codec<Obj> {
    static Read<Obj> read(const Value& value);
};

// PageSource is an alias of std::variant<PdfPageRef, BlankPage>, so this specialization belongs to
// that variant type under whatever name it is used.
template <>
struct json::Codec<PageSource> {
    static Read<PageSource> read(const Value& value);
};

// Both sides are required once a resize is given; leaving the page's size alone is expressed by a
// null or absent `resize` in the page, not by an empty object.
template <>
struct json::Record<PageResize> {
    static constexpr std::string_view name = "PageResize";
    static constexpr auto fields = std::tuple(json::required("width", &PageResize::width),
                                              json::required("height", &PageResize::height));
};

// The rectangle is an object under its own key, unlike the box of a page object. {"rect": {"x": 0,
// "y": 0, "w": 200, "h": 100}} is complete and leaves remove_outside false.
template <>
struct json::Record<CropSpec> {
    static constexpr std::string_view name = "CropSpec";
    static constexpr auto fields = std::tuple(json::required("rect", &CropSpec::rect),
                                              json::field("removeOutside", &CropSpec::remove_outside));
};

// {"text": "Hi", "x": 12} is accepted and gives an unrotated box of zero size at (12, 0), so users
// of the words can meet empty boxes.
template <>
struct json::Record<OcrWord> {
    static constexpr std::string_view name = "OcrWord";
    static constexpr auto fields =
        std::tuple(json::required("text", &OcrWord::text), json::required("x", &OcrWord::x),
                   json::field("y", &OcrWord::y), json::field("w", &OcrWord::w),
                   json::field("h", &OcrWord::h), json::field("rotation", &OcrWord::rotation));
};

// The members are optionals, which keeps an absent key apart from a text that was given.
template <>
struct json::Record<MetadataEdit> {
    static constexpr std::string_view name = "MetadataEdit";
    static constexpr auto fields = std::tuple(
        json::field("title", &MetadataEdit::title), json::field("author", &MetadataEdit::author),
        json::field("subject", &MetadataEdit::subject), json::field("keywords", &MetadataEdit::keywords));
};

// Serves header and footer alike. Its own keys are all optional, but fontId from the style keys is
// not.
template <>
struct json::Codec<HeaderFooter> {
    static Read<HeaderFooter> read(const Value& value);
};

// The style keys end up in the member `text`, since `style` is the numeral style.
template <>
struct json::Codec<PageNumbering> {
    static Read<PageNumbering> read(const Value& value);
};

// fontId is required even for a watermark that uses only an image. `imageScale` is stored as sent,
// so 2 is still 2 after reading; the clamping belongs to drawing.
template <>
struct json::Record<Watermark> {
    static constexpr std::string_view name = "Watermark";
    static constexpr auto fields = std::tuple(
        json::field("text", &Watermark::text), json::required("fontId", &Watermark::font_id),
        json::field("fontSize", &Watermark::font_size), json::field("color", &Watermark::color),
        json::field("opacity", &Watermark::opacity), json::field("angle", &Watermark::angle),
        json::field("imageAssetId", &Watermark::image_asset_id),
        json::field("imageScale", &Watermark::image_scale), json::field("pages", &Watermark::pages));
};

// A section counts as present as soon as its key holds an object: {"footer": {"fontId": "f1"}}
// gives a footer with three empty texts, and Decorations::empty() is then false.
template <>
struct json::Record<Decorations> {
    static constexpr std::string_view name = "Decorations";
    static constexpr auto fields =
        std::tuple(json::field("header", &Decorations::header), json::field("footer", &Decorations::footer),
                   json::field("watermark", &Decorations::watermark),
                   json::field("pageNumbers", &Decorations::page_numbers));
};

// `source` goes through the PageSource codec and the entries of `objects` through the Obj codec.
// The table maps keys only; the rule that rotation is a multiple of 90 is not part of it.
template <>
struct json::Record<PageModel> {
    static constexpr std::string_view name = "PageModel";
    static constexpr auto fields =
        std::tuple(json::required("id", &PageModel::id), json::required("source", &PageModel::source),
                   json::field("rotation", &PageModel::rotation), json::field("objects", &PageModel::objects),
                   json::field("resize", &PageModel::resize), json::field("crop", &PageModel::crop),
                   json::field("ocr", &PageModel::ocr));
};

// `pages` must be present, whereas a missing `decorations` leaves one whose empty() is true. The
// page limit max_document_pages is not applied by this table.
template <>
struct json::Record<DocumentModel> {
    static constexpr std::string_view name = "DocumentModel";
    static constexpr auto fields =
        std::tuple(json::required("id", &DocumentModel::id), json::required("name", &DocumentModel::name),
                   json::required("pages", &DocumentModel::pages),
                   json::field("decorations", &DocumentModel::decorations),
                   json::field("metadata", &DocumentModel::metadata));
};

// Absent keys stay false, so each kind of removal has to be asked for by name: {"links": true}
// removes links and nothing else.
template <>
struct json::Record<SanitizeOptions> {
    static constexpr std::string_view name = "SanitizeOptions";
    static constexpr auto fields = std::tuple(json::field("metadata", &SanitizeOptions::metadata),
                                              json::field("javascript", &SanitizeOptions::javascript),
                                              json::field("embeddedFiles", &SanitizeOptions::embedded_files),
                                              json::field("comments", &SanitizeOptions::comments),
                                              json::field("forms", &SanitizeOptions::forms),
                                              json::field("links", &SanitizeOptions::links));
};

// `pages` is an optional, so leaving it out (every page in order) differs from sending a list. For
// a three-page document, [2, 0, 0] means the last page followed by the first one twice. The table
// does not compare the indices with the document, which is a separate argument.
template <>
struct json::Record<ExportOptions> {
    static constexpr std::string_view name = "ExportOptions";
    static constexpr auto fields = std::tuple(
        json::field("flatten", &ExportOptions::flatten),
        json::field("flattenExistingAnnotations", &ExportOptions::flatten_existing_annotations),
        json::field("flattenForms", &ExportOptions::flatten_forms),
        json::field("grayscale", &ExportOptions::grayscale),
        json::field("sanitize", &ExportOptions::sanitize),
        json::field("compression", &ExportOptions::compression), json::field("pages", &ExportOptions::pages),
        json::field("keepBookmarks", &ExportOptions::keep_bookmarks),
        json::field("metadata", &ExportOptions::metadata), json::field("pdfa", &ExportOptions::pdfa),
        json::field("redactionMode", &ExportOptions::redaction_mode));
};

}  // namespace qv
