#include "storage/file_names.hpp"

namespace qv {
namespace {

constexpr std::size_t max_key_length = 64;

bool is_key_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string sanitize_file_key(std::string_view key) {
    std::string kept;
    for (const char c : key) {
        if (kept.size() == max_key_length) break;
        if (is_key_character(c)) kept += c;
    }
    return kept;
}

std::string_view extension_of(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

}  // namespace qv
