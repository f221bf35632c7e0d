/*
 * Changes the channel layout of decoded pictures and turns them by their EXIF orientation. Both
 * functions leave their input alone and return a new image, or a plain copy when there is nothing
 * to do. They work on tightly packed rows in whole-number arithmetic, and expect the pixel buffer
 * to match the sides and format.
 */
#include "imgcodec/transform.hpp"

#include <algorithm>
#include <utility>

namespace qv {
namespace {

std::uint8_t luma(unsigned r, unsigned g, unsigned b) {
    // The weights add up to 1000 and the 500 rounds to nearest, so white stays exactly 255.
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Alpha composed over white.
std::uint8_t over_white(unsigned value, unsigned alpha) {
    // Alpha 255 keeps the value and alpha 0 gives 255; black at alpha 128 gives (255 * 127 + 127)
    // / 255 = 127.
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace

Image convert_image(const Image& image, PixelFormat format) {
    if (image.format == format) return image;
    Image out{image.width, image.height, format, {}};
    const std::size_t count = std::size_t{image.width} * image.height;
    const std::size_t from = channels(image.format);
    const std::size_t to = channels(format);
    out.pixels.resize(count * to);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &image.pixels[i * from];
        std::uint8_t* q = &out.pixels[i * to];
        // A gray source fills all three colours from its one byte.
        unsigned r = p[0], g = p[0], b = p[0];
        if (from >= 3) g = p[1], b = p[2];
        // Alpha is composed only when the target cannot hold it, and before the luma, so a clear
        // pixel becomes white in gray too.
        if (from == 4 && to != 4) r = over_white(r, p[3]), g = over_white(g, p[3]), b = over_white(b, p[3]);
        if (to == 1) {
            q[0] = from == 1 ? p[0] : luma(r, g, b);
            continue;
        }
        q[0] = static_cast<std::uint8_t>(r);
        q[1] = static_cast<std::uint8_t>(g);
        q[2] = static_cast<std::uint8_t>(b);
        // A source without alpha becomes fully opaque.
        if (to == 4) q[3] = from == 4 ? p[3] : 0xFF;
    }
    return out;
}

Image apply_exif_orientation(const Image& image, int orientation) {
    // 1 means upright, and values outside the tag's range are treated the same way.
    if (orientation < 2 || orientation > 8) return image;
    // Orientations 5 to 8 swap the sides. For each output pixel (x, y) find the stored pixel.
    const bool swap = orientation >= 5;
    const std::uint32_t w = swap ? image.height : image.width;
    const std::uint32_t h = swap ? image.width : image.height;
    // The sides may swap but the pixel count stays, so the buffer has the same size.
    Image out{w, h, image.format, Bytes(image.pixels.size())};
    const std::size_t n = channels(image.format);
    const std::uint32_t sw = image.width, sh = image.height;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t sx = x, sy = y;
            switch (orientation) {
            case 2: sx = sw - 1 - x; break;
            case 3: sx = sw - 1 - x, sy = sh - 1 - y; break;
            case 4: sy = sh - 1 - y; break;
            case 5: sx = y, sy = x; break;
            // A quarter turn clockwise: the top row of the result is the stored left column read
            // from the bottom up. In a 2 x 1 picture, output (0, 1) reads stored (1, 0).
            case 6: sx = y, sy = sh - 1 - x; break;
            case 7: sx = sw - 1 - y, sy = sh - 1 - x; break;
            case 8: sx = sw - 1 - y, sy = x; break;
            default: break;
            }
            // The source index uses the stored width and the target index the new one; the two
            // differ when the sides swap.
            const std::uint8_t* p = &image.pixels[(std::size_t{sy} * sw + sx) * n];
            std::copy_n(p, n, &out.pixels[(std::size_t{y} * w + x) * n]);
        }
    }
    return out;
}

}  // namespace qv
