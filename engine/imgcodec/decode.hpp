#pragma once
// Decoding PNG, JPEG, TIFF, GIF, BMP and WebP files. Errors are EngineError::image with the
// decoder's message; damaged or truncated files fail, they never crash or hang, and a claimed size
// beyond kMaxImagePixels fails before pixels are allocated.

#include <cstdint>
#include <optional>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "imgcodec/image.hpp"

namespace qv {

enum class Orientation {
    AsStored,  // pixels as the file stores them
    Upright,   // turned by stored_orientation, as the camera meant it
};

// Gray files decode to Gray, colour files to Rgb, anything with transparency (an alpha channel, a
// tRNS chunk, a transparent GIF colour) to Rgba. A multi-frame GIF or TIFF gives its first frame.
Result<Image> decode_image(ByteView bytes, Orientation orientation = Orientation::AsStored);

struct JpegFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;                    // 1 gray, 3 YCbCr/RGB, 4 CMYK
    bool baseline_or_progressive = false;  // SOF0, SOF1 or SOF2 of 8-bit samples: what DCTDecode takes
    bool has_scan = false;  // a scan (SOS) follows the frame with at least one byte of image data
};

// The frame header of a JPEG file, read without decoding; none when the bytes are not a JPEG or the
// header cannot be found.
std::optional<JpegFrame> read_jpeg_frame(ByteView bytes);

// The four samples a pixel of a JPEG of four components (CMYK or YCCK) as the file stores them, rows
// from the top: what a PDF's DCTDecode gives, where /Decode and not the Adobe marker says whether they
// are inverted (a JPEG file of its own is read as inverted: decode_image). Fails for a JPEG of fewer
// components, with the errors of decode_image otherwise.
struct JpegInks {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes samples;
};
Result<JpegInks> decode_jpeg_inks(ByteView bytes);

// The orientation (1 to 8, numbered as EXIF and TIFF number them) that a file's camera data asks
// for: the EXIF of a JPEG (APP1), a PNG (eXIf chunk) or a WebP (EXIF chunk), or a TIFF's Orientation
// tag. 1 when the file has none, or for GIF and BMP, which cannot say.
int stored_orientation(ByteView bytes);

}  // namespace qv
