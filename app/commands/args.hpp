#pragma once
// Reading a command's arguments by key. Each reader answers the value or the argument error
// "invalid args `{key}` for command `{command}`: {detail}", where the detail is the JSON reader's
// text, "command {} missing required key {}", or, for a call with a raw body,
// "command {} expected a value for key {} but the IPC call used a bytes payload".

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_record.hpp"
#include "commands/call.hpp"

namespace qv {

std::string argument_error(std::string_view key, std::string_view command, std::string_view detail);

// The value under `key`, or null when the body is not an object or has no such key; an error only
// for a raw body.
std::expected<const json::Value*, std::string> find_argument(const Call& call, std::string_view key);

// Any type with a json::Codec: texts, numbers (float, std::uint64_t), flags, lists of texts,
// records, free values. A std::optional argument may also be left out.
template <typename T>
std::expected<T, std::string> read_argument(const Call& call, std::string_view key) {
    auto found = find_argument(call, key);
    if (!found) return std::unexpected(std::move(found).error());
    if (*found == nullptr) {
        if constexpr (json::detail::is_optional<T>)
            return T();
        else
            return std::unexpected(argument_error(
                key, call.name, "command " + call.name + " missing required key " + std::string(key)));
    }
    auto value = json::read_json<T>(**found);
    if (!value) return std::unexpected(argument_error(key, call.name, value.error().message));
    return std::move(*value);
}

}  // namespace qv
