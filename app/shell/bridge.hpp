#pragma once
// The one road between the interface and the program: POST quirevale://app/ipc/<name>. A name with a
// colon is an operation of the window itself; any other is one of the application's commands.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv::shell {

struct CommandCall {
    std::string name;
    std::variant<nlohmann::json, Bytes> body;    // parsed JSON, or raw bytes
    std::map<std::string, std::string> headers;  // names in lower case
};

struct CommandReply {
    enum class Kind { Json, Bytes, Error };
    Kind kind = Kind::Json;
    std::string text;  // compact JSON, or the error text
    Bytes bytes;

    static CommandReply json(std::string compact) { return {Kind::Json, std::move(compact), {}}; }
    static CommandReply raw(Bytes bytes) { return {Kind::Bytes, {}, std::move(bytes)}; }
    static CommandReply error(std::string text) { return {Kind::Error, std::move(text), {}}; }
};

// Answers one call, once. It may be called from any thread; the reply reaches the page from the
// main thread.
using ReplyFn = std::function<void(CommandReply)>;

// Takes a command call, or answers false when no command has that name (the caller then answers
// "Command {name} not found").
using CommandHandler = std::function<bool(CommandCall&& call, ReplyFn reply)>;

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
HttpAnswer http_answer(const CommandReply& reply);

}  // namespace qv::shell
