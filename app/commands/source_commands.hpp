#pragma once
// The long commands that bring files in as sources and assets.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.hpp"
#include "base/result.hpp"
#include "commands/call.hpp"
#include "commands/state.hpp"
#include "source/image_pdf.hpp"
#include "source/source.hpp"
#include "source/source_json.hpp"

namespace qv {

struct OpenResult {
    std::string path;
    std::optional<SourceInfo> source;  // set exactly when the file opened
    std::optional<std::string> error;
    bool needs_password = false;  // the failure was PasswordProtected or WrongPassword
    // What kind of failure, for the interface to say in its own language (error_kind); `error` keeps
    // the detail.
    std::optional<std::string> error_kind;
};

struct AssetInfo {
    std::string id;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Opens and registers each file under a new id, in order; a failing path does not stop the others.
std::vector<OpenResult> open_paths(const std::shared_ptr<SharedState>& state,
                                   const std::vector<std::string>& paths,
                                   const std::optional<std::string>& password);

// Reads the file again and registers it under the same id, replacing the old source; nothing is
// registered on failure.
Result<JsonText> reload_source(const std::shared_ptr<SharedState>& state, std::string id,
                               const std::string& path);

// Reads every image, composes them into one PDF and registers it under a new id with no path and
// fromImage set. The name is `name`, else the first path's file name, else "images.pdf".
Result<JsonText> images_to_source(const std::shared_ptr<SharedState>& state,
                                  const std::vector<std::string>& paths, const ImagePdfOptions& options,
                                  std::optional<std::string> name);

// Stores an image file as a new asset, upright and re-encoded (see source/asset_image.hpp).
Result<AssetInfo> add_asset_from_path(const std::shared_ptr<SharedState>& state, const std::string& path,
                                      bool remove_background);

}  // namespace qv

namespace qv::json {

template <>
struct Record<OpenResult> {
    static constexpr std::string_view name = "OpenResult";
    static constexpr auto fields =
        std::tuple(field("path", &OpenResult::path), field("source", &OpenResult::source),
                   field("error", &OpenResult::error), field("needsPassword", &OpenResult::needs_password),
                   field("errorKind", &OpenResult::error_kind));
};

template <>
struct Record<AssetInfo> {
    static constexpr std::string_view name = "AssetInfo";
    static constexpr auto fields = std::tuple(field("id", &AssetInfo::id), field("width", &AssetInfo::width),
                                              field("height", &AssetInfo::height));
};

}  // namespace qv::json
