/*
 * Turns a decoded image into an 8-bit gray one of the same size. Pixels already held as an 8-bit
 * image go straight to convert_image; packed samples are read row by row, mapped through /Decode
 * and reduced to luma. An indexed image has its palette turned gray once beforehand, so a pixel
 * then costs one lookup. An empty result means that the colours cannot be converted here.
 */
#include "images/gray.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "imgcodec/transform.hpp"

namespace qv {
namespace {

using Kind = ColorSpace::Kind;

float rgb_luma(float r, float g, float b) {
    return std::clamp(0.299f * r + 0.587f * g + 0.114f * b, 0.0f, 1.0f);
}

// Each ink takes away its light and black scales what is left: full cyan alone gives rgb (0, 1,
// 1), so 0.587 + 0.114 = 0.701.
float cmyk_luma(float c, float m, float y, float k) {
    return rgb_luma((1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k));
}

float luma_of(Kind kind, const float* f) {
    switch (kind) {
    case Kind::gray: return std::clamp(f[0], 0.0f, 1.0f);
    case Kind::rgb: return rgb_luma(f[0], f[1], f[2]);
    case Kind::cmyk: return cmyk_luma(f[0], f[1], f[2], f[3]);
    default: return 0;
    }
}

std::uint8_t to_byte(float t) {
    return static_cast<std::uint8_t>(std::clamp(std::round(t * 255.0f), 0.0f, 255.0f));
}

// The fraction each component's sample stands for after /Decode, one table per component (16-bit
// samples compute it).
struct Fractions {
    std::uint32_t max_value;
    std::vector<float> low, span;

    Fractions(const DecodedImage& image, std::uint32_t components, std::uint32_t bits)
        : max_value((1u << bits) - 1), low(components, 0.0f), span(components, 1.0f) {
        // A missing or short array leaves low at 0 and span at 1, the default mapping. With [1 0],
        // low is 1 and span is -1, so the 8-bit sample 255 becomes 0.
        if (image.decode.size() < 2 * std::size_t{components}) return;
        for (std::uint32_t c = 0; c < components; ++c) {
            low[c] = image.decode[2 * c];
            span[c] = image.decode[2 * c + 1] - image.decode[2 * c];
        }
    }
    float operator()(std::uint32_t component, std::uint32_t value) const {
        return low[component] + span[component] * (static_cast<float>(value) / static_cast<float>(max_value));
    }
};

// The palette as gray, one byte per index up to hival.
std::optional<std::vector<std::uint8_t>> palette_gray(const ColorSpace& space) {
    const ColorSpace& base = *space.base;
    if (base.kind != Kind::gray && base.kind != Kind::rgb && base.kind != Kind::cmyk) return std::nullopt;
    const std::size_t n = base.components();
    // Caps the table at 65536 entries, however large hival is.
    const std::size_t entries = std::min<std::size_t>(space.hival, 65535) + 1;
    std::vector<std::uint8_t> gray(entries);
    for (std::size_t index = 0; index < entries; ++index) {
        std::array<float, 4> f{};
        for (std::size_t c = 0; c < n; ++c) {
            const std::size_t at = index * n + c;
            f[c] = at < space.lookup.size() ? static_cast<float>(space.lookup[at]) / 255.0f : 0.0f;
        }
        gray[index] = to_byte(luma_of(base.kind, f.data()));
    }
    return gray;
}

std::optional<Image> packed_to_gray(const DecodedImage& image, const PackedSamples& packed) {
    const Kind kind = image.color_space.kind;
    if (kind != Kind::gray && kind != Kind::rgb && kind != Kind::cmyk && kind != Kind::indexed)
        return std::nullopt;
    const std::uint32_t n = packed.components, bits = packed.bits_per_component;
    // The pixel loop below keeps its fractions in an array of four, so more components must be
    // turned away here.
    if (n != image.color_space.components() || n > 4) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> palette;
    if (kind == Kind::indexed) {
        palette = palette_gray(image.color_space);
        if (!palette) return std::nullopt;
    }

    Image out{image.width, image.height, PixelFormat::Gray, Bytes(std::size_t{image.width} * image.height)};
    const std::size_t row_bytes = packed_row_bytes(bits, n, image.width);
    const Fractions fraction(image, n, bits);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // A new reader for each row skips the padding bits: 10 one-bit gray pixels take 2 bytes,
        // so row 3 starts at byte 6.
        SampleReader reader(packed.samples, row_bytes * y, bits);
        std::uint8_t* row = &out.pixels[std::size_t{y} * image.width];
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (palette) {
                // Decode maps an indexed sample to an index, not to a fraction (ISO 32000 8.9.5.2).
                const std::uint32_t v = reader.next();
                // Without an array the sample is the index itself, since the default span of 1
                // would squeeze it to 0 or 1. With [15 0] and 4 bits, sample 3 gives 15 - 15 × 3 /
                // 15 = 12.
                const float index =
                    image.decode.size() >= 2 ? std::round(fraction(0, v)) : static_cast<float>(v);
                const auto at = static_cast<std::size_t>(std::clamp(index, 0.0f, float(palette->size() - 1)));
                row[x] = (*palette)[at];
                continue;
            }
            std::array<float, 4> f{};
            for (std::uint32_t c = 0; c < n; ++c) f[c] = fraction(c, reader.next());
            row[x] = to_byte(luma_of(kind, f.data()));
        }
    }
    return out;
}

}  // namespace

std::optional<Image> image_to_gray(const DecodedImage& image) {
    if (const Image* pixels = image.eight_bit()) return convert_image(*pixels, PixelFormat::Gray);
    // A mask's samples say where to paint, not in which colour, so there is no gray to compute.
    if (image.image_mask) return std::nullopt;
    return packed_to_gray(image, std::get<PackedSamples>(image.pixels));
}

}  // namespace qv
