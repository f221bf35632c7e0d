#pragma once
// Threads for long commands. Each long call gets a task thread of its own, which reads the
// arguments and then runs the body: on a worker thread with a 256 MiB stack, reserved rather than
// committed, or, for the few bodies that need no deep stack, on the task thread itself. There is
// no pool, no queue and no limit: calls run side by side and answer as they finish.

#include <functional>
#include <string_view>
#include <system_error>

#include "commands/call.hpp"

namespace qv {

// The work of one call with its arguments; run at most once.
using Job = std::move_only_function<Reply()>;

inline constexpr std::size_t worker_stack_size = std::size_t{1} << 28;
inline constexpr std::string_view worker_panicked_text = "internal error (worker panicked)";
// The answer of a job that fails on its task thread rather than on a worker.
inline constexpr std::string_view task_panicked_text = "internal error (task panicked)";

// Starts `task` on a new thread and returns at once; the operating system's error when the thread
// cannot be started, `task` then dropped without running. A `stack_size` of 0 is the system's.
std::error_code start_task(std::move_only_function<void()> task, std::size_t stack_size = 0);

// Runs the job on a new worker thread and waits for it. An exception escaping the job is answered
// with `worker_panicked_text`; a thread that cannot be made with the operating system's error text,
// the job dropped without running.
Reply run_on_worker(Job job);

// Waits until every task started so far has ended and released what it held.
void wait_for_tasks();

}  // namespace qv
