#pragma once
// The strong compression of an export: images larger than an A4 page at the chosen resolution are
// downsampled to fit it and stored as JPEG, and large images that are not JPEG yet become JPEG when
// that makes them smaller.

#include <cstddef>
#include <cstdint>

#include <qpdf/QPDF.hh>

namespace qv {

struct Recompression {
    float image_dpi = 150;
    int jpeg_quality = 75;
};

// The pixel box that needs no downsampling: 8.27 × 11.69 inches at dpi, truncated.
struct PixelBox {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
PixelBox a4_pixel_box(float dpi);

// The size an image of width × height takes to fit box, keeping its aspect ratio, each side at least 1.
PixelBox fitted_size(std::uint32_t width, std::uint32_t height, PixelBox box);

// Changes the images that doc's trailer reaches in place, each under its own object number, so every
// reference stays valid. Left alone: images that are soft masks or have a mask, image masks, images that do
// not decode, packed samples other than 8-bit gray or RGB, and images whose new form would not pay. A JPEG
// of four inks (CMYK) that is too large stays a JPEG of inks, downsampled. Images
// are decoded, resampled and encoded on every core, with a bounded number in memory at once; nothing is
// reported and nothing fails; the answer is the count of images replaced.
std::size_t recompress_images(QPDF& doc, const Recompression& settings);

}  // namespace qv
