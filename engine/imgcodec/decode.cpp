/*
 * Finds the format of an image file from its content, hands all the bytes to the one decoder for
 * it, and turns the pixels upright if asked.
 */
#include "imgcodec/decode.hpp"

#include "imgcodec/codecs.hpp"
#include "imgcodec/format.hpp"
#include "imgcodec/transform.hpp"

namespace qv {

// A failure in the chosen decoder is returned through QV_TRY; no other format is tried.
Result<Image> decode_image(ByteView bytes, Orientation orientation) {
    const std::optional<ImageFormat> format = detect_image_format(bytes);
    if (!format) return fail(EngineError::image("unrecognised image format"));
    Image image;
    switch (*format) {
    case ImageFormat::Png: image = QV_TRY(codec::decode_png(bytes)); break;
    case ImageFormat::Jpeg: image = QV_TRY(codec::decode_jpeg(bytes)); break;
    case ImageFormat::Tiff: image = QV_TRY(codec::decode_tiff(bytes)); break;
    case ImageFormat::Gif: image = QV_TRY(codec::decode_gif(bytes)); break;
    case ImageFormat::Bmp: image = QV_TRY(codec::decode_bmp(bytes)); break;
    case ImageFormat::Webp: image = QV_TRY(codec::decode_webp(bytes)); break;
    }
    // The orientation is read from the file's bytes, since the decoded Image has no field for it.
    if (orientation == Orientation::Upright) image = apply_exif_orientation(image, stored_orientation(bytes));
    return image;
}

}  // namespace qv
