// PNG through libpng's simplified API, which reports errors as return values.
#include <png.h>

#include <memory>

#include "imgcodec/codecs.hpp"
#include "imgcodec/encode.hpp"

namespace qv {
namespace {

// Releases what libpng hangs on the png_image, not the struct itself, which is a local of the
// codec functions.
struct PngImageFree {
    void operator()(png_image* image) const { png_image_free(image); }
};

std::string png_message(const png_image& image, const char* fallback) {
    return image.message[0] != 0 ? std::string(image.message) : std::string(fallback);
}

}  // namespace

Result<Image> codec::decode_png(ByteView bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // Declared after png, so it runs while png still exists, on every return.
    std::unique_ptr<png_image, PngImageFree> guard(&png);
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0)
        return fail(EngineError::image(png_message(png, "not a readable PNG file")));

    // Alpha is tested before colour, so gray with alpha widens to RGBA; only gray without alpha
    // stays one channel. Palette images come out as RGB or RGBA.
    PixelFormat format = PixelFormat::Rgb;
    png_uint_32 png_format = PNG_FORMAT_RGB;
    if ((png.format & PNG_FORMAT_FLAG_ALPHA) != 0) {
        format = PixelFormat::Rgba;
        png_format = PNG_FORMAT_RGBA;
    } else if ((png.format & PNG_FORMAT_FLAG_COLOR) == 0) {
        format = PixelFormat::Gray;
        png_format = PNG_FORMAT_GRAY;
    }
    Image image = QV_TRY(make_image(png.width, png.height, format));
    // Set between begin and finish, this asks libpng to convert to the chosen 8-bit layout, which
    // must match the format the pixels were allocated for.
    png.format = png_format;
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), static_cast<png_int_32>(image.row_bytes()),
                              nullptr) == 0)
        return fail(EngineError::image(png_message(png, "damaged PNG file")));
    // libpng frees its reader itself after finishing; freeing again is harmless.
    return image;
}

Result<Bytes> encode_png(const Image& image) {
    QV_TRY(codec::check_image_size(image.width, image.height));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = image.format == PixelFormat::Gray  ? PNG_FORMAT_GRAY
                 : image.format == PixelFormat::Rgb ? PNG_FORMAT_RGB
                                                    : PNG_FORMAT_RGBA;
    std::unique_ptr<png_image, PngImageFree> guard(&png);
    png_alloc_size_t size = 0;
    // libpng counts the stride in components, which equals bytes for these 8-bit formats; a
    // positive one means rows run from the top.
    const auto stride = static_cast<png_int_32>(image.row_bytes());
    // With no buffer, libpng only reports in size how many bytes the file needs; the second call,
    // with the same arguments, fills a buffer of that length.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), stride, nullptr) == 0)
        return fail(EngineError::image(png_message(png, "PNG encoding failed")));
    Bytes out(size);
    if (png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), stride, nullptr) == 0)
        return fail(EngineError::image(png_message(png, "PNG encoding failed")));
    // The second call sets size to the bytes it wrote, so the result is cut to that.
    out.resize(size);
    return out;
}

}  // namespace qv
