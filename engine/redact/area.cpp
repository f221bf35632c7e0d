/*
 * Measures a polygon by the shoelace sum, and its part inside a rectangle by clipping it to one
 * side after another and measuring what is left.
 */
#include "redact/area.hpp"

#include <cmath>
#include <vector>

namespace qv {

float polygon_area(std::span<const Point> polygon) {
    float twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        // The modulo joins the last corner to the first; an empty polygon never gets here and
        // measures 0.
        const Point p = polygon[i], q = polygon[(i + 1) % polygon.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    // The sum's sign follows the winding, so either corner order gives the same area.
    return std::abs(twice) / 2;
}

// The polygon cut by each of the area's four sides in turn.
float area_inside(std::span<const Point> polygon, const RedactionArea& a) {
    std::vector<Point> kept(polygon.begin(), polygon.end());
    const auto cut = [&kept](auto keeps, auto crossing) {
        std::vector<Point> out;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const Point p = kept[i], q = kept[(i + 1) % kept.size()];
            if (keeps(q)) {
                if (!keeps(p)) out.push_back(crossing(p, q));
                out.push_back(q);
            } else if (keeps(p)) {
                // Leaving: cut at x <= 1, the edge (0,0) to (2,0) adds just (1,0).
                out.push_back(crossing(p, q));
            }
        }
        kept = std::move(out);
    };
    const auto at_x = [](float x) {
        // Runs only when one end is kept and the other not, so q.x - p.x is not zero.
        return [x](Point p, Point q) { return Point{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)}; };
    };
    const auto at_y = [](float y) {
        return [y](Point p, Point q) { return Point{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y}; };
    };
    cut([&](Point p) { return p.x >= a.x0; }, at_x(a.x0));
    cut([&](Point p) { return p.x <= a.x1; }, at_x(a.x1));
    cut([&](Point p) { return p.y >= a.y0; }, at_y(a.y0));
    cut([&](Point p) { return p.y <= a.y1; }, at_y(a.y1));
    return polygon_area(kept);
}

}  // namespace qv
