/*
 * Runs long commands on threads of their own and decides when each may start. Detached tasks are
 * counted under one mutex so that wait_for_tasks can tell when they are gone, while a worker is
 * joined by the thread that asked for it. LongCallQueue is separate from that count: it hands out
 * tickets and lets bodies start in ticket order, up to a fixed number at once.
 */
#include "commands/job_runner.hpp"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/error.hpp"
#include "commands/error_text.hpp"

namespace qv {
namespace {

struct TaskCount {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = 0;
};

TaskCount& task_count() {
    static TaskCount count;
    return count;
}

void task_ended() {
    TaskCount& count = task_count();
    const std::lock_guard lock(count.mutex);
    --count.running;
    count.ended.notify_all();
}

void* task_main(void* argument) {
    {
        // The inner scope destroys the task and all it captured before task_ended runs; otherwise
        // wait_for_tasks could return while those objects were still alive.
        std::unique_ptr<std::move_only_function<void()>> task(
            static_cast<std::move_only_function<void()>*>(argument));
        (*task)();
    }
    task_ended();
    return nullptr;
}

// Lives on the stack of run_on_worker, which is sound only because that function joins the thread
// before returning.
struct WorkerRun {
    Job job;
    std::optional<Reply> reply;
};

void* worker_main(void* argument) {
    auto& run = *static_cast<WorkerRun*>(argument);
    Job job = std::move(run.job);  // its inputs are released here, on the worker, when it ends
    try {
        run.reply = job();
    } catch (...) {
        run.reply = ErrorReply{std::string(worker_panicked_text)};
    }
    return nullptr;
}

class ThreadAttributes {
  public:
    ThreadAttributes() { ::pthread_attr_init(&attributes_); }
    ~ThreadAttributes() { ::pthread_attr_destroy(&attributes_); }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    pthread_attr_t* get() { return &attributes_; }

  private:
    pthread_attr_t attributes_{};
};

}  // namespace

std::error_code start_task(std::move_only_function<void()> task, std::size_t stack_size) {
    {
        // Counted before the thread exists, so a wait_for_tasks that follows at once cannot miss
        // it; a failed start takes the count back.
        const std::lock_guard lock(task_count().mutex);
        ++task_count().running;
    }
    auto owned = std::make_unique<std::move_only_function<void()>>(std::move(task));
    ThreadAttributes attributes;
    ::pthread_attr_setdetachstate(attributes.get(), PTHREAD_CREATE_DETACHED);
    int error = stack_size > 0 ? ::pthread_attr_setstacksize(attributes.get(), stack_size) : 0;
    pthread_t thread{};
    if (error == 0) error = ::pthread_create(&thread, attributes.get(), task_main, owned.get());
    if (error != 0) {
        owned.reset();
        task_ended();
        return {error, std::system_category()};
    }
    // The new thread may already have run and deleted the task, so the pointer is only let go here
    // and must not be followed.
    owned.release();  // NOLINT(bugprone-unused-return-value): the thread owns it now
    return {};
}

Reply run_on_worker(Job job) {
    WorkerRun run{std::move(job), std::nullopt};
    ThreadAttributes attributes;
    if (const int error = ::pthread_attr_setstacksize(attributes.get(), worker_stack_size))
        return ErrorReply{io_error_text({error, std::system_category()})};
    pthread_t thread{};
    if (const int error = ::pthread_create(&thread, attributes.get(), worker_main, &run)) {
        run.job = nullptr;
        return ErrorReply{io_error_text({error, std::system_category()})};
    }
    ::pthread_join(thread, nullptr);
    // The reply is always set by now: worker_main fills it from the job or from its catch, and the
    // join makes that write visible here.
    return std::move(*run.reply);
}

std::size_t long_calls_at_once() {
    // hardware_concurrency may answer 0 when the number is unknown, which gives 2 here; 8 cores
    // give 8.
    return std::max<std::size_t>(std::thread::hardware_concurrency(), 2);
}

std::uint64_t LongCallQueue::take_ticket() {
    const std::lock_guard lock(mutex_);
    return next_ticket_++;
}

void LongCallQueue::pass_withdrawn() {
    while (withdrawn_.erase(next_turn_) > 0) ++next_turn_;
}

void LongCallQueue::wait_for_turn(std::uint64_t ticket) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ticket == next_turn_ && running_ < at_once_; });
    ++running_;
    // The turn moves on at the start of a body, not its end, so the next ticket can run alongside
    // while there is room.
    ++next_turn_;
    pass_withdrawn();
    // All waiters are woken because only the one holding the next ticket can go on, and a single
    // wake-up might reach another.
    changed_.notify_all();
}

void LongCallQueue::withdraw(std::uint64_t ticket) {
    const std::lock_guard lock(mutex_);
    // Only for a ticket that has not had its turn: a passed one would stay in the set and falsify
    // waiting().
    withdrawn_.insert(ticket);
    pass_withdrawn();
    changed_.notify_all();
}

void LongCallQueue::end_turn() {
    const std::lock_guard lock(mutex_);
    // Must be called exactly once for each wait_for_turn that returned, as the count is unsigned
    // and would wrap below 0.
    --running_;
    changed_.notify_all();
}

std::size_t LongCallQueue::running() const {
    const std::lock_guard lock(mutex_);
    return running_;
}

std::size_t LongCallQueue::waiting() const {
    const std::lock_guard lock(mutex_);
    // With 5 tickets given out, the turn at 2 and ticket 3 withdrawn, this is 5 - 2 - 1 = 2 calls
    // waiting.
    return static_cast<std::size_t>(next_ticket_ - next_turn_) - withdrawn_.size();
}

LongCallQueue& long_call_queue() {
    static LongCallQueue queue(long_calls_at_once());
    return queue;
}

void wait_for_tasks() {
    TaskCount& count = task_count();
    std::unique_lock lock(count.mutex);
    // Must not be called from a counted task, which would wait for its own end.
    count.ended.wait(lock, [&] { return count.running == 0; });
}

}  // namespace qv
