#pragma once
// What archival readers would still refuse in the text of a converted file, found as they find it:
// each page's content (its forms and its annotations' appearances too) read for the fonts and the
// codes it shows, and each font's embedded program opened with FreeType for the glyphs and advances
// of those codes. Fonts without a program are not looked at here; the output check names those.

#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

namespace qv {

// One code a kind, sorted: "pdfa.fontProgram:NAME" (a program no reader opens),
// "pdfa.fontWidths:NAME" (a shown code whose width is not its glyph's advance by more than a
// thousandth of an em), "pdfa.fontGlyph:NAME" (a shown code the program or the Type 3 font has no
// glyph for), "pdfa.textWithoutFont" (text shown before any font is chosen), "pdfa.formRecursion"
// (a form that draws itself) and "pdfa.contentOperator" (an operator that is none, or one with the
// wrong operands). May throw from qpdf on a damaged document: callers guard.
std::vector<std::string> archive_font_faults(QPDF& doc);

}  // namespace qv
