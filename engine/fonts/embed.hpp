#pragma once
// The fonts an output document drew with, embedded once each as a subset when it is finished: a
// Type0 font with Identity-H codes (the glyph ids), its CID font with the widths of the glyphs used,
// the subset font file, and a ToUnicode map that makes the text extractable.

#include <cstdint>
#include <string>

#include <qpdf/QPDF.hh>

#include "base/result.hpp"
#include "fonts/font_usage.hpp"

namespace qv {

// Takes every usage out of used and stores each font under the reference its content already names.
// A face that cannot be subset fails with a Font error "subset {id}: {reason}"; fonts embedded
// before it stay, the rest are dropped.
Status embed_fonts(QPDF& doc, UsedFonts& used);

// The six capital letters before "+" in the font's name, the same for the same font and glyph count.
std::string subset_tag(std::string_view font_id, std::size_t glyph_count);

// The ToUnicode CMap of the usage's texts.
std::string to_unicode_cmap(const FontUsage& usage);

}  // namespace qv
