#pragma once
// The interface's files, compiled into the executable and served under quirevale://app/.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

namespace qv::shell {

struct Asset {
    std::string key;  // "/index.html", "/assets/index-abc.js"
    Bytes bytes;
    std::string content_type;
};

// Finds an embedded file by its key, or nothing.
using AssetLookup = std::function<std::optional<Bytes>(const std::string& key)>;

// The keys tried for a request path, in order: the path itself, with ".html", with "/index.html",
// and last the entry document, so that every path that names no file gets the interface's page.
// The path is what follows the origin; a query or fragment is ignored and "%xx" escapes are decoded.
std::vector<std::string> asset_candidates(std::string_view request_path);

// The first candidate that exists. A key with a "." or ".." segment names no file.
std::optional<Asset> find_asset(std::string_view request_path, const AssetLookup& lookup);

// A content type by file extension; scripts (the pdf.js worker's ".mjs" too) get a script type, as
// module scripts load under no other.
std::string content_type_for(std::string_view key);

// The lookup over the GResource bundle that the build compiles from the interface's dist folder.
AssetLookup embedded_assets();

}  // namespace qv::shell
