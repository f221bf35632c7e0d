#pragma once
// Images to 8-bit gray: luma 0.299 R + 0.587 G + 0.114 B, with CMYK taken through (1 − c)(1 − k)
// and the like, and every /Decode mapping applied.

#include <optional>

#include "images/decoded_image.hpp"
#include "imgcodec/image.hpp"

namespace qv {

// A Gray image of the same size; none for image masks and for Lab, Separation, DeviceN and
// unsupported colour spaces, and Indexed over any base but gray, RGB or CMYK. Bytes past the end of
// the samples, and palette entries past the end of the lookup table, read as 0.
std::optional<Image> image_to_gray(const DecodedImage& image);

}  // namespace qv
