#pragma once
// One run of text of one font and one direction through the OpenType shaper.

#include <cstdint>
#include <string_view>
#include <vector>

#include "fonts/loaded_font.hpp"

namespace qv {

struct ShapedGlyph {
    std::size_t cluster = 0;  // byte offset in the run of the cluster's first character
    float advance = 0;        // points
    float dx = 0;
    float dy = 0;  // positive upward
    std::uint16_t glyph_id = 0;
};

// The glyphs in the shaper's output order, which for a right-to-left run is display order. Script
// and language are the shaper's guess; no feature is added or removed.
std::vector<ShapedGlyph> shape_run(const LoadedFont& font, std::string_view text, bool rtl, float size);

// The face has a glyph for the character in one of its Unicode character maps.
bool font_covers(const LoadedFont& font, char32_t c);

}  // namespace qv
