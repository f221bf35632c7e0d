#pragma once
// The short commands whose work is the command layer's own.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/json_record.hpp"
#include "base/result.hpp"
#include "commands/call.hpp"
#include "commands/state.hpp"

namespace qv {

inline constexpr std::string_view application_version = "1.2.0";

struct AppInfo {
    std::string version;
    std::string data_dir;
    std::string default_font;  // empty when no font is installed
};

template <>
struct json::Record<AppInfo> {
    static constexpr std::string_view name = "AppInfo";
    static constexpr auto fields =
        std::tuple(json::field("version", &AppInfo::version), json::field("dataDir", &AppInfo::data_dir),
                   json::field("defaultFont", &AppInfo::default_font));
};

AppInfo app_info(SharedState& state);

// The start-up files on the first call, an empty list after.
std::vector<std::string> startup_files(AppState& state);

// Replaces the file with the text through the atomic writer, so a failure leaves the old text; no
// folder is made.
std::expected<void, std::string> write_text(const std::string& path, const std::string& text);

// The raw body written atomically to the percent-encoded path in the header "x-path".
std::expected<void, std::string> write_bytes(Call& call);

// "%" and two hexadecimal digits become that byte; everything else, a lone "%" included, stays.
// The bytes are then read as a path (path_from_text): a byte escaped as text becomes that byte.
std::string percent_decode(std::string_view text);

// Drops the registry's handles, one id at a time; unknown ids are skipped. Running jobs keep theirs.
std::nullptr_t release_sources(SharedState& state, const std::vector<std::string>& ids);

// The source's SourceInfo as its JSON reply.
Result<JsonText> source_info(SharedState& state, const std::string& id);
JsonText build_source_info_reply(const SourceInfo& info);

// Stores the raw body, an image file, as a new asset and answers its id. With the header
// "x-remove-bg" set to "1" its near-white background is made transparent first (a PNG is stored);
// the bytes must decode as an image.
std::expected<std::string, std::string> add_asset(SharedState& state, Call& call);

// A copy of the bytes the registry keeps for the source.
Result<Bytes> source_bytes(SharedState& state, const std::string& id);

// A copy of the stored image file of the asset.
Result<Bytes> asset_bytes(SharedState& state, const std::string& id);

}  // namespace qv
