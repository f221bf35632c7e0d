#pragma once
// The areas of a page that redaction empties, and the two tests every part of the walk makes of them.

#include <array>
#include <span>

#include "pdf/geometry.hpp"

namespace qv {

// A rectangle of the user space of the page whose content is walked, in points with y upwards;
// x0 <= x1 and y0 <= y1.
using RedactionArea = RectCorners;

// A box overlaps an area when their interiors meet: touching edges do not overlap, and a NaN
// coordinate never does.
inline bool overlaps(const RectCorners& box, const RedactionArea& area) {
    return box.x1 > area.x0 && box.x0 < area.x1 && box.y1 > area.y0 && box.y0 < area.y1;
}

inline bool overlaps_any(const RectCorners& box, std::span<const RedactionArea> areas) {
    for (const RedactionArea& area : areas)
        if (overlaps(box, area)) return true;
    return false;
}

// A glyph's box in text space through its text rendering matrix: a parallelogram, corners in order.
using GlyphShape = std::array<Point, 4>;

inline GlyphShape glyph_shape(const Matrix& trm, const RectCorners& box) {
    return {apply(trm, {box.x0, box.y0}), apply(trm, {box.x1, box.y0}), apply(trm, {box.x1, box.y1}),
            apply(trm, {box.x0, box.y1})};
}

// The area of a convex polygon, and of its part inside an area.
float polygon_area(std::span<const Point> polygon);
float area_inside(std::span<const Point> polygon, const RedactionArea& area);

// A point lies inside an area edges included.
inline bool inside_any(Point p, std::span<const RedactionArea> areas) {
    for (const RedactionArea& area : areas)
        if (p.x >= area.x0 && p.x <= area.x1 && p.y >= area.y0 && p.y <= area.y1) return true;
    return false;
}

}  // namespace qv
