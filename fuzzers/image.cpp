// The image decoders: PNG, JPEG, TIFF, GIF, BMP and WebP, the format picked from the bytes as for a
// user's file, and the readers of their orientation and JPEG frame. Any bytes decode or fail; a
// decoded image holds exactly its pixels.
#include <cstdint>

#include "check.hpp"
#include "imgcodec/decode.hpp"
#include "imgcodec/format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    const ByteView bytes(data, size);
    const int orientation = stored_orientation(bytes);
    QV_FUZZ_CHECK(orientation >= 1 && orientation <= 8);
    if (const std::optional<JpegFrame> frame = read_jpeg_frame(bytes))
        QV_FUZZ_CHECK(detect_image_format(bytes) == ImageFormat::Jpeg);
    const Result<Image> image = decode_image(bytes, Orientation::Upright);
    if (!image) return 0;
    QV_FUZZ_CHECK(image->width > 0 && image->height > 0);
    QV_FUZZ_CHECK(image->pixels.size() == image->row_bytes() * image->height);
    return 0;
}
