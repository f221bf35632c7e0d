#pragma once
// Points, rectangles, colours and the affine matrices of PDF user space: the one definition that every
// module above uses. Plain 32-bit float maths that never fails.

#include <optional>
#include <vector>

#include "model/geometry.hpp"  // Point

namespace qv {

// An affine transform in PDF order [a b c d e f] (ISO 32000 8.3.3): (x, y) maps to
// (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static constexpr Matrix identity() { return {}; }
    static constexpr Matrix translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static constexpr Matrix scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }

    // Exact comparison: a NaN anywhere makes a matrix differ from every other, the identity included.
    bool operator==(const Matrix&) const = default;
};

// A rectangle by its corners, the form of PDF rectangle arrays (MediaBox, BBox, Rect).
struct RectCorners {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool operator==(const RectCorners&) const = default;
};

// A colour of three components from 0 to 1.
struct RgbColor {
    float r = 0, g = 0, b = 0;
    bool operator==(const RgbColor&) const = default;
};

// The first six numbers as a matrix; none when there are fewer.
std::optional<Matrix> matrix_from_numbers(std::vector<float> numbers);

// The transform that applies `first`, then `second` (first × second). This is how "cm" meets the CTM:
// CTM' = concat_matrix(operand, CTM).
Matrix concat_matrix(const Matrix& first, const Matrix& second);

// None when the determinant is below 1e-12 in magnitude (or NaN).
std::optional<Matrix> invert_matrix(const Matrix& m);

Point apply(const Matrix& m, Point p);

// The bounds of the four mapped corners. A corner that maps to NaN is skipped; when all do, the result
// is the empty search range (largest float as the minimum, its negative as the maximum).
RectCorners transform_rect_bounds(const Matrix& m, const RectCorners& rect);

}  // namespace qv
