#pragma once
// A laid-out text written as PDF text operators into a content stream being built. Each line is a
// marked span whose ActualText is the line's logical text, so that readers extract Hebrew and mixed
// lines in reading order; each glyph is recorded for the embedding of its font at the end.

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

// (x, y) is the top-left corner of the layout box in a content space whose y grows downward; the text
// matrix mirrors the glyphs so they stand upright there. Writes nothing for a layout without glyphs.
void write_text_run(TextRunTarget target, const TextLayout& layout, float x, float y, RgbColor colour);

}  // namespace qv
