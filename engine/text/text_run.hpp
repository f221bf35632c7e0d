#pragma once
// A laid-out text written as PDF text operators into a content stream being built. Each glyph's
// font maps it to its text, and a right-to-left run is written from its right end, so that readers
// extract Hebrew and mixed lines in reading order whether they sort glyphs by position or take them
// as they come; each glyph is recorded for the embedding of its font at the end.

#include <qpdf/QPDF.hh>

#include "base/bytes.hpp"
#include "fonts/font_usage.hpp"
#include "pdf/content_build.hpp"
#include "pdf/geometry.hpp"
#include "text/layout.hpp"

namespace qv {

// Where the operators go: the output's document (for reserving font objects), its used fonts, and
// the content and resources of one stream.
struct TextRunTarget {
    QPDF& document;
    UsedFonts& used_fonts;
    Bytes& content;
    ContentResources& resources;
};

// Where the lines run on the page. Poppler puts glyphs together into words only along a baseline
// turned by a multiple of a quarter turn; on a slanted one it parts each word into pieces, and reads a
// left-to-right line whole only from a span that carries its text.
enum class Baseline { Straight, Slanted };

// Slanted unless the matrix turns its x axis by a multiple of a quarter turn.
Baseline baseline_of(const Matrix& m);

// (x, y) is the top-left corner of the layout box in a content space whose y grows downward; the text
// matrix mirrors the glyphs so they stand upright there. Writes nothing for a layout without glyphs.
void write_text_run(TextRunTarget target, const TextLayout& layout, float x, float y, RgbColor colour,
                    Baseline baseline = Baseline::Straight);

}  // namespace qv
