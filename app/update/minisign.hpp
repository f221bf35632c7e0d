#pragma once
// The check of a signed file: an Ed25519 signature in the format of the minisign tool, over the
// file's BLAKE2b-512 hash (or, for the older form, its bytes), and the signature over the trusted
// comment that binds the two. Nothing is run before this has answered success.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace qv::update {

struct PublicKey {
    std::uint8_t key_id[8];
    std::uint8_t key[32];
};

// Takes the key as the tool writes it: the line of Base64, the two-line file (comment, key), or that
// file's text in Base64 once more.
std::expected<PublicKey, std::string> read_public_key(std::string_view text);

// `signature` is the text of the signature file (four lines). `file` is read once, in chunks of its
// own, so a large package is never held in memory (the older form is refused beyond 64 MiB), and what
// is read is written to `copy`, a new file that only its owner may read: the bytes checked are the
// bytes a caller goes on with, whatever becomes of `file` meanwhile. Answers the trusted comment once
// everything verifies; `copy` is removed on any failure.
std::expected<std::string, std::string> verify_copy(const std::filesystem::path& file,
                                                    const std::filesystem::path& copy,
                                                    std::string_view signature, const PublicKey& key);
std::expected<void, std::string> verify_bytes(std::span<const std::uint8_t> message,
                                              std::string_view signature, const PublicKey& key);

}  // namespace qv::update
