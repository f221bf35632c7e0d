/*
 * Answers short requests from the shared state: it reads and releases sources, stores and copies
 * out assets, and writes text or raw bytes to a path. Failures in the inner Result form become
 * plain strings through error_text where a command promises a string error. Both writers check the
 * path first and then hand over to the same atomic writer.
 */
#include "commands/host_commands.hpp"

#include <span>

#include "base/atomic_file.hpp"
#include "base/hash.hpp"
#include "base/hex.hpp"
#include "base/utf8.hpp"
#include "commands/error_text.hpp"
#include "fonts/registry.hpp"
#include "imgcodec/decode.hpp"
#include "source/image_pdf.hpp"

namespace qv {
namespace {

// What a header may carry: visible ASCII, blanks and tabs.
bool is_header_text(std::string_view text) {
    // Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they exceed
    // 0x7e), so a path with such bytes must arrive percent-encoded.
    for (const char c : text)
        if (!(c == '\t' || (c >= 0x20 && c <= 0x7e))) return false;
    return true;
}

}  // namespace

AppInfo app_info(SharedState& state) {
    return {std::string(application_version), to_valid_utf8(state.data_dir.string()),
            system_fonts().default_font_id()};
}

std::vector<std::string> startup_files(AppState& state) {
    std::vector<std::string> files = state.take_startup_files();
    for (std::string& file : files) file = path_text(file);
    return files;
}

std::expected<void, std::string> write_text(const std::string& path, const std::string& text) {
    Result<std::string> target = checked_path(path);
    if (!target) return std::unexpected(error_text(target.error()));
    if (Status written = write_file_atomically(*target, as_bytes(text)); !written)
        return std::unexpected(error_text(written.error()));
    return {};
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "%41%" gives 4 * 16 + 1 = 65, "A", and then the
        // lone "%" as it stands.
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
            hex_digit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            // Together with the loop's own step this passes the whole escape, so decoded output is
            // not decoded again: "%2541" becomes "%41", not "A".
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return path_from_text(bytes);
}

std::expected<void, std::string> write_bytes(Call& call) {
    const Bytes* body = call.raw_body();
    if (body == nullptr) return std::unexpected("expected raw body");
    const auto header = call.header("x-path");
    if (!header || !is_header_text(*header)) return std::unexpected("missing path");
    const std::string target = percent_decode(*header);
    // The header test saw only the encoded form, and an escape can produce any byte, so the
    // decoded path needs a check of its own.
    if (Status checked = check_path_bytes(target); !checked)
        return std::unexpected(error_text(checked.error()));
    if (Status written = write_file_atomically(target, *body); !written)
        return std::unexpected(error_text(written.error()));
    return {};
}

std::nullptr_t release_sources(SharedState& state, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) source_registry_release(state.sources, std::span(&id, 1));
    return nullptr;
}

JsonText build_source_info_reply(const SourceInfo& info) {
    JsonText reply;
    reply.text.reserve(128);
    serialize_source_info(info, reply.text);
    return reply;
}

Result<JsonText> source_info(SharedState& state, const std::string& id) {
    const SourceHandle source = QV_TRY(source_registry_get(state.sources, id));
    return build_source_info_reply(source->info);
}

std::expected<std::string, std::string> add_asset(SharedState& state, Call& call) {
    Bytes* body = std::get_if<Bytes>(&call.body);
    if (body == nullptr) return std::unexpected("expected raw body");
    Bytes bytes = std::move(*body);
    // The lambda gives QV_TRY a Result to return early into, since the command itself answers
    // errors as strings.
    auto stored = [&]() -> Result<Bytes> {
        if (call.header("x-remove-bg") == "1") bytes = QV_TRY(make_signature_transparent(bytes));
        // Decoding serves only as a test and its pixels are dropped; the encoded file is what gets
        // stored. It runs after the background step, so it covers the bytes that will be kept.
        QV_TRY(decode_image(bytes));
        return std::move(bytes);
    }();
    if (!stored) return std::unexpected(error_text(stored.error()));
    std::string id = new_random_id();
    // Reached only once the image has decoded, so a refused body leaves no asset behind.
    asset_store_insert(state.assets, id, std::move(*stored));
    return id;
}

Result<Bytes> source_bytes(SharedState& state, const std::string& id) {
    const SourceHandle source = QV_TRY(source_registry_get(state.sources, id));
    // The handle held here keeps the source alive during the copy, even if its id is released
    // meanwhile.
    return Bytes(*source->bytes);
}

Result<Bytes> asset_bytes(SharedState& state, const std::string& id) {
    const SharedBytes asset = QV_TRY(asset_store_get(state.assets, id));
    return Bytes(*asset);
}

}  // namespace qv
