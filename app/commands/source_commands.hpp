#pragma once
// The long commands that bring files into the back-end as sources and assets. Their work is the
// source module's; these give it the registries of the application state.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/state.hpp"
#include "source/bodies.hpp"
#include "source/source_json.hpp"

namespace qv {

std::vector<OpenResult> open_paths(const std::shared_ptr<SharedState>& state,
                                   const std::vector<std::string>& paths,
                                   const std::optional<std::string>& password);

std::expected<SourceInfo, std::string> reload_source(const std::shared_ptr<SharedState>& state,
                                                     const std::string& id, const std::string& path);

std::expected<SourceInfo, std::string> images_to_source(const std::shared_ptr<SharedState>& state,
                                                        const std::vector<std::string>& paths,
                                                        const ImagePdfOptions& options,
                                                        const std::optional<std::string>& name);

std::expected<AssetInfo, std::string> add_asset_from_path(const std::shared_ptr<SharedState>& state,
                                                          const std::string& path, bool remove_bg);

}  // namespace qv
