/*
 * Computes with PDF affine matrices, treating a point as a row vector multiplied from the left.
 * Failure is reported only where no matrix can be formed, as an empty optional; the other
 * functions return whatever float arithmetic yields.
 */
#include "pdf/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

std::optional<Matrix> matrix_from_numbers(std::vector<float> numbers) {
    if (numbers.size() < 6) return std::nullopt;
    return Matrix{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
}

// Order matters: a translation by (5, 0) followed by a scale of 2 gives e = 5 · 2 = 10, while the
// reverse order gives e = 5.
Matrix concat_matrix(const Matrix& first, const Matrix& second) {
    const Matrix& m = first;
    const Matrix& n = second;
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

std::optional<Matrix> invert_matrix(const Matrix& m) {
    const float det = m.a * m.d - m.b * m.c;
    // The negated >= also catches a NaN determinant, which a plain < would let through.
    if (!(std::fabs(det) >= 1e-12f)) return std::nullopt;
    return Matrix{m.d / det,
                  -m.b / det,
                  -m.c / det,
                  m.a / det,
                  (m.c * m.f - m.d * m.e) / det,
                  (m.b * m.e - m.a * m.f) / det};
}

Point apply(const Matrix& m, Point p) {
    return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

RectCorners transform_rect_bounds(const Matrix& m, const RectCorners& rect) {
    constexpr float big = std::numeric_limits<float>::max();
    RectCorners out{big, big, -big, -big};
    for (const Point corner : {Point{rect.x0, rect.y0}, Point{rect.x1, rect.y0}, Point{rect.x0, rect.y1},
                               Point{rect.x1, rect.y1}}) {
        const Point p = apply(m, corner);
        // The whole corner goes, so a corner with one NaN coordinate does not contribute its other
        // one.
        if (std::isnan(p.x) || std::isnan(p.y)) continue;
        out.x0 = std::min(out.x0, p.x);
        out.y0 = std::min(out.y0, p.y);
        out.x1 = std::max(out.x1, p.x);
        out.y1 = std::max(out.y1, p.y);
    }
    return out;
}

}  // namespace qv
