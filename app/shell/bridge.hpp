#pragma once
// The one road between the interface and the program: POST quirevale://app/ipc/<name>. A name with a
// colon is an operation of the window itself; any other is one of the application's commands.

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/bytes.hpp"
#include "commands/call.hpp"

namespace qv::shell {

// Takes a command call, or answers false when no command has that name (the caller then answers
// "Command {name} not found").
using CommandHandler = std::function<bool(Call call, ReplyFn reply)>;

// The body as the content type says: "application/json" is parsed (an empty body is an empty
// object), "application/octet-stream" stays bytes; anything else, or JSON that does not parse, is an
// error whose text the caller answers.
std::expected<std::variant<nlohmann::json, Bytes>, std::string> read_call_body(std::string_view content_type,
                                                                               Bytes body);

// The status, content type and body of the HTTP answer to a reply.
struct HttpAnswer {
    int status;
    std::string content_type;
    Bytes body;
};
// Takes the reply apart, so that a file's bytes are not copied on their way to the page.
HttpAnswer http_answer(Reply reply);

}  // namespace qv::shell
