/*
 * Computes SHA-256 digests and random ids with libsodium, both as lowercase hexadecimal. Both
 * entry points initialise the library first and throw if that fails.
 */
#include "base/hash.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace qv {
namespace {

void ensure_sodium() {
    // A local static is initialised once even when threads race here; sodium_init answers 1 when
    // the library was already set up, hence the test for >= 0.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

std::string hex(std::span<const unsigned char> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

}  // namespace

std::string sha256_hex(ByteView bytes) {
    ensure_sodium();
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return hex(digest);
}

std::string new_random_id() {
    ensure_sodium();
    std::array<unsigned char, 16> uuid{};
    randombytes_buf(uuid.data(), uuid.size());
    // The high four bits become 4 and the low four stay random: 0xab becomes 0x4b.
    uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0f) | 0x40);  // version 4
    uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return hex(uuid);
}

}  // namespace qv
