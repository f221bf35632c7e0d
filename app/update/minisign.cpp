/*
 * Checks minisign signatures made with Ed25519, for a message in memory or for a downloaded file.
 * Both ways parse the signature text with read_signature and end in check_signed, which tests the
 * key's ID, the signature of the content and then the signature of the trusted comment.
 * verify_copy also writes the file it reads to a new copy, and only that copy has been checked
 * when it succeeds. The key comes from read_public_key, and libsodium must be ready before
 * anything is verified.
 */
#include "update/minisign.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>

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
    // Room for the decoded bytes and a little more: the 100 characters of a signature line give a
    // buffer of 78 for its 74 bytes.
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

// Blank lines are skipped, and the others are returned untrimmed, because blanks at the end of a
// trusted comment are part of what was signed. Callers need exactly 2 or 4 lines, so a text cut
// off at 8 is refused anyway. The views point into the given text.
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

// The second line decodes to 74 bytes: 2 for the algorithm, 8 for the key's ID and 64 for the
// signature. "ED" means that the file's hash was signed, "Ed" the file's bytes themselves. The
// fourth line is the 64-byte signature of the trusted comment.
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
    // Only the carriage return of a CRLF line end goes; trimming more would change the signed
    // bytes and make the comment's check fail.
    if (comment.ends_with('\r')) comment.remove_suffix(1);
    sig.trusted_comment = std::string(comment);
    std::memcpy(sig.comment_signature.data(), global->data(), 64);
    return sig;
}

// signed_message is the content itself or its 64-byte hash, as sig.prehashed says; the caller must
// pass the matching one.
std::expected<void, std::string> check_signed(const Signature& sig, const PublicKey& key,
                                              std::span<const std::uint8_t> signed_message) {
    // The ID proves nothing by itself; it gives a clearer message than a failed signature when
    // another key was used.
    if (std::memcmp(sig.key_id.data(), key.key_id, 8) != 0)
        return std::unexpected("the update is signed with another key than this program's");
    if (crypto_sign_verify_detached(sig.file_signature.data(), signed_message.data(), signed_message.size(),
                                    key.key) != 0)
        return std::unexpected("the signature does not match the downloaded file");
    // The comment's signature covers the file signature followed by the comment, 64 + 20 = 84
    // bytes for a comment of 20. A comment taken from another signature therefore does not pass.
    std::vector<std::uint8_t> bound(sig.file_signature.begin(), sig.file_signature.end());
    bound.insert(bound.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    if (crypto_sign_verify_detached(sig.comment_signature.data(), bound.data(), bound.size(), key.key) != 0)
        return std::unexpected("the signature's trusted comment has been changed");
    return {};
}

bool sodium_ready() {
    // sodium_init answers 0 the first time, 1 when it was already done and -1 on failure, so both
    // 0 and 1 are good.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

// Takes the key in three forms: the bare Base64 line, the key file of two lines, or that whole
// file encoded in Base64 once more.
std::expected<PublicKey, std::string> read_public_key(std::string_view text) {
    text = trimmed(text);
    // Lives as long as the function because text may point into it after the unwrapping.
    std::string unwrapped;
    // A bare key is 42 bytes, 56 characters in Base64, so one line of more than 60 cannot be one.
    // If it does not decode to a key file, text stays as it is and the size check below refuses
    // it.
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
    // 2 bytes for the algorithm, 8 for the ID and 32 for the key make 42. A key is marked "Ed" for
    // both kinds of signature.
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
    // crypto_generichash is BLAKE2b, and its longest output, 64 bytes, is the hash that the
    // prehashed form signs.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), message.data(), message.size(), nullptr, 0);
    return check_signed(*sig, key, hash);
}

namespace {

// A file made for this copy alone: never one that was there, nor a link.
class CopyFile {
  public:
    explicit CopyFile(const std::filesystem::path& path)
        : path_(path),
          fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)),
          created_(fd_ >= 0) {}
    // Unless finish has succeeded, the file is removed here, so an early return in verify_copy
    // leaves no copy behind. A file that was already at the path is not touched, since created_ is
    // false then.
    ~CopyFile() {
        if (fd_ >= 0) ::close(fd_);
        if (created_ && !kept_) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    CopyFile(const CopyFile&) = delete;
    CopyFile& operator=(const CopyFile&) = delete;

    bool made() const { return created_; }
    bool write(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
        return true;
    }
    // The copy is kept only when both its flush to disk and its closing succeed, as either can
    // report a write that failed late.
    bool finish() {
        const bool written = ::fsync(fd_) == 0 && ::close(fd_) == 0;
        fd_ = -1;
        kept_ = written;
        return written;
    }
    // Takes back a finished copy whose signature turned out not to match.
    void discard() {
        if (kept_) {
            kept_ = false;
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }

  private:
    std::filesystem::path path_;
    int fd_;
    // Initialised from fd_, so it must stay declared after it. It remembers that the file was made
    // once fd_ is back at -1.
    bool created_;
    bool kept_ = false;
};

}  // namespace

// The same chunk goes to the copy and into the check, so the result holds for the copy even if the
// original changes meanwhile. The copy is on disk before it is checked and must not be used until
// this has succeeded.
std::expected<std::string, std::string> verify_copy(const std::filesystem::path& file,
                                                    const std::filesystem::path& copy,
                                                    std::string_view signature, const PublicKey& key) {
    if (!sodium_ready()) return std::unexpected("the signature library could not start");
    // Parsed before the copy is made, so a malformed signature creates no file.
    auto sig = read_signature(signature);
    if (!sig) return std::unexpected(sig.error());
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected("the downloaded file could not be read");
    CopyFile out(copy);
    if (!out.made()) return std::unexpected("the checked copy of the download could not be made");
    std::vector<std::uint8_t> chunk(1 << 16);
    std::vector<std::uint8_t> whole;  // the older form signs the bytes themselves
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    // The last read is usually short and ends the stream, but its bytes are still handled: a file
    // of 70000 bytes comes as 65536 and then 4464.
    while (in) {
        in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (got == 0) continue;
        const std::span<const std::uint8_t> read(chunk.data(), got);
        if (!out.write(read)) return std::unexpected("the checked copy of the download could not be written");
        if (sig->prehashed) {
            crypto_generichash_update(&state, read.data(), read.size());
        } else {
            // The older form needs the whole message in memory at once, so it is held to 64 MiB; a
            // file of exactly that size passes.
            if (whole.size() + got > kLegacyLimit)
                return std::unexpected("the file is too large for its kind of signature");
            whole.insert(whole.end(), read.begin(), read.end());
        }
    }
    // The loop ends in the same way at the end of the file and on a read error; only bad() tells
    // that the copy may be incomplete.
    if (in.bad()) return std::unexpected("the downloaded file could not be read");
    if (!out.finish()) return std::unexpected("the checked copy of the download could not be written");
    std::expected<void, std::string> checked;
    if (sig->prehashed) {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash_final(&state, hash.data(), hash.size());
        checked = check_signed(*sig, key, hash);
    } else {
        checked = check_signed(*sig, key, whole);
    }
    if (!checked) {
        out.discard();
        return std::unexpected(checked.error());
    }
    // The comment may be relied on here, because check_signed has verified its signature too.
    return sig->trusted_comment;
}

}  // namespace qv::update
