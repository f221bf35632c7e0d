/*
 * Brings files in as registered sources or stored assets and answers with their info. Each path is
 * checked, then the file is read and converted, and registering comes last, so a file that fails
 * on the way leaves nothing behind. `open_paths` turns a failure into an entry of its results,
 * while the other commands return at the first one. Opening without a password first asks
 * `opened_ahead` for finished work.
 */
#include "commands/source_commands.hpp"

#include "base/files.hpp"
#include "base/hash.hpp"
#include "base/utf8.hpp"
#include "commands/error_text.hpp"
#include "commands/host_commands.hpp"
#include "source/asset_image.hpp"

namespace qv {
namespace {

bool needs_password(const EngineError& error) {
    return error.kind == ErrorKind::PasswordProtected || error.kind == ErrorKind::WrongPassword;
}

// Reads the file and registers it under `id`, replacing what had that id; nothing on failure.
Result<SourceInfo> open_path(SourceRegistry& registry, std::string id, const std::string& path,
                             const std::optional<std::string>& password) {
    Source source = QV_TRY(read_source_file(std::move(id), path, password));
    return source_registry_insert(registry, std::move(source))->info;
}

// A start-up file that was opened ahead is taken as it was opened.
Result<SourceInfo> open_start_or_path(SharedState& state, std::string id, const std::string& path,
                                      const std::optional<std::string>& password) {
    // Files are opened ahead without a password, so such a result cannot answer this call; it is
    // left in place rather than used up.
    if (password) return open_path(state.sources, std::move(id), path, password);
    std::optional<Result<Source>> ahead = state.opened_ahead.take(path);
    // Nothing ahead means the file is read now. A failure met ahead is a value, and is returned
    // below without a second try.
    if (!ahead) return open_path(state.sources, std::move(id), path, password);
    Source source = QV_TRY(std::move(*ahead));
    // It was loaded with an empty id, so the real one must be set before the source goes into the
    // registry.
    source.info.id = std::move(id);
    return source_registry_insert(state.sources, std::move(source))->info;
}

}  // namespace

std::vector<OpenResult> open_paths(const std::shared_ptr<SharedState>& state,
                                   const std::vector<std::string>& paths,
                                   const std::optional<std::string>& password) {
    std::vector<OpenResult> results;
    results.reserve(paths.size());
    for (const std::string& path : paths) {
        Result<std::string> checked = checked_path(path);
        // Each path gets its own new id, so the same file given twice becomes two sources. The
        // results carry `path` as the caller wrote it, not the checked form, so the caller can
        // match them.
        Result<SourceInfo> opened = checked ? open_start_or_path(*state, new_random_id(), *checked, password)
                                            : Result<SourceInfo>(std::unexpected(checked.error()));
        if (opened)
            results.push_back({path, std::move(*opened), std::nullopt, false, std::nullopt});
        else
            results.push_back({path, std::nullopt, error_text(opened.error()), needs_password(opened.error()),
                               std::string(error_kind(opened.error()))});
    }
    return results;
}

Result<JsonText> reload_source(const std::shared_ptr<SharedState>& state, std::string id,
                               const std::string& path) {
    std::string file = QV_TRY(checked_path(path));
    // Goes to `open_path` directly and not through `opened_ahead`, so the file is read at this
    // very call.
    return build_source_info_reply(QV_TRY(open_path(state->sources, std::move(id), file, std::nullopt)));
}

Result<JsonText> images_to_source(const std::shared_ptr<SharedState>& state,
                                  const std::vector<std::string>& paths, const ImagePdfOptions& options,
                                  std::optional<std::string> name) {
    std::vector<Bytes> images;
    images.reserve(paths.size());
    // All the files are held in memory together until the PDF is composed, and one that cannot be
    // read ends the command before any source exists.
    for (const std::string& path : paths) {
        const std::string file = QV_TRY(checked_path(path));
        images.push_back(QV_TRY(read_whole_file(file)));
    }
    Bytes pdf = QV_TRY(images_to_pdf(images, options));
    // The empty check guards `front()`. A name given as an empty string still counts as given and
    // is kept.
    if (!name)
        name = paths.empty() ? std::string("images.pdf") : source_file_name(path_from_text(paths.front()));
    Source source =
        QV_TRY(load_source({new_random_id(), std::move(*name), std::nullopt, std::move(pdf), std::nullopt}));
    // Set before the source moves into the registry, so that both the registered info and the
    // reply carry it.
    source.info.from_image = true;
    return build_source_info_reply(source_registry_insert(state->sources, std::move(source))->info);
}

Result<AssetInfo> add_asset_from_path(const std::shared_ptr<SharedState>& state, const std::string& path,
                                      bool remove_background) {
    const std::string checked = QV_TRY(checked_path(path));
    Bytes file = QV_TRY(read_whole_file(checked));
    AssetImage image = QV_TRY(
        asset_image(std::move(file), remove_background ? Background::MakeTransparent : Background::Keep));
    // The size is that of the converted image whose bytes are stored next. The id is kept in
    // `info` because the insert and the reply both need it.
    AssetInfo info{new_random_id(), image.width, image.height};
    asset_store_insert(state->assets, info.id, std::move(image.bytes));
    return info;
}

}  // namespace qv
