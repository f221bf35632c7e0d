/*
 * Lists, stores and removes the signatures kept in the data directory. Saving an image signature
 * takes its bytes from the asset store, writes them with the signature and registers them again
 * under the stored copy's id.
 */
#include "commands/signature_commands.hpp"

#include "commands/error_text.hpp"

namespace qv {

std::vector<Signature> list_signatures(SharedState& state) {
    return read_signature_library(state.data_dir, state.assets);
}

std::expected<Signature, std::string> save_signature(SharedState& state, Signature signature) {
    SharedBytes image;
    if (signature.is_image()) {
        if (!signature.asset_id) return std::unexpected("missing image");
        auto found = asset_store_get(state.assets, *signature.asset_id);
        if (!found) return std::unexpected(error_text(found.error()));
        image = std::move(*found);
    }
    const Status stored =
        store_signature(state.data_dir, signature, image ? std::optional<ByteView>(*image) : std::nullopt);
    if (!stored) return std::unexpected(error_text(stored.error()));
    // Reached only once the signature is stored, so a failed save adds no asset. The bytes are
    // copied because `image` shares them with the asset they came from.
    if (image) {
        signature.asset_id = signature.stored_asset_id();
        asset_store_insert(state.assets, *signature.asset_id, Bytes(*image));
    }
    return signature;
}

std::nullptr_t delete_signature(SharedState& state, const std::string& id) {
    remove_signature(state.data_dir, id);
    return nullptr;
}

}  // namespace qv
