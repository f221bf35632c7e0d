#pragma once
// Recognising an image file's format from its first bytes; names and extensions are not trusted.

#include <optional>
#include <string_view>

#include "base/bytes.hpp"

namespace qv {

enum class ImageFormat { Png, Jpeg, Tiff, Gif, Bmp, Webp };

std::optional<ImageFormat> detect_image_format(ByteView bytes);

std::string_view image_format_name(ImageFormat format);

}  // namespace qv
