#pragma once
// The text of a text object and its style, as text boxes, the text preview and the export read them.

#include <optional>
#include <string>

namespace qv {

enum class TextDirection { Auto, Rtl, Ltr };
enum class TextAlign { Auto, Left, Center, Right };

// Keys: fontId and fontSize are required; color "#000000", lineHeight 1.25 (a multiple of the
// font size), direction and align "auto".
struct TextStyle {
    std::string font_id;
    float font_size = 0;
    std::string color = "#000000";
    float line_height = 1.25F;
    TextDirection direction = TextDirection::Auto;
    TextAlign align = TextAlign::Auto;
};

// Keys: text (required), autoWidth false, padding 0, background and borderColor (colour texts or
// null), borderWidth 0, and the TextStyle keys in the same object.
struct TextProps {
    std::string text;
    bool auto_width = false;
    float padding = 0;
    std::optional<std::string> background;
    std::optional<std::string> border_color;
    float border_width = 0;
    TextStyle style;
};

}  // namespace qv
