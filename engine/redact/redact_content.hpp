#pragma once
// Content redaction: a content stream's operations replayed with their graphics and text state, and
// everything they draw inside the plan's areas removed (text glyph by glyph, paths, images masked,
// forms rewritten as copies) without turning the page into a picture.
//
// What bites:
// - The walk never fails. What it cannot read it treats as missing; what it cannot remove safely
//   raises plan.needs_raster, and the caller must then drop the operations and rasterise the page.
// - `resources` is changed (XObject and Properties entries, set directly): write it back with the
//   new content. Pass a copy of a page's resources, never a dictionary that other pages share.

#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/content.hpp"
#include "pdf/geometry.hpp"
#include "redact/plan.hpp"

namespace qv {

struct RedactedContent {
    std::vector<Operation> operations;
    bool changed = false;  // an operation was dropped, rewritten or added
};

// Forms are entered from content walked at this depth or less; deeper ones raise needs_raster.
inline constexpr int kMaxRedactedFormDepth = 16;

// base is the CTM at the start (the identity for a page); depth 0 for a page's own content.
RedactedContent redact_content(RedactionPlan& plan, const std::vector<Operation>& operations,
                               const QPDFObjectHandle& resources, const Matrix& base = {}, int depth = 0);

}  // namespace qv
