#pragma once
// A page object that the user added: text box, shape, ink, image, markup, redaction area or note.
// Boxes are in the page's base space; points inside a box (ink, line ends, markup rectangles) are
// fractions of the box, 0 to 1.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/geometry.hpp"
#include "model/text_props.hpp"

namespace qv {

enum class ShapeKind { Rect, Ellipse, Line, Arrow };
enum class DashStyle { Solid, Dashed, Dotted };
enum class MarkupStyle { Highlight, Underline, Strikeout };

// Reading a text object fails without text, fontId and fontSize.
struct TextObject {
    TextProps props;
};

struct ShapeObject {
    ShapeKind shape = ShapeKind::Rect;  // required
    std::optional<std::string> stroke_color;
    std::optional<std::string> fill_color;  // none: no fill
    float stroke_width = 2;
    float fill_opacity = 1;
    float corner_radius = 0;
    DashStyle dash = DashStyle::Solid;
    std::optional<Point> p1;  // none: the box's top-left corner
    std::optional<Point> p2;  // none: the box's bottom-right corner
    bool arrow_start = false;
};

struct InkObject {
    std::vector<std::vector<Point>> strokes;  // required
    std::string color = "#1a237e";
    float stroke_width = 2;
    bool highlighter = false;
};

struct ImageObject {
    std::string asset_id;  // required; an id of the AssetStore
    bool is_signature = false;
};

struct HighlightObject {
    MarkupStyle style = MarkupStyle::Highlight;
    std::vector<Rect> rects;  // required
    std::string color = "#fdd835";
    std::string text;  // the text that was marked
};

// `text_only` areas are the white covers of edited text: they hide text and nothing else.
struct RedactionObject {
    std::string fill_color = "#000000";
    std::string overlay_text;
    bool text_only = false;
};

struct NoteReply {
    std::string author;  // required
    std::string text;    // required
    std::string date;    // local time, "2024-05-01T10:20:30+03:00"
};

struct NoteObject {
    std::string text;  // required
    std::string color = "#ffd400";
    std::string author;
    std::vector<NoteReply> replies;
};

using ObjectBody = std::variant<TextObject, ShapeObject, InkObject, ImageObject, HighlightObject,
                                RedactionObject, NoteObject>;

// The `type` tags in the order of ObjectBody's alternatives.
enum class ObjectType { Text, Shape, Ink, Image, Highlight, Redaction, Note };

// Keys: id, x, y, w, h and type are required; rotation 0 (degrees, clockwise about the box's
// centre), opacity 1, locked false, groupId null; then the keys of the kind, in the same object.
struct Obj {
    std::string id;
    Rect box;
    float rotation = 0;
    float opacity = 1;
    bool locked = false;
    std::optional<std::string> group_id;
    ObjectBody body;

    ObjectType type() const { return static_cast<ObjectType>(body.index()); }
    template <typename Kind>
    const Kind* as() const {
        return std::get_if<Kind>(&body);
    }
};

}  // namespace qv
