#pragma once
// Running one call and waiting for its answer, for the tests of this module.

#include <future>
#include <string>

#include "commands/command.hpp"
#include "commands/dispatch.hpp"

namespace qv::testing_support {

inline Call json_call(std::string name, std::string_view arguments) {
    return Call{std::move(name), json::parse_json_value(arguments).value(), {}};
}

inline Call raw_call(std::string name, Bytes body, Headers headers = {}) {
    return Call{std::move(name), std::move(body), std::move(headers)};
}

// The answer, waited for; "not found" when the name is no command.
inline Reply answer(AppState& state, Call call) {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    if (!dispatch_command(state, std::move(call),
                          [promise](Reply reply) { promise->set_value(std::move(reply)); }))
        return ErrorReply{"not found"};
    return future.get();
}

inline Reply answer(AppState& state, const Command& command, Call call) {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    run_command(command, state, std::move(call),
                [promise](Reply reply) { promise->set_value(std::move(reply)); });
    return future.get();
}

// The JSON text of a JSON reply, or "error: " and the text, or "bytes: " and the bytes.
inline std::string show(const Reply& reply) {
    if (const auto* ok = std::get_if<JsonReply>(&reply)) return ok->text;
    if (const auto* bytes = std::get_if<BytesReply>(&reply))
        return "bytes: " + std::string(as_chars(bytes->bytes));
    return "error: " + std::get<ErrorReply>(reply).text;
}

}  // namespace qv::testing_support
