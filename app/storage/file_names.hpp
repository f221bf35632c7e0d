#pragma once
// The names of the files kept in the data directory.

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The file name (without extension) of an autosave key or a signature id: one that cannot leave its
// folder and that no other key gets. ASCII letters, digits, "-" and "_" stand for themselves; every
// other byte is "~" and its two lowercase hexadecimal digits; the empty key is "~" alone. So the keys
// the interface makes (hexadecimal digits) are their own names. None for a key whose name would pass
// `max_file_key_length`, which no key of the interface comes near.
std::optional<std::string> file_key(std::string_view key);

// The key whose file name this is, or none for a name that `file_key` never gives.
std::optional<std::string> key_of_file_name(std::string_view name);

inline constexpr std::size_t max_file_key_length = 200;

// The text after the last ".", compared as it is; none when there is no dot or the only one begins
// the name (".json" has no extension).
std::string_view extension_of(std::string_view name);

}  // namespace qv
