#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace qv {

// The bytes as UTF-8 text, each maximal invalid sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when none does.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

// Appends one Unicode scalar value as UTF-8 (a surrogate or a value past U+10FFFF as U+FFFD).
void append_utf8(std::string& out, char32_t c);

// The character that starts at `at` of valid UTF-8 text, and how many bytes it takes.
struct Utf8Char {
    char32_t value = 0;
    std::size_t length = 1;
};
Utf8Char decode_utf8_at(std::string_view text, std::size_t at);

// The text as UTF-16 code units, characters past U+FFFF as surrogate pairs.
std::u16string to_utf16(std::string_view text);

// A copy of the text in which each of the two characters becomes "-".
std::string replace_with_dash(std::string_view text, char32_t first, char32_t second);

// File paths are bytes on Linux, but JSON and the interface carry text. A path crosses as its
// valid UTF-8 unchanged, with each byte of an invalid sequence written as the character
// U+10FF00 + byte (private use, plane 16). The bytes of a real character in U+10FF80..U+10FFFF are
// escaped the same way, so every path survives `path_from_text(path_text(p)) == p`; what bites is
// that a U+10FF80..U+10FFFF written into a path's text by the interface is read as a byte.
inline constexpr char32_t path_byte_base = 0x10FF00;
std::string path_text(std::string_view path);
std::string path_from_text(std::string_view text);
// A path that arrives as text, read as path_from_text does; refused when its bytes hold a NUL, which
// every system call would take for the path's end, so naming another file.
Result<std::string> checked_path(std::string_view text);
Status check_path_bytes(std::string_view path);

}  // namespace qv
