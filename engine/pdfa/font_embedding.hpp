#pragma once
// PDF/A wants the program of every font a file draws with. Pages taken from other PDFs may use simple
// fonts their source never carried: the standard fonts and their Windows namesakes. Each of those
// that font_substitute.hpp recognises, drawn in StandardEncoding or WinAnsiEncoding, is given the whole
// file of an installed face of its family and style as a TrueType font, with a descriptor, widths and
// an encoding. Every other font is left as it was, for the output check to report.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>

#include "fonts/registry.hpp"
#include "pdf/objects.hpp"

namespace qv {

// A simple font's glyph name for each code, "" for none.
using GlyphNames = std::array<std::string, 256>;

// The glyph names a simple font's codes draw: StandardEncoding or WinAnsiEncoding (no /Encoding:
// StandardEncoding), with the /Differences of an encoding dictionary over it. None for another
// base encoding.
std::optional<GlyphNames> drawn_glyph_names(QPDF& doc, QPDFObjectHandle font);

// The character of a glyph name of the standard encodings, or of one that spells it ("uni20AC").
std::optional<char32_t> named_character(std::string_view glyph);

// Changes the document in place. Font dictionaries held directly as a dictionary's value (a page's
// /Font resources) first become objects of their own, so that every font can be served; a font
// dictionary inside an array (a direct descendant font) stays where it is. Fonts served by one face
// share one descriptor and one font file. May throw from qpdf on a damaged document: callers guard.
void embed_missing_fonts(QPDF& doc, const FontRegistry& fonts);

// Fonts still without their program after embed_missing_fonts, simple ones with their widths and CID
// fonts under an Identity encoding with a ToUnicode map, get a face of their style (Liberation, else
// DejaVu) cut to the glyphs their codes' text needs, with the advances the file gives each code, drawn
// through a map of their codes (a CIDToGIDMap for CID fonts). Fonts with no widths or no text to go
// by are left for the output check to report. May throw from qpdf: callers guard.
void embed_stand_in_fonts(QPDF& doc, const FontRegistry& fonts);

// Embedded symbolic TrueType fonts with an Encoding or more than one character map, which archival
// readers refuse, get a copy of their program with one map of the glyphs their codes draw now, and
// lose the Encoding. May throw from qpdf: callers guard.
void map_embedded_truetype_codes(QPDF& doc);

// The simple fonts (Type1, MMType1, TrueType) among the document's objects whose descriptor holds no
// font program, in object-number order.
std::vector<ObjectId> unembedded_simple_fonts(QPDF& doc);

}  // namespace qv
