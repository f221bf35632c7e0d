#pragma once
// The one entry of every command call, from the window and from the driver.

#include <string>
#include <string_view>

#include "commands/call.hpp"
#include "commands/state.hpp"

namespace qv {

// Answers whether the name is a command (matched exactly, case included). When it is, `reply` is
// called exactly once: at once for a short command, which runs on the calling thread, and later,
// from another thread, for a long one, which reads its arguments and runs on threads of its own
// while this returns at once. When it is not, `reply` is not called and the caller answers
// command_not_found_text(name).
//
// `state` must outlive every call; the driver and the window wait for running calls with
// wait_for_tasks() (job_runner.hpp) before they let it go.
bool dispatch_command(AppState& state, Call call, ReplyFn reply);

std::string command_not_found_text(std::string_view name);

}  // namespace qv
