#pragma once
// A decoded image: 8-bit samples, rows top to bottom, no padding between rows.

#include <cstddef>
#include <cstdint>

#include "base/bytes.hpp"

namespace qv {

enum class PixelFormat : std::uint8_t {
    Gray = 1,
    Rgb = 3,
    Rgba = 4,  // alpha not premultiplied
};

inline std::size_t channels(PixelFormat format) {
    return static_cast<std::size_t>(format);
}

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelFormat format = PixelFormat::Rgb;
    Bytes pixels;  // width * height * channels(format) bytes

    bool has_alpha() const { return format == PixelFormat::Rgba; }
    std::size_t row_bytes() const { return std::size_t{width} * channels(format); }
};

// The largest image the codecs agree to decode or make: beyond this a claimed size is refused
// before any pixel memory is taken (a few bytes of header may claim gigabytes).
inline constexpr std::uint32_t kMaxImageSide = 65'535;
inline constexpr std::uint64_t kMaxImagePixels = 200'000'000;

}  // namespace qv
