/*
 * Matches the leading bytes of a file against the signatures of six image formats, and gives each
 * format a name for display.
 */
#include "imgcodec/format.hpp"

#include <algorithm>
#include <array>

namespace qv {
namespace {

// The length is compared first, so std::equal does not read beyond a short input.
bool starts_with(ByteView bytes, std::initializer_list<std::uint8_t> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

std::optional<ImageFormat> detect_image_format(ByteView bytes) {
    if (starts_with(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::Png;
    if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
    // The number 42 in either byte order: II files are little-endian, MM files big-endian.
    if (starts_with(bytes, {'I', 'I', 42, 0}) || starts_with(bytes, {'M', 'M', 0, 42}))
        return ImageFormat::Tiff;
    if (starts_with(bytes, {'G', 'I', 'F', '8'})) return ImageFormat::Gif;
    // Two letters alone would match much ordinary text, so a minimum length is asked for as well.
    if (starts_with(bytes, {'B', 'M'}) && bytes.size() >= 26) return ImageFormat::Bmp;
    // RIFF is a container for other kinds of data too, so the type at bytes 8 to 11 must also
    // match. The length test has to come before those iterators are formed.
    if (bytes.size() >= 12 && starts_with(bytes, {'R', 'I', 'F', 'F'}) &&
        std::equal(bytes.begin() + 8, bytes.begin() + 12,
                   std::array<std::uint8_t, 4>{'W', 'E', 'B', 'P'}.begin()))
        return ImageFormat::Webp;
    return std::nullopt;
}

std::string_view image_format_name(ImageFormat format) {
    switch (format) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Tiff: return "TIFF";
    case ImageFormat::Gif: return "GIF";
    case ImageFormat::Bmp: return "BMP";
    case ImageFormat::Webp: return "WebP";
    }
    return "image";
}

}  // namespace qv
