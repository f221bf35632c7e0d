#pragma once
// PDF text strings (ISO 32000 7.9.2.2) to UTF-8.

#include <string>
#include <string_view>

namespace qv {

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

// A text string's bytes as UTF-8: UTF-16BE after FE FF, UTF-8 after EF BB BF, PDFDocEncoding otherwise.
std::string text_string_to_utf8(std::string_view bytes);

}  // namespace qv
