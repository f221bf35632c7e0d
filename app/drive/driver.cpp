/*
 * Runs commands given as lines of JSON and writes one line of JSON per answer to a file
 * descriptor. A request is parsed, turned into a Call and dispatched; the reply callback formats
 * the answer and passes it to Output. Answers may come from other threads and in another order
 * than the requests, so the request's id is repeated in each. Output counts requests before they
 * are handled, and run_driver returns only when the count is back to zero.
 */
#include "drive/driver.hpp"

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/utf8.hpp"
#include "commands/dispatch.hpp"
#include "commands/error_text.hpp"
#include "commands/job_runner.hpp"

namespace qv {
namespace {

// Writes whole lines to the output, one at a time, and counts the calls still unanswered.
class Output {
  public:
    explicit Output(int fd) : fd_(fd) {}

    // Has to come before the matching answer: pending_ is unsigned, and counting down from 0 would
    // wrap to a huge value.
    void expect_answer() {
        const std::lock_guard lock(mutex_);
        ++pending_;
    }

    void answer(std::string line) {
        line += '\n';
        // Held for the whole line, since write may take only part of it and another answer must
        // not slip in between.
        const std::lock_guard lock(mutex_);
        std::string_view rest = line;
        while (!rest.empty()) {
            const ssize_t n = ::write(fd_, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // nobody reads any more; the answers are lost either way
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        // Counted down even if the write broke off, or the final wait would never end once the
        // reader is gone.
        --pending_;
        // Notified under the lock, so the waiter cannot return and destroy this object before
        // notify_all is done.
        answered_.notify_all();
    }

    void wait_until_answered() {
        std::unique_lock lock(mutex_);
        answered_.wait(lock, [&] { return pending_ == 0; });
    }

  private:
    // Not owned: it is never closed here.
    int fd_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::size_t pending_ = 0;
};

// json_text is inserted as it stands and must already be JSON: id 7, member ok and text [] give
// {"id":7,"ok":[]}.
std::string answer_line(const json::Value& id, std::string_view member, std::string_view json_text) {
    std::string line = "{\"id\":";
    json::append_json(line, id);
    line += ",\"";
    line += member;
    line += "\":";
    line += json_text;
    line += '}';
    return line;
}

std::string error_line(const json::Value& id, std::string_view text) {
    return answer_line(id, "error", json::to_json(std::string_view(text)));
}

// An empty TMPDIR counts as unset.
std::filesystem::path temporary_folder() {
    const char* folder = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): nothing sets it
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// A raw answer saved to a new file, answered with its path.
std::string bytes_line(const json::Value& id, const Bytes& bytes) {
    std::string path = (temporary_folder() / "quirevale-drive-XXXXXX.bin").string();
    // Fills in the six X in place and keeps the last 4 characters, ".bin", so path then holds the
    // real name.
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return error_line(id, io_error_text(last_os_error()));
    ByteView rest = bytes;
    std::optional<std::string> error;
    while (!rest.empty() && !error) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            error = io_error_text(last_os_error());
        else
            rest = rest.subspan(static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (error) return error_line(id, *error);
    return answer_line(id, "bytesFile", json::to_json(path_text(path)));
}

std::string reply_line(const json::Value& id, const Reply& reply) {
    if (const auto* ok = std::get_if<JsonReply>(&reply)) return answer_line(id, "ok", ok->text);
    if (const auto* bytes = std::get_if<BytesReply>(&reply)) return bytes_line(id, bytes->bytes);
    return error_line(id, std::get<ErrorReply>(reply).text);
}

// The call a request line describes, or the text to answer it with.
std::expected<Call, std::string> read_request(const json::Value& request) {
    Call call;
    const auto command = request.find("command");
    if (command == request.end() || !command->is_string())
        return std::unexpected("request without a command");
    call.name = command->get<std::string>();

    // bodyFile wins over args; with neither, the command gets an empty object.
    if (const auto file = request.find("bodyFile"); file != request.end()) {
        if (!file->is_string()) return std::unexpected("bodyFile must be a path");
        auto bytes = read_whole_file(path_from_text(file->get<std::string>()));
        if (!bytes) return std::unexpected(error_text(bytes.error()));
        call.body = std::move(*bytes);
    } else if (const auto args = request.find("args"); args != request.end()) {
        call.body = *args;
    } else {
        call.body = json::Value::object();
    }

    // Headers that are not strings are dropped without an error.
    if (const auto headers = request.find("headers"); headers != request.end() && headers->is_object()) {
        for (const auto& [name, value] : headers->items())
            if (value.is_string()) call.headers.emplace_back(name, value.get<std::string>());
    }
    return call;
}

}  // namespace

void run_driver(AppState& state, std::istream& input, int output_fd) {
    Output output(output_fd);
    std::string line;
    while (std::getline(input, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // Counted before parsing, because a broken line is answered too, with a null id.
        output.expect_answer();
        auto request = json::parse_json_value(line);
        if (!request || !request->is_object()) {
            output.answer(error_line(
                nullptr, request ? "request must be an object" : json_error_text(request.error())));
            continue;
        }
        json::Value id = request->value("id", json::Value());
        auto call = read_request(*request);
        if (!call) {
            output.answer(error_line(id, call.error()));
            continue;
        }
        const std::string name = call->name;
        // The callback may outlive this round of the loop, so it copies id. It refers to output,
        // which stays alive until the wait below is over.
        const bool known = dispatch_command(state, std::move(*call), [&output, id](const Reply& reply) {
            output.answer(reply_line(id, reply));
        });
        if (!known) output.answer(error_line(id, command_not_found_text(name)));
    }
    output.wait_until_answered();
    wait_for_tasks();
}

}  // namespace qv
