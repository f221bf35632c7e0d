/*
 * Translates between HTTP bodies and the program's calls and replies. On the way in,
 * read_call_body lets the media type decide between JSON and raw bytes; on the way out,
 * http_answer turns the kind of reply into a status, a type and a body. Neither function keeps
 * state.
 */
#include "shell/bridge.hpp"

#include <algorithm>

#include "base/json.hpp"

namespace qv::shell {

namespace {

// Drops parameters and case, so "Application/JSON; charset=utf-8" compares as "application/json".
std::string media_type(std::string_view content_type) {
    std::string_view type = content_type.substr(0, content_type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    std::string lower(type);
    std::ranges::transform(lower, lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

}  // namespace

std::expected<std::variant<nlohmann::json, Bytes>, std::string> read_call_body(std::string_view content_type,
                                                                               Bytes body) {
    const std::string type = media_type(content_type);
    if (type == "application/octet-stream") return std::variant<nlohmann::json, Bytes>(std::move(body));
    if (type != "application/json")
        return std::unexpected("unsupported content type `" + std::string(content_type) + "`");
    // Settled ahead of the parser, since an empty text is not valid JSON.
    if (body.empty()) return std::variant<nlohmann::json, Bytes>(nlohmann::json::object());
    json::Read<json::Value> value = json::parse_json_value(as_chars(body));
    if (!value) return std::unexpected("invalid JSON body: " + json::json_error_text(value.error()));
    return std::variant<nlohmann::json, Bytes>(std::move(*value));
}

HttpAnswer http_answer(Reply reply) {
    if (const auto* json = std::get_if<JsonReply>(&reply))
        return {200, "application/json", to_bytes(json->text)};
    // A non-const pointer, as the move below needs one.
    if (auto* bytes = std::get_if<BytesReply>(&reply))
        return {200, "application/octet-stream", std::move(bytes->bytes)};
    const std::string& text = std::get<ErrorReply>(reply).text;
    // An error text may quote bytes that are no UTF-8. By default dump throws on them; with
    // replace it writes U+FFFD instead.
    return {500, "application/json",
            to_bytes(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))};
}

}  // namespace qv::shell
