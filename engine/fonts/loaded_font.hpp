#pragma once
// A parsed face that text can be measured, shaped, drawn and embedded with. Immutable once made and
// shared by handle: the registry's cache, every layout that uses it and every export that embeds it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fonts/font_file.hpp"

namespace qv {

struct FaceHandle;  // the HarfBuzz face and font; see fonts/harfbuzz.hpp

struct LoadedFont {
    std::string id;               // the id it was loaded under, "arial.ttf#0"
    std::string postscript_name;  // ASCII letters, digits and "-" only; "Font" when the face names none
    SharedFontFile data;          // the whole file; a collection's faces share it
    std::uint32_t face_index = 0;
    std::array<float, 4> bbox{};  // head xMin, yMin, xMax, yMax, font units
    float units_per_em = 1000;
    float ascender = 0;   // font units above the baseline
    float descender = 0;  // font units, negative below the baseline
    float cap_height = 0;
    float italic_angle = 0;
    std::uint16_t weight = 400;
    bool is_cff = false;  // CFF outlines rather than TrueType
    bool fixed_pitch = false;
    bool serif = false;
    std::shared_ptr<const FaceHandle> face;  // never null
};

using SharedFont = std::shared_ptr<const LoadedFont>;

// The face at index of the file, or none when it does not parse. A face that parsed here parses
// for every later reader of the same bytes.
SharedFont parse_font_face(std::string id, SharedFontFile data, std::uint32_t face_index);

// The glyph of a character through the face's character map, and a glyph's advance in font units.
std::optional<std::uint32_t> glyph_for_char(const LoadedFont& font, char32_t c);
std::optional<float> glyph_advance(const LoadedFont& font, std::uint32_t glyph);

}  // namespace qv
