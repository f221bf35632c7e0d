#pragma once
// Text that a page shows and a reader cannot see, found by walking its parsed content with the
// graphics state: text drawn in rendering mode 3 (neither filled nor stroked) or 7 (only added to
// the clip), text of no size (font size or horizontal scale 0), and text inside optional content
// that the document's default configuration hides. Forms drawn by the page are walked too, with
// the state where they are drawn, as deep as kMaxInspectedFormDepth.

#include <qpdf/QPDF.hh>

#include "pdf/layers.hpp"
#include "pdf/objects.hpp"

namespace qv {

inline constexpr int kMaxInspectedFormDepth = 16;

// False when the content cannot be read. Damaged content is read as a viewer would read it.
bool page_has_invisible_text(QPDF& doc, ObjectId page, const HiddenGroups& hidden);

}  // namespace qv
