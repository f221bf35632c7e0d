#pragma once
// The character a glyph name stands for, as a simple font's /Differences names its glyphs.

#include <optional>
#include <string_view>

namespace qv {

// A name of one character is that character; "uni" and four hexadecimal digits name a Unicode scalar
// value; the digits, punctuation and Hebrew letters go by their PostScript names ("space", "alef").
// None for any other name.
std::optional<char32_t> glyph_name_to_char(std::string_view name);

}  // namespace qv
