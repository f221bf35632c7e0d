#pragma once

#include <string>
#include <string_view>

namespace qv {

// The bytes as UTF-8 text, each maximal invalid sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when none does.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

}  // namespace qv
