/*
 * Carries files from disk into the source registry or the asset store. The functions share one
 * path: read the whole file, turn it into a source or an image, and insert it as the last step, so
 * a failure on the way registers nothing for that item. The first failure ends a call with its
 * text, except in open_paths_body, which notes it in that path's entry and goes on.
 */
#include "source/bodies.hpp"

#include "base/files.hpp"
#include "base/hash.hpp"
#include "imgcodec/decode.hpp"
#include "imgcodec/encode.hpp"

namespace qv {
namespace {

bool needs_password(const EngineError& error) {
    return error.kind == ErrorKind::PasswordProtected || error.kind == ErrorKind::WrongPassword;
}

// The bytes an asset keeps: the image re-encoded upright, as JPEG when it has no alpha and as PNG
// when it has; the bytes as given when the image cannot be re-encoded.
Bytes asset_bytes(Bytes bytes) {
    Result<Image> image = decode_image(bytes, Orientation::Upright);
    // A failed decode is not reported here; add_asset_from_path_body decodes the result again and
    // returns the error from there.
    if (!image) return bytes;
    Result<Bytes> encoded = image->has_alpha() ? encode_png(*image) : encode_jpeg(*image, 75);
    return encoded ? std::move(*encoded) : std::move(bytes);
}

}  // namespace

std::vector<OpenResult> open_paths_body(const std::vector<std::string>& paths,
                                        const std::optional<std::string>& password,
                                        SourceRegistry& registry) {
    std::vector<OpenResult> results;
    results.reserve(paths.size());
    for (const std::string& path : paths) {
        // The entry is added before the file is read, so a failing path still has its place and
        // results match the order of paths.
        OpenResult& entry = results.emplace_back(OpenResult{path, std::nullopt, std::nullopt, false});
        auto bytes = read_whole_file(path);
        if (!bytes) {
            entry.error = io_error_text(bytes.error());
            continue;
        }
        Result<Source> source =
            load_source({new_random_id(), source_file_name(path), path, std::move(*bytes), password});
        if (!source) {
            entry.error = error_text(source.error());
            entry.needs_password = needs_password(source.error());
            continue;
        }
        entry.source = source_registry_insert(registry, std::move(*source))->info;
    }
    return results;
}

TextResult reload_source_body(std::string id, std::string path, SourceRegistry& registry) {
    auto bytes = read_whole_file(path);
    if (!bytes) return std::unexpected(io_error_text(bytes.error()));
    // The name has to be taken before path is moved into load_source below.
    std::string name = source_file_name(path);
    Result<Source> source =
        load_source({std::move(id), std::move(name), std::move(path), std::move(*bytes), std::nullopt});
    if (!source) return std::unexpected(error_text(source.error()));
    return source_registry_insert(registry, std::move(*source))->info;
}

TextResult images_to_source_body(const std::vector<std::string>& paths, const ImagePdfOptions& options,
                                 std::optional<std::string> name, SourceRegistry& registry) {
    std::vector<Bytes> images;
    images.reserve(paths.size());
    for (const std::string& path : paths) {
        auto bytes = read_whole_file(path);
        // One unreadable image ends the whole call, since a PDF lacking one of the pictures would
        // not be what was asked for.
        if (!bytes) return std::unexpected(io_error_text(bytes.error()));
        images.push_back(std::move(*bytes));
    }
    Result<Bytes> pdf = images_to_pdf(images, options);
    if (!pdf) return std::unexpected(error_text(pdf.error()));
    // front() on an empty vector is undefined, hence the test for empty paths.
    if (!name) name = paths.empty() ? std::string("images.pdf") : source_file_name(paths.front());
    Result<Source> source =
        load_source({new_random_id(), std::move(*name), std::nullopt, std::move(*pdf), std::nullopt});
    if (!source) return std::unexpected(error_text(source.error()));
    // Set before the insert, which moves the source into the registry and answers with the info of
    // what was registered.
    source->info.from_image = true;
    return source_registry_insert(registry, std::move(*source))->info;
}

std::expected<AssetInfo, std::string> add_asset_from_path_body(const std::string& path, Background background,
                                                               AssetStore& store) {
    auto bytes = read_whole_file(path);
    if (!bytes) return std::unexpected(io_error_text(bytes.error()));
    // This must come before asset_bytes: the image then has an alpha channel and is stored as PNG,
    // where a JPEG would lose the transparency.
    if (background == Background::MakeTransparent) {
        Result<Bytes> transparent = make_signature_transparent(*bytes);
        if (!transparent) return std::unexpected(error_text(transparent.error()));
        *bytes = std::move(*transparent);
    }
    Bytes stored = asset_bytes(std::move(*bytes));
    // The size is read from the stored bytes, not the file, so it matches what the store hands
    // out.
    Result<Image> image = decode_image(stored, Orientation::Upright);
    if (!image) return std::unexpected(error_text(image.error()));
    AssetInfo info{new_random_id(), image->width, image->height};
    asset_store_insert(store, info.id, std::move(stored));
    return info;
}

}  // namespace qv
