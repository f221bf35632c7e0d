#pragma once
// The arithmetic under every drawing step of an export: affine matrices, rectangles, the fitting of a
// page's content into a new size, and colours. All of it is plain 32-bit float maths and never fails:
// a singular matrix has no inverse, an unreadable colour is black.

#include <optional>
#include <string_view>
#include <vector>

namespace qv {

// An affine transform in PDF order: (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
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

struct Point {
    float x = 0, y = 0;
};

struct RgbColor {
    float r = 0, g = 0, b = 0;
    bool operator==(const RgbColor&) const = default;
};

// The transform that applies `first`, then `second`.
Matrix concat_matrix(const Matrix& first, const Matrix& second);
// None when the determinant is below 1e-12 in magnitude.
std::optional<Matrix> invert_matrix(const Matrix& m);
Point apply(const Matrix& m, Point p);

// The bounds of the four mapped corners. A corner that maps to NaN is skipped; when all do, the result
// is the empty search range (largest float as the minimum, its negative as the maximum).
RectCorners transform_rect_bounds(const Matrix& m, const RectCorners& rect);
// The same over the box x..x+w, y..y+h.
RectCorners transform_box_bounds(const Matrix& m, float x, float y, float w, float h);

// The placement of a page object whose local box is 0..w × 0..h: rotated by `degrees` about the box
// centre, then moved to (x, y).
Matrix object_matrix(float x, float y, float w, float h, float degrees);

// One step of placing a page's content on a new page; each acts after those before it.
struct FitStep {
    enum class Kind {
        Fit,            // scale uniformly into width × height and centre
        ShrinkForBand,  // scale down to free a band of `band` points at the bottom of the y axis
        AddBand,        // grow the page by a band of `band` points along the y axis
    };
    Kind kind = Kind::Fit;
    float width = 0, height = 0;  // Fit
    float band = 0;               // ShrinkForBand, AddBand

    static FitStep fit(float w, float h) { return {Kind::Fit, w, h, 0}; }
    static FitStep shrink_for_band(float band) { return {Kind::ShrinkForBand, 0, 0, band}; }
    static FitStep add_band(float band) { return {Kind::AddBand, 0, 0, band}; }
};

struct FitResult {
    Matrix matrix;
    float width = 0, height = 0;
};

FitResult compose_fit_matrix(float width, float height, const std::vector<FitStep>& steps);

// "#rrggbb" or "#rgb" (the digit doubled); leading number signs and surrounding white space are
// ignored, an unreadable channel reads as 0, so an empty or unreadable text is black.
RgbColor parse_color(std::string_view text);

}  // namespace qv
