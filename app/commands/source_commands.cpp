#include "commands/source_commands.hpp"

namespace qv {

std::vector<OpenResult> open_paths(const std::shared_ptr<SharedState>& state,
                                   const std::vector<std::string>& paths,
                                   const std::optional<std::string>& password) {
    return open_paths_body(paths, password, state->sources);
}

std::expected<SourceInfo, std::string> reload_source(const std::shared_ptr<SharedState>& state,
                                                     const std::string& id, const std::string& path) {
    return reload_source_body(id, path, state->sources);
}

std::expected<SourceInfo, std::string> images_to_source(const std::shared_ptr<SharedState>& state,
                                                        const std::vector<std::string>& paths,
                                                        const ImagePdfOptions& options,
                                                        const std::optional<std::string>& name) {
    return images_to_source_body(paths, options, name, state->sources);
}

std::expected<AssetInfo, std::string> add_asset_from_path(const std::shared_ptr<SharedState>& state,
                                                          const std::string& path, bool remove_bg) {
    return add_asset_from_path_body(path, remove_bg ? Background::MakeTransparent : Background::Keep,
                                    state->assets);
}

}  // namespace qv
