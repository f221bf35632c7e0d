#pragma once
// What an image file becomes when it is kept as an asset.

#include <cstdint>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv {

enum class Background { Keep, MakeTransparent };

struct AssetImage {
    Bytes bytes;  // what the store keeps
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The image upright and re-encoded, as JPEG (quality 75) without alpha and as PNG with it; the bytes
// as given when they cannot be re-encoded. MakeTransparent first turns the near-white paper of a
// signature transparent. Image errors for bytes that do not decode.
Result<AssetImage> asset_image(Bytes file, Background background);

}  // namespace qv
