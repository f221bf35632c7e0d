#include "writer/release_later.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>

namespace qv {
namespace {

class Releaser {
  public:
    Releaser() : thread_([this](const std::stop_token& stop) { run(stop); }) {}

    void add(std::shared_ptr<void> owned) {
        {
            const std::lock_guard lock(mutex_);
            pending_.push_back(std::move(owned));
        }
        wake_.notify_one();
    }

  private:
    // Drains the queue even once asked to stop, so nothing handed over outlives the process' end.
    void run(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, stop, [&] { return !pending_.empty(); });
            if (pending_.empty()) return;
            std::shared_ptr<void> next = std::move(pending_.front());
            pending_.pop_front();
            lock.unlock();
            next.reset();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::shared_ptr<void>> pending_;
    std::jthread thread_;  // last: it starts once the rest exists, and is stopped and joined first
};

}  // namespace

void release_shared_later(std::shared_ptr<void> owned) {
    static Releaser releaser;
    releaser.add(std::move(owned));
}

}  // namespace qv
