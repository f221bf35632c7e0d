#pragma once
// The two encodings an unembedded simple font may draw in and still be given an installed face
// (ISO 32000-1, Annex D), and the character each of their glyph names stands for.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

enum class SimpleEncoding { Standard, WinAnsi };

// The glyph name of a code, empty for a code the encoding leaves unnamed. WinAnsiEncoding's codes
// 127, 129, 141, 143, 144 and 157 name "bullet", 160 "space" and 173 "hyphen", as the standard's
// notes have them.
std::string_view encoding_glyph_name(SimpleEncoding encoding, std::uint8_t code);

// The Unicode value of a glyph name of either encoding, one value a name ("mu" is U+00B5); none for
// any other name.
std::optional<char32_t> glyph_unicode(std::string_view name);

}  // namespace qv
