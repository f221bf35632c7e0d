// Where each format keeps a photo's orientation: EXIF in a JPEG's APP1 segment, a PNG's eXIf chunk
// and a WebP's EXIF chunk, and the Orientation tag of a TIFF's first directory. EXIF is itself a TIFF
// structure, so one reader of the first directory serves all four.
#include <cstring>
#include <string_view>

#include "imgcodec/decode.hpp"
#include "imgcodec/format.hpp"

namespace qv {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;

std::uint64_t read_uint(ByteView bytes, std::size_t at, std::size_t size, bool little) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= std::uint64_t{bytes[at + i]} << (8 * (little ? i : size - 1 - i));
    return value;
}

// The Orientation tag of the first directory of a TIFF structure (a TIFF file, or an EXIF block);
// 1 when the structure has none or is damaged.
int tiff_orientation(ByteView tiff) {
    if (tiff.size() < 8) return 1;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    const auto u = [&](std::size_t at, std::size_t size) { return read_uint(tiff, at, size, little); };
    if (u(2, 2) != 42) return 1;
    // A 2-byte count, then entries of 12 bytes: tag, type, count, and the value in the last four.
    // Offsets stay far below overflow: a directory offset has four bytes, a count two.
    const std::uint64_t directory = u(4, 4);
    if (directory + 2 > tiff.size()) return 1;
    const std::uint64_t entries = u(directory, 2);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t at = directory + 2 + i * 12;
        if (at + 12 > tiff.size()) return 1;
        if (u(at, 2) != kOrientationTag) continue;
        if (u(at + 2, 2) != kShort) return 1;
        const auto value = static_cast<int>(u(at + 8, 2));
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// EXIF as the containers hold it: the TIFF structure, after "Exif\0\0" in JPEG; PNG and WebP store
// the structure alone, though some writers keep the prefix there too.
int exif_orientation(ByteView exif) {
    constexpr std::string_view prefix("Exif\0\0", 6);
    if (exif.size() >= prefix.size() && std::memcmp(exif.data(), prefix.data(), prefix.size()) == 0)
        exif = exif.subspan(prefix.size());
    return tiff_orientation(exif);
}

int jpeg_orientation(ByteView bytes) {
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xDA || marker == 0xD9) break;
        const std::size_t length = read_uint(bytes, at + 2, 2, false);
        if (length < 2 || at + 2 + length > bytes.size()) break;
        const ByteView body = bytes.subspan(at + 4, length - 2);
        if (marker == 0xE1 && body.size() >= 6 && std::memcmp(body.data(), "Exif\0\0", 6) == 0)
            return exif_orientation(body);
        at += 2 + length;
    }
    return 1;
}

// Chunks after the 8-byte signature: a 4-byte big-endian length, the type, the data, a CRC.
int png_orientation(ByteView bytes) {
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::uint64_t length = read_uint(bytes, at, 4, false);
        if (length > bytes.size() - at - 12) break;
        const ByteView type = bytes.subspan(at + 4, 4);
        if (std::memcmp(type.data(), "eXIf", 4) == 0) return exif_orientation(bytes.subspan(at + 8, length));
        if (std::memcmp(type.data(), "IEND", 4) == 0) break;
        at += 12 + length;
    }
    return 1;
}

// RIFF chunks after "RIFF", the size and "WEBP": a FourCC, a 4-byte little-endian size, the data,
// padded to an even size.
int webp_orientation(ByteView bytes) {
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint64_t size = read_uint(bytes, at + 4, 4, true);
        if (size > bytes.size() - at - 8) break;
        if (std::memcmp(bytes.data() + at, "EXIF", 4) == 0)
            return exif_orientation(bytes.subspan(at + 8, size));
        at += 8 + size + (size & 1);
    }
    return 1;
}

}  // namespace

int stored_orientation(ByteView bytes) {
    const std::optional<ImageFormat> format = detect_image_format(bytes);
    if (!format) return 1;
    switch (*format) {
    case ImageFormat::Jpeg: return jpeg_orientation(bytes);
    case ImageFormat::Png: return png_orientation(bytes);
    case ImageFormat::Tiff: return tiff_orientation(bytes);
    case ImageFormat::Webp: return webp_orientation(bytes);
    case ImageFormat::Gif:
    case ImageFormat::Bmp: return 1;
    }
    return 1;
}

}  // namespace qv
