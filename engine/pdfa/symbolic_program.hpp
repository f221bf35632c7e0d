#pragma once
// A TrueType program whose one character map reads a simple font's codes directly: code c finds its
// glyph under 0xF000 + c in a (3,0) subtable, as readers look up the codes of a symbolic TrueType
// font. A substitute drawn in an encoding other than WinAnsiEncoding is written this way, since an
// archival file may give a non-symbolic TrueType font no other encoding than that name.

#include <array>
#include <cstdint>
#include <optional>

#include "base/bytes.hpp"

namespace qv {

// The glyph of each code, 0 for a code the font leaves undrawn.
using CodeGlyphs = std::array<std::uint16_t, 256>;

// The font file with its 'cmap' table replaced and the checksums made anew; the other tables are
// copied as they are. None when the bytes are not a single TrueType font (a collection, a CFF font,
// a table that lies outside the file).
std::optional<Bytes> with_code_cmap(ByteView font, const CodeGlyphs& glyphs);

}  // namespace qv
