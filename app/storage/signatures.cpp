/*
 * Keeps each signature as a JSON record and, when it has an image, a picture under the same key,
 * and reads them back into a list while registering the pictures in the caller's asset store.
 * Storing, reading and removing all reach the two files through `file_of`, so they agree on the
 * names. The record decides whether a signature exists: a picture without one is never listed.
 */
#include "storage/signatures.hpp"

#include <algorithm>

#include "base/atomic_file.hpp"
#include "base/files.hpp"
#include "storage/file_names.hpp"
#include "storage/private_folder.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Far beyond any record the interface writes; a larger file is no record of ours.
constexpr std::uint64_t max_record_size = std::uint64_t{64} << 20;

// The id's file with the extension, distinct for distinct ids; none for an id too long for a name.
std::optional<fs::path> file_of(const fs::path& folder, std::string_view id, std::string_view extension) {
    // The id "a/b" with ".png" gives "a~2fb.png", so a separator in an id cannot lead out of the
    // folder.
    auto name = file_key(id);
    if (!name) return std::nullopt;
    return folder / (*name + std::string(extension));
}

EngineError too_long(std::string_view id) {
    return EngineError::invalid_input("the signature id " + std::string(id) +
                                      " is longer than a file name may be");
}

// An unreadable, oversized or malformed file answers none, so one bad record does not stop the
// listing.
std::optional<Signature> read_record(const fs::path& file) {
    const auto bytes = read_whole_file(file, max_record_size);
    if (!bytes) return std::nullopt;
    auto signature = json::parse_json_as<Signature>(as_chars(*bytes));
    if (!signature) return std::nullopt;
    return std::move(*signature);
}

}  // namespace

fs::path signatures_dir(const fs::path& data_dir) {
    return private_folder(data_dir, "signatures");
}

std::vector<Signature> read_signature_library(const fs::path& data_dir, AssetStore& assets) {
    const fs::path folder = signatures_dir(data_dir);
    std::vector<Signature> signatures;
    std::error_code error;
    // A failure to open the folder or to step on ends the loop, and what was read until then is
    // still returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (extension_of(it->path().filename().string()) != "json") continue;
        std::optional<Signature> signature = read_record(it->path());
        if (!signature) continue;
        if (signature->is_image()) {
            const auto path = file_of(folder, signature->id, ".png");
            // When the picture cannot be read the signature is still listed, only without an asset
            // being registered.
            if (auto image = path ? read_whole_file(*path) : fail(too_long(signature->id))) {
                signature->asset_id = signature->stored_asset_id();
                asset_store_insert(assets, *signature->asset_id, std::move(*image));
            }
        }
        signatures.push_back(std::move(*signature));
    }
    std::ranges::stable_sort(signatures, {}, &Signature::name);
    return signatures;
}

Status store_signature(const fs::path& data_dir, const Signature& signature, std::optional<ByteView> image) {
    const fs::path folder = signatures_dir(data_dir);
    const auto record = file_of(folder, signature.id, ".json");
    const auto picture = file_of(folder, signature.id, ".png");
    if (!record || !picture) return fail(too_long(signature.id));
    // The picture goes first: if its write fails, the record is not touched, so no new record is
    // left naming a picture that was never written.
    if (image) QV_TRY(write_file_atomically(*picture, *image));
    Signature stored = signature;
    // Reading derives the asset id from the signature's id again.
    stored.asset_id.reset();
    // A record of parsed values always renders.
    const std::string text = json::to_pretty_json(stored);
    return write_file_atomically(*record, to_bytes(text));
}

void remove_signature(const fs::path& data_dir, std::string_view id) {
    const fs::path folder = signatures_dir(data_dir);
    std::error_code ignored;
    for (const std::string_view extension : {".json", ".png"})
        if (const auto path = file_of(folder, id, extension)) fs::remove(*path, ignored);
}

}  // namespace qv
