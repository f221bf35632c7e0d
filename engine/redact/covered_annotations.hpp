#pragma once
// The annotations over redaction areas, drawn into the page's content before it is walked: the walk
// then removes only what of them lies under the areas, where removing the annotation whole would take
// every other word it shows with it. The annotations themselves are still removed afterwards.
//
// What bites:
// - Only a visible annotation with a normal appearance that is an indirect stream is drawn; the
//   others (pop-ups among them, which show another annotation's text) are left to go whole.
// - The drawing names its forms in `resources`: write that back with the content.

#include <span>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/content.hpp"
#include "redact/area.hpp"

namespace qv {

// Operations that paint the normal appearance of every annotation of the page whose /Rect overlaps an
// area, each inside a save and restore, fitted to its /Rect as a reader places it; the forms are
// entered in the XObject dictionary of `resources` (a copy that the caller owns). Empty when there is
// none to draw.
std::vector<Operation> draw_covered_annotations(QPDF& doc, const QPDFObjectHandle& page,
                                                const QPDFObjectHandle& resources,
                                                std::span<const RedactionArea> areas);

}  // namespace qv
