#pragma once
// The decoders behind decode_image, one per format; internal to imgcodec.

#include <cstdint>
#include <string_view>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "imgcodec/image.hpp"

namespace qv::codec {

// Refuses a size claimed by a file's header before pixels are allocated for it.
inline Status check_image_size(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return fail(EngineError::image("the image is empty"));
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        return fail(EngineError::image("the image is too large"));
    return {};
}

// An empty image of that size and format, its size checked first.
inline Result<Image> make_image(std::uint64_t width, std::uint64_t height, PixelFormat format) {
    QV_TRY(check_image_size(width, height));
    Image image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), format, {}};
    image.pixels.resize(image.row_bytes() * image.height);
    return image;
}

Result<Image> decode_png(ByteView bytes);
Result<Image> decode_jpeg(ByteView bytes);
Result<Image> decode_tiff(ByteView bytes);
Result<Image> decode_gif(ByteView bytes);
Result<Image> decode_bmp(ByteView bytes);
Result<Image> decode_webp(ByteView bytes);

}  // namespace qv::codec
