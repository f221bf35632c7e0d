#pragma once
// Threads for long commands. Each long call gets a task thread of its own, which reads the
// arguments and then runs the body: on a worker thread with a 256 MiB stack, reserved rather than
// committed, or, for the few bodies that need no deep stack, on the task thread itself. At most
// one body per core runs at once (long_calls_at_once); the calls beyond wait for their turn in the
// order they were delivered, and answer as they finish. Short calls never wait here, nor do the
// long commands whose work is small and bounded (Command::quick), so no heavy call holds them up.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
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

// How many long calls run their bodies at once: the machine's cores, and at least two.
std::size_t long_calls_at_once();

// The turns of long calls. A call takes a ticket as it is delivered, so that turns follow the order
// of delivery whatever order the task threads start in; it then waits for its turn, or withdraws
// the ticket when it will not run (an argument error), and ends its turn when its body has ended.
class LongCallQueue {
  public:
    explicit LongCallQueue(std::size_t at_once) : at_once_(at_once) {}

    std::uint64_t take_ticket();
    void wait_for_turn(std::uint64_t ticket);
    void withdraw(std::uint64_t ticket);
    void end_turn();

    // Bodies running now, and calls holding a ticket that have not started.
    std::size_t running() const;
    std::size_t waiting() const;

  private:
    void pass_withdrawn();  // with the lock held

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t at_once_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t next_turn_ = 0;
    std::size_t running_ = 0;
    std::set<std::uint64_t> withdrawn_;
};

// The queue that every long command of the table goes through.
LongCallQueue& long_call_queue();

// Waits until every task started so far has ended and released what it held.
void wait_for_tasks();

}  // namespace qv
