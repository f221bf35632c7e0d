/*
 * Looks up headers and arguments in a Call and words the argument errors. What the lookups return
 * points into the Call, which must outlive it; read_argument turns a null from find_argument into
 * an empty optional or the missing-key error.
 */
#include "commands/args.hpp"

#include <algorithm>
#include <cctype>

namespace qv {

std::optional<std::string_view> Call::header(std::string_view header_name) const {
    const auto same_letter = [](char a, char b) {
        // std::tolower is undefined for negative values other than EOF, which a plain char can
        // hold, hence the casts.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    for (const auto& [key, value] : headers)
        if (std::ranges::equal(key, header_name, same_letter)) return value;
    return std::nullopt;
}

std::string argument_error(std::string_view key, std::string_view command, std::string_view detail) {
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += command;
    text += "`: ";
    text += detail;
    return text;
}

std::expected<const json::Value*, std::string> find_argument(const Call& call, std::string_view key) {
    const json::Value* arguments = call.arguments();
    if (arguments == nullptr)
        return std::unexpected(argument_error(key, call.name,
                                              "command " + call.name + " expected a value for key " +
                                                  std::string(key) +
                                                  " but the IPC call used a bytes payload"));
    if (!arguments->is_object()) return nullptr;
    const auto found = arguments->find(key);
    if (found == arguments->end()) return nullptr;
    // A key that holds JSON null gives a pointer to that value, not a null pointer.
    return &*found;
}

}  // namespace qv
