/*
 * Turns keys into file names and back, byte by byte, with "~" as the escape. key_of_file_name
 * checks its result by running file_key on it, so a name is accepted only in the one form that
 * file_key writes. extension_of works on plain names and knows nothing of escapes.
 */
#include "storage/file_names.hpp"

#include "base/hex.hpp"

namespace qv {
namespace {

constexpr char escape = '~';

bool is_key_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::optional<std::string> file_key(std::string_view key) {
    static constexpr char digits[] = "0123456789abcdef";
    if (key.empty()) return std::string(1, escape);
    std::string name;
    for (const char c : key) {
        if (is_key_character(c)) {
            name += c;
        } else {
            // Unsigned, or a byte above 127 could give a negative index. "/" is 0x2f and becomes
            // "~2f".
            const auto byte = static_cast<unsigned char>(c);
            name += escape;
            name += digits[byte >> 4];
            name += digits[byte & 15];
        }
        // 66 escaped bytes make 198 characters and pass; a 67th makes 201 and gives none.
        if (name.size() > max_file_key_length) return std::nullopt;
    }
    return name;
}

std::optional<std::string> key_of_file_name(std::string_view name) {
    if (name.size() == 1 && name[0] == escape) return std::string();
    std::string key;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // An escape without two characters after it is copied as it stands, as in "a~4"; file_key
        // would write that "~" as "~7e", so the comparison at the end refuses the name.
        if (name[i] != escape || i + 2 >= name.size()) {
            key += name[i];
            continue;
        }
        const int high = hex_digit(name[i + 1]);
        const int low = hex_digit(name[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        key += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Only the very name that `file_key` gives: "~41" for "A", uppercase digits or a stray "~" are
    // no key's names.
    if (file_key(key) != name) return std::nullopt;
    return key;
}

std::string_view extension_of(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

}  // namespace qv
