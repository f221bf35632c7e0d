#pragma once
// One command call as the window or the driver delivers it, and the three forms of its answer.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/json.hpp"

namespace qv {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Call {
    std::string name;
    // The arguments, normally an object keyed by camelCase names, or the raw bytes of the two
    // commands that take a file's content (add_asset, write_bytes).
    std::variant<json::Value, Bytes> body;
    Headers headers;

    const json::Value* arguments() const { return std::get_if<json::Value>(&body); }
    const Bytes* raw_body() const { return std::get_if<Bytes>(&body); }
    // The value of the header, whose name is matched without regard to case as HTTP does.
    std::optional<std::string_view> header(std::string_view header_name) const;
};

// A reply that is already JSON text, such as a record written by its own writer.
struct JsonText {
    std::string text;
};

struct JsonReply {
    std::string text;  // compact JSON
};

struct BytesReply {
    Bytes bytes;
};

struct ErrorReply {
    std::string text;  // shown to the user as it is
};

using Reply = std::variant<JsonReply, BytesReply, ErrorReply>;

// Called exactly once per call, possibly later and on any thread: long commands answer from the
// thread that ran them.
using ReplyFn = std::function<void(Reply)>;

}  // namespace qv
