#pragma once
// Resampling 8-bit images with a Lanczos filter of radius 3 (a windowed sinc), each channel alone.

#include <cstdint>

#include "imgcodec/image.hpp"

namespace qv {

// The image at width × height (each at least 1). When shrinking, the filter widens with the scale,
// so every source pixel counts. Alpha, if any, is filtered like the other channels.
Image lanczos_resample(const Image& image, std::uint32_t width, std::uint32_t height);

}  // namespace qv
