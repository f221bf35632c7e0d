/*
 * Shapes one run with HarfBuzz and scales the resulting positions from font units to points.
 */
#include "text/shaping.hpp"

#include <limits>

#include "fonts/face_handle.hpp"

namespace qv {

std::vector<ShapedGlyph> shape_run(const LoadedFont& font, std::string_view text, bool rtl, float size) {
    // HarfBuzz takes lengths as int, so a longer text would not survive the casts below; it yields
    // no glyphs, just as an empty one does.
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    HbBuffer buffer(hb_buffer_create());
    hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0,
                       static_cast<int>(text.size()));
    hb_buffer_set_direction(buffer.get(), rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Fills in only the properties still unset, so the direction set above stays.
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(hb_font_of(font), buffer.get(), nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    // At size 12 and 1000 units per em, an advance of 500 becomes 6 points.
    const float scale = size / font.units_per_em;
    std::vector<ShapedGlyph> glyphs;
    glyphs.reserve(count);
    // After shaping, codepoint holds a glyph index and no longer a character.
    for (unsigned i = 0; i < count; ++i)
        glyphs.push_back({infos[i].cluster, static_cast<float>(positions[i].x_advance) * scale,
                          static_cast<float>(positions[i].x_offset) * scale,
                          static_cast<float>(positions[i].y_offset) * scale,
                          static_cast<std::uint16_t>(infos[i].codepoint)});
    return glyphs;
}

bool font_covers(const LoadedFont& font, char32_t c) {
    return glyph_for_char(font, c).has_value();
}

}  // namespace qv
