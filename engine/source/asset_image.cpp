/*
 * Prepares an image file for keeping: the paper is removed if asked, the result re-encoded, and
 * the stored bytes decoded once more, so that the size returned is that of what is kept.
 */
#include "source/asset_image.hpp"

#include "imgcodec/decode.hpp"
#include "imgcodec/encode.hpp"
#include "source/image_pdf.hpp"

namespace qv {
namespace {

Bytes reencoded(Bytes bytes) {
    Result<Image> image = decode_image(bytes, Orientation::Upright);
    if (!image) return bytes;
    Result<Bytes> encoded = image->has_alpha() ? encode_png(*image) : encode_jpeg(*image, 75);
    return encoded ? std::move(*encoded) : std::move(bytes);
}

}  // namespace

Result<AssetImage> asset_image(Bytes file, Background background) {
    if (background == Background::MakeTransparent) file = QV_TRY(make_signature_transparent(file));
    Bytes stored = reencoded(std::move(file));
    // Bytes that reencoded handed back undecoded fail here.
    const Image image = QV_TRY(decode_image(stored, Orientation::Upright));
    return AssetImage{std::move(stored), image.width, image.height};
}

}  // namespace qv
