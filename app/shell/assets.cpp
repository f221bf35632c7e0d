/*
 * Turns a request path into a file from the executable's resources, together with its content
 * type. find_asset walks the keys of asset_candidates in order and asks the lookup for one after
 * another; the key that hits, not the path requested, decides the content type. The lookup is a
 * parameter, so the search itself doesn't touch GResource.
 */
#include "shell/assets.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "commands/host_commands.hpp"

namespace qv::shell {

namespace {

// Compares whole segments between slashes, so "/a/../b" is caught and "/a..b" is not.
bool has_dot_segment(std::string_view key) {
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find('/', start);
        if (end == std::string_view::npos) end = key.size();
        const std::string_view part = key.substr(start, end - start);
        if (part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::vector<std::string> asset_candidates(std::string_view request_path) {
    // The query is cut before decoding, so an escaped "%3F" stays part of the name; backslashes
    // are turned after it, so "%5C" ends up as a slash too.
    std::string path = percent_decode(request_path.substr(0, request_path.find_first_of("?#")));
    std::ranges::replace(path, '\\', '/');
    // One slash goes from the end and one from the start: "/docs/" becomes "docs" and is tried as
    // "/docs", "/docs.html", "/docs/index.html" and "/index.html".
    if (path.ends_with('/')) path.pop_back();
    if (path.starts_with('/')) path.erase(0, 1);
    std::string key = "/" + path;
    if (key == "/") return {"/index.html"};
    return {key, key + ".html", key + "/index.html", "/index.html"};
}

std::optional<Asset> find_asset(std::string_view request_path, const AssetLookup& lookup) {
    for (std::string& key : asset_candidates(request_path)) {
        // A skipped key doesn't end the search: "/../x" still arrives at "/index.html".
        if (has_dot_segment(key)) continue;
        if (std::optional<Bytes> bytes = lookup(key)) {
            std::string type = content_type_for(key);
            return Asset{std::move(key), std::move(*bytes), std::move(type)};
        }
    }
    return std::nullopt;
}

std::string content_type_for(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".wasm", "application/wasm"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".pfb", "application/x-font-type1"},
        {".bcmap", "application/octet-stream"},
        {".txt", "text/plain"},
    }};
    const std::size_t slash = key.rfind('/');
    // A dot in a folder's name is no extension: "/v1.2/LICENSE" is judged by "LICENSE".
    const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::string ext(name.substr(dot));
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        for (const auto& [suffix, type] : kTypes)
            if (suffix == ext) return std::string(type);
    }
    if (name == "LICENSE") return "text/plain";
    return "application/octet-stream";
}

AssetLookup embedded_assets() {
    return [](const std::string& key) -> std::optional<Bytes> {
        const std::string path = "/com/family/quirevale/ui" + key;
        g_autoptr(GBytes) data = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        if (data == nullptr) return std::nullopt;
        gsize size = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(data, &size));
        // Copied out, because the autoptr drops its reference to the data on return.
        return Bytes(bytes, bytes + size);
    };
}

}  // namespace qv::shell
