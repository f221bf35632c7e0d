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

fs::path record_path(const fs::path& folder, std::string_view id) {
    return folder / (sanitize_file_key(id) + ".json");
}

fs::path image_path(const fs::path& folder, std::string_view id) {
    return folder / (sanitize_file_key(id) + ".png");
}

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
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (extension_of(it->path().filename().string()) != "json") continue;
        std::optional<Signature> signature = read_record(it->path());
        if (!signature) continue;
        if (signature->is_image()) {
            if (auto image = read_whole_file(image_path(folder, signature->id))) {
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
    if (image) QV_TRY(write_file_atomically(image_path(folder, signature.id), *image));
    Signature stored = signature;
    stored.asset_id.reset();
    // A record of parsed values always renders.
    const std::string text = json::to_pretty_json(stored);
    return write_file_atomically(record_path(folder, signature.id), to_bytes(text));
}

void remove_signature(const fs::path& data_dir, std::string_view id) {
    const fs::path folder = signatures_dir(data_dir);
    std::error_code ignored;
    fs::remove(record_path(folder, id), ignored);
    fs::remove(image_path(folder, id), ignored);
}

}  // namespace qv
