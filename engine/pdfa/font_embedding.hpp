#pragma once
// PDF/A wants the program of every font a file draws with. Pages taken from other PDFs may use simple
// fonts their source never carried: the standard fonts and their Windows namesakes. Each of those
// that font_substitute.hpp recognises, drawn in StandardEncoding or WinAnsiEncoding, is given the whole
// file of an installed face of its family and style as a TrueType font, with a descriptor, widths and
// an encoding. Every other font is left as it was, for the output check to report.

#include <qpdf/QPDF.hh>

#include "fonts/registry.hpp"
#include "pdf/objects.hpp"

namespace qv {

// Changes the document in place. Font dictionaries held directly as a dictionary's value (a page's
// /Font resources) first become objects of their own, so that every font can be served; a font
// dictionary inside an array (a direct descendant font) stays where it is. Fonts served by one face
// share one descriptor and one font file. May throw from qpdf on a damaged document: callers guard.
void embed_missing_fonts(QPDF& doc, const FontRegistry& fonts);

// Embedded symbolic TrueType fonts with an Encoding or more than one character map, which archival
// readers refuse, get a copy of their program with one map of the glyphs their codes draw now, and
// lose the Encoding. May throw from qpdf: callers guard.
void map_embedded_truetype_codes(QPDF& doc);

// The simple fonts (Type1, MMType1, TrueType) among the document's objects whose descriptor holds no
// font program, in object-number order.
std::vector<ObjectId> unembedded_simple_fonts(QPDF& doc);

}  // namespace qv
