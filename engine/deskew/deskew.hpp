#pragma once
// Straightening a scanned page: the tilt of its text lines found from a reduced gray raster, and the
// page drawn again, turned to level them, as a one-page PDF of one JPEG.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "imgcodec/image.hpp"

namespace qv {

struct DarkPoint {
    float x = 0, y = 0;  // column and row from the top-left pixel
};

// How strongly the points gather in rows when sheared by `degrees`: the sum of the squared counts
// of the rows they fall into (bins of one pixel, shifted down by `offset`; points outside the
// `bins` are ignored). Lines of text give a few full rows at their true angle.
double skew_score(std::span<const DarkPoint> points, std::uint32_t bins, float offset, float degrees);

// The tilt of the text in a gray image, in degrees rounded to hundredths (positive: lines rising to
// the right), or none when there is too little ink, no clear maximum, or the tilt is under 0.1°.
// The image is reduced to at most 1100 pixels a side first.
std::optional<float> find_skew(const Image& gray);

// `rgb` turned by `-degrees` about its centre, the corners it uncovers white.
Image rotate_image(const Image& rgb, float degrees);

struct DeskewedPage {
    Bytes pdf;    // one page of `shown_width` x `shown_height` points
    float angle;  // the tilt removed, in degrees
};

// The page at `page_index` of `pdf` straightened, or none when it needs no straightening. The new
// page keeps the page's size as displayed (`shown_width` x `shown_height` points, its rotation
// applied), whatever the resolution its picture had to be drawn at. InvalidInput when the page
// cannot be drawn (an index past the last page included), Image when the picture cannot be encoded.
Result<std::optional<DeskewedPage>> deskew_page(ByteView pdf, std::size_t page_index, float shown_width,
                                                float shown_height);

}  // namespace qv
