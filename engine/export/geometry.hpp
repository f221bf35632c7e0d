#pragma once
// The geometry under every drawing step of an export, above the matrices of the PDF layer: page
// objects' placement, the fitting of a page's content into a new size, and colours. Plain 32-bit
// float maths that never fails: an unreadable colour is black.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/document.hpp"
#include "pdf/content_build.hpp"
#include "pdf/geometry.hpp"

namespace qv {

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

// A model rectangle with its negative width or height turned around.
Rect normalized(Rect r);

// Whether a removing crop leaves part of the box outside (a box on the crop's edge is inside; a NaN
// counts as outside). False without a crop or when the crop does not remove.
bool rect_outside(const Rect& box, const std::optional<CropSpec>& crop);
// Whether some rectangle strictly overlaps the box; touching edges do not.
bool overlaps_any(const std::vector<Rect>& rects, const Rect& box);
// The same with the object's own box, normalised.
bool object_overlaps_any(const std::vector<Rect>& rects, const Obj& object);

// Words found in an image of `area` (pixels from its top-left corner, y down) as words in the page's
// top-down model space whose origin lies at (origin_x, origin_top) in PDF space.
std::vector<OcrWord> place_ocr_words(const std::vector<OcrWord>& words, std::uint32_t image_width,
                                     std::uint32_t image_height, const RectCorners& area, float origin_x,
                                     float origin_top);

// "#rrggbb" or "#rgb" (the digit doubled); leading number signs and surrounding white space are
// ignored, an unreadable channel reads as 0, so an empty or unreadable text is black.
RgbColor parse_color(std::string_view text);

}  // namespace qv
