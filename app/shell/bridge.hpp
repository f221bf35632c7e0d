#pragma once
// The one road between the interface and the program: POST quirevale://app/ipc/<name>. A name with a
// colon is an operation of the window itself; any other is one of the application's commands.
//
// - The page is quirevale://app/index.html; every file of ui/dist is quirevale://app/<path>, and a
//   path that names no file gets index.html. Calls come only from our own page; others get 403.
// - A call's body is JSON ("application/json"; empty counts as {}) or raw bytes
//   ("application/octet-stream": add_asset, write_bytes, with their headers "x-remove-bg", "x-path").
//   The answer is 200 with the compact JSON result or the bytes, or a non-2xx status whose body is a
//   JSON string holding the error text; an unknown command answers "Command {name} not found".
// - The window's own operations (NativeOp in config.hpp; ui/src/shell/native.ts types them):
//   dialog:open, dialog:save (the chosen filter's extension added, and the replacement asked in the
//   texts given), dialog:message, opener:open-path, opener:open-url (http, https, mailto, tel),
//   opener:reveal, window:set-title, window:close, process:restart, updater:source, updater:check,
//   updater:install.
// - Events reach the page through window.__quirevaleEvent(name, payload); those sent before it exists
//   wait in window.__quirevalePending. They are "open-files" (absolute paths), "file-drag-enter" and
//   "file-drag-leave", "file-drop" ({paths, x, y} in CSS pixels), "update-progress" ({received,
//   total, finished}), "export-progress" ({done, total, reading?}) and "close-requested" (the window
//   stays until the page calls window:close; with no page loaded it closes at once).
// - Paths are bytes: in JSON, valid UTF-8 stands as it is and each byte of an invalid sequence as
//   U+10FF00 + byte (path_text in base/utf8.hpp); the page sends a path back exactly as it came.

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
