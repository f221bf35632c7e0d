#pragma once
// The two image codecs that only PDF streams use: JBIG2 (ISO 32000 7.4.7) and JPEG 2000 (7.4.9).
// Damaged data give none; sizes are checked before pixels are allocated, and a decoder that asks for
// more memory than a page of the largest size needs is refused.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.hpp"

namespace qv {

// A bilevel page as JBIG2 draws it: rows of ceil(width / 8) bytes, a 1 bit black, high bit first.
struct Jbig2Bitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes rows;
};

// The first page of an embedded JBIG2 stream, with the segments its /JBIG2Globals stream holds
// (empty when there is none). None beyond max_pixels, or when the decoder would take more than
// max_bytes: its page, regions and symbols are bounded by what the image's dictionary claims, so that
// a few bytes cannot make it decode a page of a hundred million pixels in place of a small one.
std::optional<Jbig2Bitmap> decode_jbig2(ByteView data, ByteView globals, std::uint64_t max_pixels,
                                        std::size_t max_bytes);

// JPEG 2000 samples at 8 bits, the components of a pixel adjacent, rows from the top.
struct JpxImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t components = 0;  // 1 gray, 3 RGB, 4 CMYK as the file says
    bool cmyk = false;
    Bytes samples;
};

// A JP2 file or a bare codestream. None for components of different sizes (subsampled), colours
// that need converting first (YCC), more than four components, or more than max_pixels.
std::optional<JpxImage> decode_jpx(ByteView data, std::uint64_t max_pixels);

}  // namespace qv
