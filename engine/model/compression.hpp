#pragma once
// How an output PDF is finished: the `compression` of the export options and of annex settings.

#include <array>
#include <cstdint>
#include <utility>

#include "base/json_record.hpp"

namespace qv {

enum class CompressionLevel {
    None,      // saved as built: no stream compressed, no object streams
    Standard,  // every stream compressed; object streams of at most 100 objects, a cross-reference stream
    Strong,    // images recompressed to `image_dpi` and `jpeg_quality` first, then as Standard
};

struct Compression {
    CompressionLevel level = CompressionLevel::Standard;
    float image_dpi = 150;  // unbounded here: 0 or a negative value matter only at Strong
    std::uint8_t jpeg_quality = 75;

    bool operator==(const Compression&) const = default;
};

template <>
struct json::Enum<CompressionLevel> {
    static constexpr std::array values = {
        std::pair{CompressionLevel::None, "none"},
        std::pair{CompressionLevel::Standard, "standard"},
        std::pair{CompressionLevel::Strong, "strong"},
    };
};

template <>
struct json::Record<Compression> {
    static constexpr std::string_view name = "Compression";
    static constexpr auto fields = std::tuple(json::field("level", &Compression::level),
                                              json::field("imageDpi", &Compression::image_dpi),
                                              json::field("jpegQuality", &Compression::jpeg_quality));
};

}  // namespace qv
