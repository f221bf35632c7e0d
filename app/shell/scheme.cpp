/*
 * Answers the web view's requests on the custom scheme. A request outside the page root gets 404;
 * a path under "/ipc/" becomes a call, and other paths are looked up as assets. A call is checked
 * for its sender and method, then parsed, and goes to a window operation if its name holds a
 * colon, otherwise to the command handler. Refusals before that point finish the request directly,
 * while later answers pass through a reply object that may be used from any thread and finishes
 * the request through the main context.
 */
#include <libsoup/soup.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "commands/dispatch.hpp"
#include "commands/host_commands.hpp"
#include "shell/shell.hpp"

namespace qv::shell {

namespace {

Bytes read_body(WebKitURISchemeRequest* request) {
    Bytes body;
    // The getter hands over its reference to the stream, so it is released here.
    g_autoptr(GInputStream) stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) return body;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
        if (n <= 0) break;
        body.insert(body.end(), chunk, chunk + n);
    }
    return body;
}

Headers read_headers(WebKitURISchemeRequest* request) {
    Headers headers;
    SoupMessageHeaders* soup = webkit_uri_scheme_request_get_http_headers(request);
    if (soup == nullptr) return headers;
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, soup);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&it, &name, &value) != 0) {
        headers.emplace_back(name, value);
    }
    return headers;
}

// Cuts off the query or fragment before decoding, so an escaped "?" stays part of the name:
// "a%3Fb?x=1" gives "a?b".
std::string decoded_name(std::string_view text) {
    return percent_decode(text.substr(0, text.find_first_of("?#")));
}

// The text is sent as a JSON string, quotes included, so the page can parse an error body like any
// other JSON.
HttpAnswer error_answer(int status, const std::string& text) {
    return {status, "application/json", to_bytes(compact_json(text))};
}

// Carries the request's reference and the answer through the callback's raw pointer;
// finish_on_main takes ownership and frees both.
struct PendingReply {
    GObjectPtr<WebKitURISchemeRequest> request;
    HttpAnswer answer;
};

gboolean finish_on_main(gpointer raw) {
    const std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(raw));
    finish_request(pending->request.get(), std::move(pending->answer));
    return G_SOURCE_REMOVE;
}

// A reply that may come from any thread, and counts only once: the one answer takes the request.
ReplyFn reply_for(WebKitURISchemeRequest* request) {
    struct Once {
        GObjectPtr<WebKitURISchemeRequest> request;
        std::atomic<bool> done{false};
        ~Once() {
            if (!done.load()) {
                // Dropped without an answer: the page must not wait for ever.
                auto* pending = new (std::nothrow)
                    PendingReply{std::move(request), error_answer(500, "the call was not answered")};
                if (pending != nullptr) g_main_context_invoke(nullptr, finish_on_main, pending);
            }
        }
    };
    // Shared because a ReplyFn can be copied: the destructor runs when the last copy goes, and
    // only then is a call known to be unanswered.
    auto once = std::make_shared<Once>();
    once->request = ref_of(request);
    return [once](Reply reply) {
        // The exchange is atomic, so if two threads reply at once one gets through and the other
        // returns without touching the request.
        if (once->done.exchange(true)) return;
        auto* pending = new PendingReply{std::move(once->request), http_answer(std::move(reply))};
        // Runs the function at once if this thread already owns the main context, otherwise queues
        // it there.
        g_main_context_invoke(nullptr, finish_on_main, pending);
    };
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, HttpAnswer answer) {
    // The bytes move to the heap because the stream is read after this function returns. The
    // GBytes takes them over and deletes them with its last reference, which avoids a copy.
    auto* body = new Bytes(std::move(answer.body));
    const auto size = static_cast<gint64>(body->size());
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer b) { delete static_cast<Bytes*>(b); }, body);
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // These headers replace the response's own, so the content type goes in them too.
    soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
    // The response takes ownership of the headers, so they aren't freed here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
}

void Shell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<Shell*>(self)->serve(request);
}

void Shell::serve(WebKitURISchemeRequest* request) {
    const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    if (!uri.starts_with(kPageRoot)) {
        finish_request(request, error_answer(404, "not found"));
        return;
    }
    // The path keeps its leading "/", which the "/ipc/" test relies on.
    const std::string_view path = uri.substr(kOrigin.size());
    if (path.starts_with("/ipc/"))
        serve_call(request, path.substr(std::strlen("/ipc/")));
    else
        serve_asset(request, path);
}

void Shell::serve_asset(WebKitURISchemeRequest* request, std::string_view path) {
    std::optional<Asset> asset = find_asset(path, assets_);
    if (!asset) {
        finish_request(request, error_answer(404, "not found"));
        return;
    }
    finish_request(request, {200, asset->content_type, std::move(asset->bytes)});
}

// Accepts a call only from this window's view while it shows an address under the page root. An
// Origin header may be absent, but if present must equal kOrigin exactly.
bool Shell::call_is_from_our_page(WebKitURISchemeRequest* request) const {
    if (webkit_uri_scheme_request_get_web_view(request) != view_) return false;
    const char* shown = webkit_web_view_get_uri(view_);
    if (shown == nullptr || !std::string_view(shown).starts_with(kPageRoot)) return false;
    // A frame of another origin inside the page would send its own origin.
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    return origin == nullptr || std::string_view(origin) == kOrigin;
}

void Shell::serve_call(WebKitURISchemeRequest* request, std::string_view rest) {
    if (!call_is_from_our_page(request)) {
        finish_request(request,
                       error_answer(403, "calls are accepted only from the program's own interface"));
        return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method == nullptr || std::strcmp(method, "POST") != 0) {
        finish_request(request, error_answer(405, "a call is a POST request"));
        return;
    }
    Call call;
    // Decoded before the colon test below, so "dialog%3Aopen" is treated as "dialog:open".
    call.name = decoded_name(rest);
    call.headers = read_headers(request);
    auto body = read_call_body(call.header("content-type").value_or(""), read_body(request));
    if (!body) {
        finish_request(request, error_answer(400, body.error()));
        return;
    }
    call.body = std::move(*body);
    // From here on the answer goes through reply, which holds its own reference to the request, so
    // it may come after this function has returned.
    ReplyFn reply = reply_for(request);

    if (call.name.find(':') != std::string::npos) {
        const std::optional<NativeOp> op = native_op_named(call.name);
        if (!op) {
            reply(ErrorReply("the operation " + call.name + " is not allowed"));
            return;
        }
        const nlohmann::json* args = std::get_if<nlohmann::json>(&call.body);
        if (args == nullptr) {
            reply(ErrorReply("the operation " + call.name + " takes JSON arguments"));
            return;
        }
        // args points into the local call, so the operation must copy whatever it needs after it
        // returns.
        run_native_op(*this, *op, *args, std::move(reply));
        return;
    }
    // Copied first because the call is moved into the handler, while the name is still needed if
    // the handler returns false. For the same reason reply is passed without a move.
    std::string name = call.name;
    if (!commands_ || !commands_(std::move(call), reply)) reply(ErrorReply(command_not_found_text(name)));
}

}  // namespace qv::shell
