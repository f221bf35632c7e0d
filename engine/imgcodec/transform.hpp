#pragma once
// Pixel operations on decoded images.

#include <cstdint>

#include "base/result.hpp"
#include "imgcodec/image.hpp"

namespace qv {

// The image scaled to width x height (each at least 1) with a Mitchell filter; alpha is weighted.
Result<Image> resize_image(const Image& image, std::uint32_t width, std::uint32_t height);

// The image in another pixel format: gray by Rec. 601 luma, alpha dropped by composing over white.
Image convert_image(const Image& image, PixelFormat format);

// The image turned as an EXIF orientation value (1 to 8) asks; other values change nothing.
Image apply_exif_orientation(const Image& image, int orientation);

}  // namespace qv
