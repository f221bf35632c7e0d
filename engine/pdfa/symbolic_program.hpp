#pragma once
// A TrueType program whose one character map reads a simple font's codes directly: code c finds its
// glyph under 0xF000 + c in a (3,0) subtable, as readers look up the codes of a symbolic TrueType
// font. A substitute drawn in an encoding other than WinAnsiEncoding is written this way, since an
// archival file may give a non-symbolic TrueType font no other encoding than that name.

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "base/bytes.hpp"

namespace qv {

// The glyph of each code, 0 for a code the font leaves undrawn.
using CodeGlyphs = std::array<std::uint16_t, 256>;

// The font file with its 'cmap' table replaced and the checksums made anew; the other tables are
// copied as they are. None when the bytes are not a single TrueType font (a collection, a CFF font,
// a table that lies outside the file).
std::optional<Bytes> with_code_cmap(ByteView font, const CodeGlyphs& glyphs);

// Advance widths in font units, by glyph id.
using GlyphAdvances = std::map<std::uint16_t, std::uint16_t>;

// The font file with the given glyphs' advances (glyphs beyond the file's count are passed over),
// and with its 'cmap' replaced as above when `glyphs` is given; every other table as it was. An
// archival reader holds a font's widths to its program's, so a stand-in face drawn at the widths a
// file gives gets those widths as its own. None as for with_code_cmap, or when the file has no
// readable 'hhea', 'maxp' and 'hmtx' tables.
std::optional<Bytes> with_advances(ByteView font, const std::optional<CodeGlyphs>& glyphs,
                                   const GlyphAdvances& advances);

}  // namespace qv

namespace qv {

// The character maps of a TrueType file, read for the glyphs its codes draw.
class FontCmaps {
  public:
    // None when the bytes hold no readable 'cmap' table.
    static std::optional<FontCmaps> read(ByteView font);

    std::size_t subtables() const { return subtables_; }
    // The glyphs a symbolic font's codes draw as readers find them: code c, else 0xF000 + c, in the
    // (3,0) subtable, else c in the (1,0) one. None when the file has neither.
    std::optional<CodeGlyphs> symbolic_glyphs() const;
    // The glyph of a character through the (3,1) or (3,10) subtable; 0 when it has none.
    std::uint16_t unicode_glyph(char32_t c) const;

  private:
    ByteView font_;
    std::size_t subtables_ = 0;
    std::optional<std::size_t> symbol_, mac_, unicode_;  // offsets of the subtables in the file
};

}  // namespace qv
