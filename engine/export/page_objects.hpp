#pragma once
// The objects a user placed on a page (text boxes, shapes, ink, images, markup, notes), each drawn
// into a Form XObject of its own in the object's local space: origin at the box's top-left corner,
// y down, the box 0..w × 0..h. The page export paints the form through the object's placement or
// makes it the appearance of a native annotation. Redaction areas are not drawn here.

#include <optional>

#include "base/result.hpp"
#include "export/geometry.hpp"
#include "fonts/registry.hpp"
#include "model/page_object.hpp"

namespace qv {

struct OutputDocument;

struct ObjectAppearance {
    ObjectId form;
    RectCorners bbox;  // in local space: the box and what strokes and text reach beyond it
};

// None for a redaction area. A text whose font cannot be loaded is drawn in the default font.
// Errors: UnknownAsset and Image for an image object, Font when no font can be loaded at all.
Result<std::optional<ObjectAppearance>> draw_page_object(OutputDocument& output, const FontRegistry& fonts,
                                                         const Obj& object);

struct ArrowHead {
    Point shaft_end, tip, left, right;
};

// A head of length and base width max(4 × stroke width, 8) at `tip`, pointing away from `from`;
// the shaft ends inside it so its round cap does not show past the point.
ArrowHead arrow_head(Point from, Point tip, float stroke_width);

}  // namespace qv
