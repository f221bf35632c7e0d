/*
 * Loads libcurl at run time and hands out a table of its functions. load_curl does the work once,
 * and curl_library keeps its outcome in a static, a failure included, so a failed load is not
 * tried again in the same process.
 */
#include "update/curl_library.hpp"

#include "base/shared_library.hpp"

namespace qv::update {

namespace {

std::expected<CurlLibrary, std::string> load_curl() {
    auto library = SharedLibrary::load("libcurl.so.4");
    if (!library)
        return std::unexpected("the download library could not be loaded: " + library.error().detail);
    std::string missing;
    CurlLibrary c{};
    library->bind(c.global_init, "curl_global_init", missing);
    library->bind(c.easy_init, "curl_easy_init", missing);
    library->bind(c.easy_setopt, "curl_easy_setopt", missing);
    library->bind(c.easy_perform, "curl_easy_perform", missing);
    library->bind(c.easy_getinfo, "curl_easy_getinfo", missing);
    library->bind(c.easy_cleanup, "curl_easy_cleanup", missing);
    library->bind(c.easy_strerror, "curl_easy_strerror", missing);
    // Checked before the first call through the table, so that global_init is not called when a
    // name was missing.
    if (!missing.empty()) return std::unexpected("the download library lacks " + missing);
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return std::unexpected(std::string("the download library could not be set up"));
    return c;
}

}  // namespace

std::expected<const CurlLibrary*, std::string> curl_library() {
    static const std::expected<CurlLibrary, std::string> loaded = load_curl();
    if (!loaded) return std::unexpected(loaded.error());
    // Points into the static, so callers may keep it for the rest of the process.
    return &*loaded;
}

}  // namespace qv::update
