#pragma once
// What an output document drew with one installed face: the glyphs, their widths and their text.
// The text writer fills it page after page; the embedding turns it into one subset font at the end.
//
// Content names a glyph by its glyph id in the face, as a two-byte code. The subset keeps every
// glyph at its own id, so codes written early stay valid whatever later pages add, and the same
// code selects the same glyph in TrueType and CFF subsets alike.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <qpdf/QPDF.hh>

#include "fonts/loaded_font.hpp"

namespace qv {

struct FontUsage {
    SharedFont font;
    QPDFObjGen font_ref;  // reserved when the first glyph is drawn; the Type0 font lands there
    std::map<std::uint16_t, std::string> to_unicode;  // glyph → the first non-empty text drawn with it
    std::map<std::uint16_t, float> widths;            // glyph → advance in thousandths of an em
};

// By font id. The map type is the output document's.
using UsedFonts = std::map<std::string, std::shared_ptr<FontUsage>>;

// The usage of the font, made with a reserved object in doc on first use.
FontUsage& font_usage(UsedFonts& used, QPDF& doc, const SharedFont& font);

// Records one drawn glyph; its width comes from the face's own metrics.
void record_glyph(FontUsage& usage, std::uint16_t glyph, std::string_view text);

}  // namespace qv
