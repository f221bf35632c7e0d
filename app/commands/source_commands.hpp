#pragma once
// The long commands that bring files in as sources and assets; their work is the source module's.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/call.hpp"
#include "commands/state.hpp"
#include "source/bodies.hpp"
#include "source/source_json.hpp"

namespace qv {

std::vector<OpenResult> open_paths(const std::shared_ptr<SharedState>& state,
                                   const std::vector<std::string>& paths,
                                   const std::optional<std::string>& password);

std::expected<JsonText, std::string> reload_source(const std::shared_ptr<SharedState>& state, std::string id,
                                                   std::string path);

std::expected<JsonText, std::string> images_to_source(const std::shared_ptr<SharedState>& state,
                                                      const std::vector<std::string>& paths,
                                                      const ImagePdfOptions& options,
                                                      std::optional<std::string> name);

std::expected<AssetInfo, std::string> add_asset_from_path(const std::shared_ptr<SharedState>& state,
                                                          const std::string& path, bool remove_background);

}  // namespace qv
