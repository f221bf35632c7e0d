#pragma once
// How an output PDF is finished: the `compression` of the export options and of annex settings.

#include <cstdint>

namespace qv {

enum class CompressionLevel { None, Standard, Strong };

struct Compression {
    CompressionLevel level = CompressionLevel::Standard;
    float image_dpi = 150;           // used only at level Strong
    std::uint8_t jpeg_quality = 75;  // used only at level Strong
};

}  // namespace qv
