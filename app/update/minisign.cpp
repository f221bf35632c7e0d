#include "update/minisign.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace qv::update {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr std::uintmax_t kLegacyLimit = 64u << 20;

std::optional<std::vector<std::uint8_t>> base64(std::string_view text) {
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty() && lines.size() < 8) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!trimmed(line).empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

struct Signature {
    bool prehashed = false;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> file_signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> comment_signature{};
};

std::expected<Signature, std::string> read_signature(std::string_view text) {
    const std::vector<std::string_view> lines = lines_of(text);
    if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return std::unexpected("the signature is not a signature file (four lines, with their comments)");
    const auto main = base64(trimmed(lines[1]));
    if (!main || main->size() != 74 || (*main)[0] != 'E' || ((*main)[1] != 'D' && (*main)[1] != 'd'))
        return std::unexpected("the signature's second line is not an Ed25519 signature");
    const auto global = base64(trimmed(lines[3]));
    if (!global || global->size() != 64)
        return std::unexpected("the signature of its trusted comment is malformed");
    Signature sig;
    sig.prehashed = (*main)[1] == 'D';
    std::memcpy(sig.key_id.data(), main->data() + 2, 8);
    std::memcpy(sig.file_signature.data(), main->data() + 10, 64);
    std::string_view comment = lines[2].substr(kTrusted.size());
    if (comment.ends_with('\r')) comment.remove_suffix(1);
    sig.trusted_comment = std::string(comment);
    std::memcpy(sig.comment_signature.data(), global->data(), 64);
    return sig;
}

std::expected<void, std::string> check_signed(const Signature& sig, const PublicKey& key,
                                              std::span<const std::uint8_t> signed_message) {
    if (std::memcmp(sig.key_id.data(), key.key_id, 8) != 0)
        return std::unexpected("the update is signed with another key than this program's");
    if (crypto_sign_verify_detached(sig.file_signature.data(), signed_message.data(), signed_message.size(),
                                    key.key) != 0)
        return std::unexpected("the signature does not match the downloaded file");
    std::vector<std::uint8_t> bound(sig.file_signature.begin(), sig.file_signature.end());
    bound.insert(bound.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    if (crypto_sign_verify_detached(sig.comment_signature.data(), bound.data(), bound.size(), key.key) != 0)
        return std::unexpected("the signature's trusted comment has been changed");
    return {};
}

bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::expected<PublicKey, std::string> read_public_key(std::string_view text) {
    text = trimmed(text);
    std::string unwrapped;
    if (!text.starts_with(kUntrusted) && text.find('\n') == std::string_view::npos && text.size() > 60) {
        // The whole two-line file in Base64.
        if (const auto decoded = base64(text); decoded && decoded->size() > kUntrusted.size()) {
            unwrapped.assign(decoded->begin(), decoded->end());
            if (std::string_view(unwrapped).starts_with(kUntrusted)) text = unwrapped;
        }
    }
    if (text.starts_with(kUntrusted)) {
        const std::vector<std::string_view> lines = lines_of(text);
        if (lines.size() != 2) return std::unexpected("the public key is not a key file of two lines");
        text = lines[1];
    }
    const auto bytes = base64(trimmed(text));
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return std::unexpected("the public key is not an Ed25519 key");
    PublicKey key{};
    std::memcpy(key.key_id, bytes->data() + 2, 8);
    std::memcpy(key.key, bytes->data() + 10, 32);
    return key;
}

std::expected<void, std::string> verify_bytes(std::span<const std::uint8_t> message,
                                              std::string_view signature, const PublicKey& key) {
    if (!sodium_ready()) return std::unexpected("the signature library could not start");
    auto sig = read_signature(signature);
    if (!sig) return std::unexpected(sig.error());
    if (!sig->prehashed) return check_signed(*sig, key, message);
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), message.data(), message.size(), nullptr, 0);
    return check_signed(*sig, key, hash);
}

std::expected<void, std::string> verify_file(const std::filesystem::path& file, std::string_view signature,
                                             const PublicKey& key) {
    if (!sodium_ready()) return std::unexpected("the signature library could not start");
    auto sig = read_signature(signature);
    if (!sig) return std::unexpected(sig.error());
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected("the downloaded file could not be read");
    std::vector<std::uint8_t> chunk(1 << 16);
    if (!sig->prehashed) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (error || size > kLegacyLimit)
            return std::unexpected("the file is too large for its kind of signature");
        std::vector<std::uint8_t> whole(size);
        if (!in.read(reinterpret_cast<char*>(whole.data()), static_cast<std::streamsize>(size)))
            return std::unexpected("the downloaded file could not be read");
        return check_signed(*sig, key, whole);
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    while (in) {
        in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (got > 0) crypto_generichash_update(&state, chunk.data(), got);
    }
    if (in.bad()) return std::unexpected("the downloaded file could not be read");
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return check_signed(*sig, key, hash);
}

}  // namespace qv::update
