// BMP decoding and resampling through stb, compiled here once.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
// stb refuses a picture with a side above this. Like the other settings here it works only if it
// stands before the stb headers are included.
#define STBI_MAX_DIMENSIONS 65535
#define STB_IMAGE_RESIZE_IMPLEMENTATION
// resize_image asks for STBIR_FILTER_DEFAULT, so this picks the filter it gets when shrinking;
// enlarging keeps stb's own default.
#define STBIR_DEFAULT_FILTER_DOWNSAMPLE STBIR_FILTER_MITCHELL
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb_image.h>
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <limits>
#include <memory>

#include "imgcodec/codecs.hpp"
#include "imgcodec/transform.hpp"

namespace qv {
namespace {

// Reads single bytes, so neither alignment nor the host's byte order matters. Nothing is checked
// here: the caller must know that at + 3 is inside the view.
std::uint32_t le32(ByteView b, std::size_t at) {
    // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

std::uint16_t le16(ByteView b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// stb reads past the end of a BMP as zeros, so a truncated file would decode with a black remainder,
// and a header of a few bytes could have it fill a picture of millions of pixels. Rows that are not
// run-length coded have a fixed size, so their end can be checked first. stb refuses run-length
// coding (1 and 2) and reads every other compression value as rows.
Status check_bmp_complete(ByteView bytes) {
    // 14 bytes of file header and the 12 of the smallest picture header make 26, which covers the
    // reads at 14 and, for that header, up to byte 25.
    if (bytes.size() < 26) return fail(EngineError::image("truncated BMP file"));
    const std::uint32_t header = le32(bytes, 14);
    std::uint64_t width = 0, height = 0, bits = 0, compression = 0;
    if (header == 12) {
        // The 12-byte header has 16-bit sides and no compression field, so compression stays 0.
        width = le16(bytes, 18), height = le16(bytes, 20), bits = le16(bytes, 24);
    } else if (header >= 40 && bytes.size() >= 34) {
        width = le32(bytes, 18);
        const auto signed_height = static_cast<std::int32_t>(le32(bytes, 22));
        // A negative height means rows stored top down, and only its magnitude counts here. It is
        // widened before the negation because -2147483648 has no positive 32-bit counterpart.
        height = signed_height < 0 ? 0 - static_cast<std::int64_t>(signed_height) : signed_height;
        bits = le16(bytes, 28), compression = le32(bytes, 30);
    } else {
        return fail(EngineError::image("damaged BMP file"));
    }
    if (compression == 1 || compression == 2) return {};
    // The sides are limited before they are multiplied below.
    QV_TRY(codec::check_image_size(width, height));
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 gives 3
    // words, so 12 bytes.
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    // Offset 10 holds the position where the rows start.
    if (std::uint64_t{le32(bytes, 10)} + stride * height > bytes.size())
        return fail(EngineError::image("truncated BMP file"));
    return {};
}

}  // namespace

Result<Image> codec::decode_bmp(ByteView bytes) {
    QV_TRY(check_bmp_complete(bytes));
    // stb takes the length as an int.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return fail(EngineError::image("the BMP file is too large"));
    const auto size = static_cast<int>(bytes.size());
    int width = 0, height = 0, components = 0;
    // This reads only the header, so the size can be checked before stb reserves memory for the
    // pixels.
    if (stbi_info_from_memory(bytes.data(), size, &width, &height, &components) == 0)
        return fail(EngineError::image(stbi_failure_reason()));
    QV_TRY(check_image_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)));
    // Gray with alpha has no format of its own and becomes RGBA. The number is also cast to
    // PixelFormat below, so that enum's values must equal the channel counts.
    const int wanted = components == 4 || components == 2 ? 4 : components == 1 ? 1 : 3;
    // The deleter releases stb's buffer on each return below. The call sets components to the
    // file's own count, while the buffer has the wanted one.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(bytes.data(), size, &width, &height, &components, wanted), &stbi_image_free);
    if (!pixels) return fail(EngineError::image(stbi_failure_reason()));
    Image image = QV_TRY(make_image(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                                    static_cast<PixelFormat>(wanted)));
    std::copy_n(pixels.get(), image.pixels.size(), image.pixels.begin());
    return image;
}

Result<Image> resize_image(const Image& image, std::uint32_t width, std::uint32_t height) {
    // A side of 0 is raised to 1, so a very flat picture still gives a result.
    Image out = QV_TRY(codec::make_image(std::max(width, 1U), std::max(height, 1U), image.format));
    const int n = static_cast<int>(channels(image.format));
    // Channel 3 is named as alpha with no flags set, so stb weights colours by alpha and clear
    // pixels do not tint their neighbours. The linear colour space means sample values are
    // filtered as stored, with no sRGB conversion.
    const int ok = stbir_resize_uint8_generic(
        image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
        static_cast<int>(image.row_bytes()), out.pixels.data(), static_cast<int>(out.width),
        static_cast<int>(out.height), static_cast<int>(out.row_bytes()), n,
        image.has_alpha() ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
        STBIR_COLORSPACE_LINEAR, nullptr);
    if (ok == 0) return fail(EngineError::image("resampling failed"));
    return out;
}

}  // namespace qv
