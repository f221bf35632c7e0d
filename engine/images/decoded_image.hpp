#pragma once
// An image XObject turned into pixels, with what is needed to write it back (ISO 32000 8.9.5).

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "imgcodec/image.hpp"
#include "pdf/color_space.hpp"

namespace qv {

// Samples in the PDF layout: rows from the top, each row starting on a byte, the samples of a pixel
// adjacent, narrower samples packed from the most significant bit, 16-bit samples big-endian. Holds at
// least height full rows.
struct PackedSamples {
    std::uint32_t bits_per_component = 8;  // 1, 2, 4, 8 or 16
    std::uint32_t components = 1;
    Bytes samples;
};

// Packed samples, or 8-bit Gray or Rgb pixels decoded from JPEG data.
using ImagePixels = std::variant<PackedSamples, Image>;

struct DecodedImage {
    ColorSpace color_space;  // gray for image masks and images without one; gray or rgb from JPEG
    ImagePixels pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool image_mask = false;
    // The /Decode array as read: a (min, max) pair per component, or one pair for an image mask and
    // for indexed samples. Empty means the default mapping. For JPEG pixels it has already been
    // applied to the 8-bit values and is empty.
    std::vector<float> decode;
    bool from_jpeg = false;  // the pixels came from DCTDecode data; writing them back writes JPEG

    const PackedSamples* packed() const { return std::get_if<PackedSamples>(&pixels); }
    const Image* eight_bit() const { return std::get_if<Image>(&pixels); }
    // The first pair maps 0 above 1, as /Decode [1 0] does.
    bool decode_inverted() const { return decode.size() >= 2 && decode[0] > decode[1]; }
};

// Bytes of one row of packed samples: ceil(bits × components × width / 8), in 64 bits.
inline std::uint64_t packed_row_bytes(std::uint64_t bits, std::uint64_t components, std::uint64_t width) {
    return (bits * components * width + 7) / 8;
}

}  // namespace qv
