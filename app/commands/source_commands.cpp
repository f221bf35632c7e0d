#include "commands/source_commands.hpp"

#include "commands/host_commands.hpp"

namespace qv {
namespace {

std::expected<JsonText, std::string> info_reply(std::expected<SourceInfo, std::string> info) {
    if (!info) return std::unexpected(std::move(info).error());
    return build_source_info_reply(*info);
}

}  // namespace

std::vector<OpenResult> open_paths(const std::shared_ptr<SharedState>& state,
                                   const std::vector<std::string>& paths,
                                   const std::optional<std::string>& password) {
    return open_paths_body(paths, password, state->sources);
}

std::expected<JsonText, std::string> reload_source(const std::shared_ptr<SharedState>& state, std::string id,
                                                   std::string path) {
    return info_reply(reload_source_body(std::move(id), std::move(path), state->sources));
}

std::expected<JsonText, std::string> images_to_source(const std::shared_ptr<SharedState>& state,
                                                      const std::vector<std::string>& paths,
                                                      const ImagePdfOptions& options,
                                                      std::optional<std::string> name) {
    return info_reply(images_to_source_body(paths, options, std::move(name), state->sources));
}

std::expected<AssetInfo, std::string> add_asset_from_path(const std::shared_ptr<SharedState>& state,
                                                          const std::string& path, bool remove_background) {
    return add_asset_from_path_body(path, remove_background ? Background::MakeTransparent : Background::Keep,
                                    state->assets);
}

}  // namespace qv
