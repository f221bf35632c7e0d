#pragma once
// Page numbers, header, footer and watermark of a document. Texts are templates: "{page}",
// "{total}", "{date}" and "{name}" in headers, footers and watermarks, "{n}" and "{total}" in the
// page-number format. `pages` is a page-range text such as "1, 4, 12-16"; empty means every page.

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

enum class NumberPosition { TopLeft, TopCenter, TopRight, BottomLeft, BottomCenter, BottomRight };
enum class NumberStyle { Arabic, RomanUpper, RomanLower, Hebrew, LatinUpper, LatinLower };

// Keys: fontId (required), fontSize, color, margin (points from the page edge); read from the same
// object as the decoration that holds it.
struct DecorationStyle {
    std::string font_id;
    float font_size = 10;
    std::string color = "#000000";
    float margin = 24;
};

struct HeaderFooter {
    std::string left;
    std::string center;
    std::string right;
    std::string pages;
    DecorationStyle style;
};

struct PageNumbering {
    std::string format = "{n}";
    std::uint32_t start_page = 1;  // 0 behaves like 1
    std::uint32_t start_number = 1;
    NumberPosition position = NumberPosition::BottomCenter;
    NumberStyle style = NumberStyle::Arabic;
    bool update_page_labels = true;
    DecorationStyle text;
};

struct Watermark {
    std::string text;
    std::string font_id;  // required
    float font_size = 72;
    std::string color = "#c00000";
    float opacity = 0.18F;
    float angle = 45;  // degrees, counter-clockwise on the page
    std::optional<std::string> image_asset_id;
    float image_scale = 0.5F;  // fraction of the page width, clamped to 0.05..1 when drawn
    std::string pages;
};

// Every section is optional; an empty object is no decoration at all.
struct Decorations {
    std::optional<HeaderFooter> header;
    std::optional<HeaderFooter> footer;
    std::optional<Watermark> watermark;
    std::optional<PageNumbering> page_numbers;

    bool empty() const { return !header && !footer && !watermark && !page_numbers; }
};

}  // namespace qv
