#pragma once
// Points, rectangles and the affine matrices of PDF user space.

#include <optional>
#include <vector>

namespace qv {

// A rectangle by two corners, in points.
struct RectCorners {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool operator==(const RectCorners&) const = default;
};

struct Point {
    float x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// [a b c d e f] as PDF writes it (ISO 32000 8.3.3): a point (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static Matrix translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    bool operator==(const Matrix&) const = default;
};

// The first six numbers as a matrix; none when there are fewer.
std::optional<Matrix> matrix_from_numbers(std::vector<float> numbers);

// M × N: the matrix that applies M first and then N. This is how "cm" meets the CTM:
// CTM' = concat_matrix(operand, CTM).
Matrix concat_matrix(const Matrix& m, const Matrix& n);

Point transform_point(const Matrix& m, Point p);

// The inverse, or none when the matrix is singular (or not finite).
std::optional<Matrix> invert_matrix(const Matrix& m);

// The bounds of the rectangle's four corners mapped through the matrix. A NaN coordinate of a corner
// is left out of the minimum and maximum.
RectCorners transform_rect_bounds(const Matrix& m, const RectCorners& rect);

}  // namespace qv
