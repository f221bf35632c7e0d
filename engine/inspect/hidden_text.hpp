#pragma once
// Text that a page shows and a reader cannot see, found by walking its parsed content with the
// graphics state, glyph by glyph:
// - text drawn in rendering mode 3 (neither filled nor stroked) or 7 (only added to the clip), or
//   of no size (font size or horizontal scale 0);
// - text inside optional content that the document's default configuration hides;
// - text too small to read (its letters under kLeastReadableSize points high);
// - text in the colour of what is painted beneath it: white on the page, black on a black box;
// - text that an opaque fill, image or filled box annotation painted later lies over whole (the
//   redaction box drawn over a word, which leaves the word in the file).
// Forms drawn by the page are walked too, with the state where they are drawn, as deep as
// kMaxInspectedFormDepth. What lies beneath a glyph is what the content itself painted there:
// fills of one colour, images (whose colours are not compared), or the white page.

#include <cstdint>

#include <qpdf/QPDF.hh>

#include "pdf/layers.hpp"
#include "pdf/objects.hpp"

namespace qv {

inline constexpr int kMaxInspectedFormDepth = 16;
inline constexpr float kLeastReadableSize = 3.0F;  // points, the height of a letter's cell

// The ways a page hides text, as bits; a page may hide text in several.
enum class HiddenTextKind : std::uint8_t {
    Invisible = 1,    // rendering mode 3 or 7, or no size
    HiddenLayer = 2,  // in optional content hidden by default
    Tiny = 4,         // too small to read
    OnItsColour = 8,  // in the colour of what lies beneath it
    Covered = 16,     // under something painted later
};
using HiddenTextKinds = std::uint8_t;

inline bool has_kind(HiddenTextKinds kinds, HiddenTextKind kind) {
    return (kinds & static_cast<HiddenTextKinds>(kind)) != 0;
}

// 0 when all of the page's text shows, or its content cannot be read. Damaged content is read as a
// viewer would read it.
HiddenTextKinds page_hidden_text(QPDF& doc, ObjectId page, const HiddenGroups& hidden);

inline bool page_has_invisible_text(QPDF& doc, ObjectId page, const HiddenGroups& hidden) {
    return page_hidden_text(doc, page, hidden) != 0;
}

}  // namespace qv
