#pragma once
// The outlines of laid-out glyphs as one SVG path, and the preview of a text object built on them:
// the interface fills the path to show exactly the glyphs that an export writes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fonts/registry.hpp"
#include "model/text_props.hpp"
#include "text/layout.hpp"

namespace qv {

// SVG path data in the layout box's space (points, y downward) shifted by (ox, oy): M, L, Q, C and Z
// commands with no separator between them, every number with two decimals ("-0.00" kept).
std::string layout_outlines(const TextLayout& layout, float ox, float oy);

struct TextPreview {
    std::string path;  // inside the padding
    float width = 0;   // the layout's size plus twice the padding
    float height = 0;
    std::uint64_t line_count = 0;
    std::vector<std::string> fallback_fonts;  // ids of the fonts after the text's own
    float first_baseline = 0;
};

// None when no font can be loaded for the text. A box that does not grow with its text wraps at
// its width less twice the padding, and at no less than one point. A negative padding counts as none.
// Only the lines that the tallest page could show are laid out, drawn and counted: a text of half a
// million characters costs what its first page of lines costs.
std::optional<TextPreview> text_preview_layout(const FontRegistry& fonts, const TextProps& props,
                                               float width);

}  // namespace qv
