#pragma once
// An image XObject turned into pixels, with what is needed to write it back (ISO 32000 8.9.5).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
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

// Reads packed samples one after another from a byte offset; bytes past the end of the data read as 0.
class SampleReader {
  public:
    SampleReader(const Bytes& data, std::size_t offset, std::uint32_t bits)
        : data_(data), bit_(offset * 8), bits_(bits) {}

    std::uint32_t next() {
        std::uint32_t value = 0;
        if (bits_ == 16) {
            value = std::uint32_t{byte_at(bit_ / 8)} << 8 | byte_at(bit_ / 8 + 1);
        } else if (bits_ == 8) {
            value = byte_at(bit_ / 8);
        } else {
            const unsigned shift = 8 - bits_ - static_cast<unsigned>(bit_ % 8);
            value = (byte_at(bit_ / 8) >> shift) & ((1u << bits_) - 1);
        }
        bit_ += bits_;
        return value;
    }

  private:
    std::uint8_t byte_at(std::size_t i) const { return i < data_.size() ? data_[i] : 0; }

    const Bytes& data_;
    std::size_t bit_;
    std::uint32_t bits_;
};

// Bytes of one row of packed samples: ceil(bits × components × width / 8), in 64 bits.
inline std::uint64_t packed_row_bytes(std::uint64_t bits, std::uint64_t components, std::uint64_t width) {
    return (bits * components * width + 7) / 8;
}

// A number of a dictionary as a count: negative values and NaN give 0, fractions are cut off, and
// values past the 32-bit range saturate.
inline std::uint32_t saturate_to_u32(float value) {
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

}  // namespace qv
