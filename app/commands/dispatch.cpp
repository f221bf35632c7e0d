#include "commands/dispatch.hpp"

#include <optional>

#include "base/error.hpp"
#include "commands/command.hpp"
#include "commands/error_text.hpp"

namespace qv {
namespace {

// The body of a short command runs on the window's thread, so nothing may escape it.
inline constexpr std::string_view command_panicked_text = "internal error (command panicked)";

Reply run_now(const Command& command, AppState& state, Call& call) {
    try {
        Prepared job = command.prepare(command, state, call);
        if (!job) return ErrorReply{std::move(job).error()};
        return (*job)();
    } catch (...) {
        return ErrorReply{std::string(command_panicked_text)};
    }
}

// Holds the call's turn while its body runs; a call without a ticket holds none.
class Turn {
  public:
    Turn(LongCallQueue& queue, std::optional<std::uint64_t> ticket)
        : queue_(queue), held_(ticket.has_value()) {
        if (held_) queue_.wait_for_turn(*ticket);
    }
    ~Turn() {
        if (held_) queue_.end_turn();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

  private:
    LongCallQueue& queue_;
    bool held_;
};

Reply run_long(const Command& command, AppState& state, Call& call, std::optional<std::uint64_t> ticket) {
    LongCallQueue& queue = long_call_queue();
    const auto withdraw = [&] {
        if (ticket) queue.withdraw(*ticket);
    };
    Prepared job;
    try {
        job = command.prepare(command, state, call);
    } catch (...) {
        withdraw();
        return ErrorReply{std::string(task_panicked_text)};
    }
    if (!job) {
        withdraw();
        return ErrorReply{std::move(job).error()};
    }
    const Turn turn(queue, ticket);
    if (command.kind == CommandKind::Worker) return run_on_worker(std::move(*job));
    try {
        return (*job)();
    } catch (...) {
        if (!command.fallback.empty()) return JsonReply{std::string(command.fallback)};
        return ErrorReply{std::string(task_panicked_text)};
    }
}

}  // namespace

std::string command_not_found_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

bool dispatch_command(AppState& state, Call call, ReplyFn reply) {
    const Command* command = find_command(call.name);
    if (command == nullptr) return false;
    run_command(*command, state, std::move(call), std::move(reply));
    return true;
}

void run_command(const Command& command, AppState& state, Call call, ReplyFn reply) {
    if (command.kind == CommandKind::Sync) {
        reply(run_now(command, state, call));
        return;
    }
    // The reply is shared so that it outlives a task thread that cannot be started.
    auto shared_reply = std::make_shared<ReplyFn>(std::move(reply));
    auto shared_call = std::make_shared<Call>(std::move(call));
    // The ticket is taken here, on the delivering thread, so that turns follow the calls' order.
    const std::optional<std::uint64_t> ticket =
        command.quick ? std::nullopt : std::optional(long_call_queue().take_ticket());
    const std::error_code error = start_task([command, &state, shared_call, shared_reply, ticket] {
        (*shared_reply)(run_long(command, state, *shared_call, ticket));
    });
    if (error) {
        if (ticket) long_call_queue().withdraw(*ticket);
        (*shared_reply)(ErrorReply{io_error_text(error)});
    }
}

}  // namespace qv
