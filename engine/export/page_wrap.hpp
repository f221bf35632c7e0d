#pragma once
// Two small operations of the page export: wrapping a page's existing content so that it is placed
// (and isolated) without being touched, and the test that drops the annotations that depend on
// annotations already removed from a page.

#include <optional>

#include "pdf/geometry.hpp"
#include "pdf/objects.hpp"
#include "writer/output_document.hpp"

namespace qv {

// Puts the page's content streams between a new stream holding "q", the matrix as "cm" (unless it is
// exactly the identity) and the clip as "re W n", and a new stream holding the "Q" that return to
// the state before it (see enclose_page_content). The existing streams are not changed, so content
// that other pages share stays shared. A page that cannot be read is left as it is; the two streams
// are then unreferenced and not written.
void write_page_placement_prologue(OutputDocument& output, ObjectId page, const Matrix& matrix,
                                   const std::optional<RectCorners>& clip);

// False when the annotation entry (an element of /Annots as stored) is a pop-up whose /Parent, or a
// reply whose /IRT, is a removed annotation; a dropped reference then joins `removed`, so replies to
// it go on the next pass. The caller filters the page's annotations with it until a pass drops
// nothing. Whatever cannot be read survives.
bool annotation_survives_removal(OutputDocument& output, ObjectIdSet& removed, QPDFObjectHandle entry);

}  // namespace qv
