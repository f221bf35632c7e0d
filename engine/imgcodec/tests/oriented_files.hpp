/*
 * Writes complete image files for tests by combining encoded or raw pixels with hand-laid
 * metadata. The pixels go in just as given and only the tag says how to turn them, so a test can
 * compare both the stored and the upright result. JPEG, PNG and WebP share one EXIF block and
 * differ in the container put around it, while TIFF carries the orientation in its own directory.
 * The sizes and offsets are computed from the parts, so a change to one part must keep the others
 * in step.
 */
#pragma once
// Small image files whose camera data asks for an orientation, made here from stored pixels: a JPEG
// with an EXIF segment, a PNG with an eXIf chunk, a lossless WebP with an EXIF chunk and an
// uncompressed TIFF with its Orientation tag.

#include <webp/encode.h>

#include <cstdint>
#include <string_view>

#include "base/bytes.hpp"
#include "imgcodec/encode.hpp"
#include "imgcodec/format.hpp"
#include "imgcodec/image.hpp"

namespace qv::test {

// EXIF's TIFF structure, big-endian, with one entry: the orientation.
inline Bytes exif_block(int orientation) {
    // The directory starts at 8 and has one entry: tag 0x0112, type 3 (16-bit), count 1. The value
    // fills the first two bytes of its four-byte field, then a zero offset says that no directory
    // follows. Values outside 1 to 8 are written as given, which lets a test store a bad one.
    return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, std::uint8_t(orientation),
            0,   0,   0, 0,  0, 0};
}

// Writes the low size bytes, lowest first, and drops the rest: 300 in two bytes is 0x2C, 0x01. A
// size above 4 would shift by more than the value's width.
inline void put_le(Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// The same with the highest byte first: 34 in two bytes is 0, 34.
inline void put_be(Bytes& out, std::uint32_t value, int size) {
    for (int i = size - 1; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// The CRC that PNG puts after each chunk, worked out bit by bit with no table.
inline std::uint32_t crc32(ByteView bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        // 0U - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only for a set bit.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1)));
    }
    return ~crc;
}

inline Bytes jpeg_with_exif(const Image& stored, int orientation) {
    Bytes jpeg = encode_jpeg(stored, 95).value();
    Bytes segment{0xFF, 0xE1};
    const Bytes exif = exif_block(orientation);
    // The length counts its own two bytes and the six of the name but not the marker: 2 + 6 + 26
    // is 34.
    put_be(segment, std::uint32_t(2 + 6 + exif.size()), 2);
    segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
    segment.insert(segment.end(), exif.begin(), exif.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// The eXIf chunk goes right after IHDR (8 bytes of signature, 25 of IHDR).
inline Bytes png_with_exif(const Image& stored, int orientation) {
    Bytes png = encode_png(stored).value();
    const Bytes exif = exif_block(orientation);
    Bytes chunk;
    put_be(chunk, std::uint32_t(exif.size()), 4);
    chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
    chunk.insert(chunk.end(), exif.begin(), exif.end());
    // The CRC covers the chunk's type and data but not its length, hence the four bytes skipped.
    put_be(chunk, crc32(ByteView(chunk).subspan(4)), 4);
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

// The extended layout: VP8X (with its EXIF flag), the lossless image chunk, then EXIF. RGB only.
inline Bytes webp_with_exif(const Image& stored, int orientation) {
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGB(stored.pixels.data(), int(stored.width),
                                                   int(stored.height), int(stored.row_bytes()), &encoded);
    // The encoder's buffer belongs to libwebp, so it is copied before WebPFree releases it.
    const Bytes simple(encoded, encoded + size);
    WebPFree(encoded);
    // The extended header holds 10 bytes: the flags, of which 0x08 announces EXIF, three reserved
    // bytes, and the two sides in three bytes each.
    Bytes body{'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0x08, 0, 0, 0};
    // The sides are stored minus one, so a width of 5 is written as 4.
    put_le(body, stored.width - 1, 3);
    put_le(body, stored.height - 1, 3);
    // Leaves out the simple file's own 12-byte RIFF header and keeps its image chunk.
    body.insert(body.end(), simple.begin() + 12, simple.end());
    const Bytes exif = exif_block(orientation);
    body.insert(body.end(), {'E', 'X', 'I', 'F'});
    // RIFF chunks are padded to an even length; the block's 26 bytes need none.
    put_le(body, std::uint32_t(exif.size()), 4);
    body.insert(body.end(), exif.begin(), exif.end());
    Bytes riff{'R', 'I', 'F', 'F'};
    put_le(riff, std::uint32_t(body.size()), 4);
    riff.insert(riff.end(), body.begin(), body.end());
    return riff;
}

// Little-endian, one strip of 8-bit samples, gray or RGB.
inline Bytes tiff_with_orientation(const Image& stored, int orientation) {
    const std::uint32_t samples = stored.format == PixelFormat::Gray ? 1 : 3;
    // The 8-byte header, the entry count, ten entries of 12 bytes and the next-directory offset
    // put the bit depths at 134 and the pixels at 140. The count must match the entry calls below,
    // which go in rising tag order as TIFF asks.
    constexpr std::uint32_t entries = 10, bits_at = 8 + 2 + entries * 12 + 4, pixels_at = bits_at + 6;
    Bytes out{'I', 'I', 42, 0};
    put_le(out, 8, 4);
    put_le(out, entries, 2);
    const auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value) {
        put_le(out, tag, 2);
        put_le(out, type, 2);
        put_le(out, count, 4);
        // A single 16-bit value sits in the first half of the four-byte field and zeros fill the
        // rest. Three of them do not fit, so the field then holds their offset.
        put_le(out, value, type == 3 && count == 1 ? 2 : 4);
        if (type == 3 && count == 1) put_le(out, 0, 2);
    };
    constexpr std::uint32_t kShort = 3, kLong = 4;
    entry(256, kLong, 1, stored.width);
    entry(257, kLong, 1, stored.height);
    if (samples == 1)
        entry(258, kShort, 1, 8);
    else
        entry(258, kShort, 3, bits_at);
    entry(259, kShort, 1, 1);
    entry(262, kShort, 1, samples == 1 ? 1 : 2);
    entry(273, kLong, 1, pixels_at);
    entry(274, kShort, 1, std::uint32_t(orientation));
    entry(277, kShort, 1, samples);
    entry(278, kLong, 1, stored.height);
    entry(279, kLong, 1, std::uint32_t(stored.pixels.size()));
    put_le(out, 0, 4);
    // Written for gray too, though its entry holds the depth itself, so that the pixels start at
    // 140 in both cases.
    for (int i = 0; i < 3; ++i) put_le(out, 8, 2);
    out.insert(out.end(), stored.pixels.begin(), stored.pixels.end());
    return out;
}

inline Bytes file_with_orientation(ImageFormat format, const Image& stored, int orientation) {
    switch (format) {
    case ImageFormat::Png: return png_with_exif(stored, orientation);
    case ImageFormat::Webp: return webp_with_exif(stored, orientation);
    case ImageFormat::Tiff: return tiff_with_orientation(stored, orientation);
    // Formats without a builder of their own also end up here and get a JPEG.
    default: return jpeg_with_exif(stored, orientation);
    }
}

}  // namespace qv::test
