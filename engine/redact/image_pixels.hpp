#pragma once
// The pixels of an image that lie under redaction areas: painted over in a copy of the image, or
// checked in a written file. Both map the areas into the image's pixel grid through the matrix that
// places the image's unit square on the page, and test each pixel by its footprint there, so turned,
// skewed and flipped placements are handled.
//
// What bites:
// - redact_image_pixels never changes the image it is given, which other pages may draw: it answers a
//   new stream of plan.document, and a soft mask it makes opaque under the areas is a new object too.
// - A JPEG of four components (CMYK) is painted in its own samples and written back as such a JPEG,
//   so that its colours elsewhere stay as they were.
// - A colour-key /Mask of packed samples is kept (it holds no shape); a stencil /Mask is copied with
//   its samples under the areas set to paint, since its shape may be what the areas hide.

#include <cstdint>
#include <optional>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "images/decoded_image.hpp"
#include "pdf/geometry.hpp"
#include "redact/area.hpp"
#include "redact/plan.hpp"

namespace qv {

// Pixels [x0, x1) × [y0, y1) of an image's grid, row 0 at the top.
struct PixelRect {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PixelRect&) const = default;
};

// The pixels of a width × height grid that the area can reach: its corners taken through `inverse`
// (page to unit square) onto the grid, clamped to it. None when that leaves no pixel.
std::optional<PixelRect> area_pixel_rect(const Matrix& inverse, const RedactionArea& area,
                                         std::uint32_t width, std::uint32_t height);

// The sample values, one per component, that paint a pixel of this image dark: black, the darkest
// palette entry, full tint, or for a stencil mask the value that leaves the page unpainted. Each /Decode
// inversion is taken into account.
std::vector<std::uint32_t> redaction_fill(const DecodedImage& image);

// A copy of `image` (an image XObject, or an inline image turned into a stream) whose pixels under
// plan.areas are painted with redaction_fill and whose soft mask is opaque there, as a new stream of
// plan.document. None when the image cannot be decoded or the placement cannot be inverted: the
// caller must then turn the page into an image. `resources` serve colour spaces given by name.
std::optional<QPDFObjectHandle> redact_image_pixels(RedactionPlan& plan, QPDFObjectHandle image,
                                                    const Matrix& placement,
                                                    const std::optional<QPDFObjectHandle>& resources);

// Whether a pixel under plan.areas shows anything but the redaction fill: lighter than gray 64 (of
// 255), or for a stencil mask and images without a gray form, a sample off the fill by more than a
// quarter of its range. Changes nothing.
ImageCheck check_image_pixels(const RedactionPlan& plan, QPDFObjectHandle image, const Matrix& placement,
                              const std::optional<QPDFObjectHandle>& resources);

}  // namespace qv
