#pragma once
// Encoding images as JPEG and PNG files.

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "imgcodec/decode.hpp"
#include "imgcodec/image.hpp"

namespace qv {

// Baseline JPEG, quality 1 to 100 (values outside are clamped). Alpha cannot be kept: an Rgba image
// is composed over white first.
Result<Bytes> encode_jpeg(const Image& image, int quality);

// JPEG of four samples a pixel, stored as YCCK under the Adobe marker that says so: decode_jpeg_inks
// and a PDF's DCTDecode give the samples back as they were given.
Result<Bytes> encode_jpeg_inks(const JpegInks& inks, int quality);

// PNG of the image's own format (gray, RGB or RGBA).
Result<Bytes> encode_png(const Image& image);

}  // namespace qv
