/*
 * Works out where a save dialog starts and which path its answer becomes. One function splits a
 * suggested path by probing the disk for folders; the other works on text alone and adds an
 * extension where needed. They share no state.
 */
#include "shell/save_target.hpp"

#include <algorithm>
#include <system_error>

namespace qv::shell {

namespace {

std::string without_separators(std::string name) {
    std::ranges::replace(name, '/', '_');
    return name;
}

// A path that can't be examined counts as no folder, since the error code overload doesn't throw
// for it.
bool is_directory(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    if (suffix.size() > text.size()) return false;
    return std::ranges::equal(text.substr(text.size() - suffix.size()), suffix, [](char a, char b) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

}  // namespace

SuggestedTarget split_default_path(std::string_view default_path) {
    const std::string path(default_path);
    if (path.empty()) return {};
    if (path.front() != '/') return {{}, without_separators(path)};
    if (is_directory(path)) return {path, {}};
    // The deepest existing folder among the path's prefixes; "/" at worst.
    std::size_t cut = path.rfind('/');
    while (cut > 0 && !is_directory(path.substr(0, cut))) cut = path.rfind('/', cut - 1);
    // With "/home/a" as the deepest folder, "/home/a/1/2" gives that folder and "1_2". A cut of 0
    // would leave an empty prefix, so "/" stands in.
    const std::string folder = cut == 0 ? "/" : path.substr(0, cut);
    return {folder, without_separators(path.substr(cut + 1))};
}

std::string with_filter_extension(std::string path, std::span<const std::string> extensions) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    bool usable = false;
    for (const std::string& ext : extensions) {
        if (ext.empty() || ext == "*") continue;
        usable = true;
        // The name must be longer than the extension and its dot: ".pdf" alone becomes ".pdf.pdf".
        if (ends_with_ignoring_case(name, "." + ext) && name.size() > ext.size() + 1) return path;
    }
    if (!usable || name.empty()) return path;
    for (const std::string& ext : extensions)
        if (!ext.empty() && ext != "*") return path.append(".").append(ext);
    return path;
}

}  // namespace qv::shell
