#pragma once
// The signature library's commands, all short.

#include <expected>
#include <string>
#include <vector>

#include "commands/state.hpp"
#include "storage/signatures.hpp"

namespace qv {

std::vector<Signature> list_signatures(SharedState& state);

// Stores the signature and answers it as received; an image signature's `assetId` then names its
// stored copy, "sig-{id}". Answers "missing image" for an image signature without an asset, and the
// unknown asset's error for one whose asset is not in the store, before anything is written.
std::expected<Signature, std::string> save_signature(SharedState& state, Signature signature);

std::nullptr_t delete_signature(SharedState& state, const std::string& id);

}  // namespace qv
