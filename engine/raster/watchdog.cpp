/*
 * Keeps a table of cookies and deadlines, served by one background thread that sets abort on those
 * whose time is up. A guard registers its cookie on construction and removes it on destruction.
 * The first registration starts the thread, which sleeps until the nearest deadline or a new
 * entry. One mutex covers the table, the counters and the writes to cookies.
 */
#include "raster/watchdog.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace qv::raster {

namespace {

using Clock = std::chrono::steady_clock;

class Watchdog {
  public:
    static Watchdog& instance() {
        static Watchdog watchdog;
        return watchdog;
    }

    std::uint64_t watch(fz_cookie& cookie, Clock::time_point deadline) {
        std::lock_guard lock(mutex_);
        const std::uint64_t ticket = ++last_ticket_;
        watched_.emplace(ticket, Entry{&cookie, deadline});
        ++generation_;
        if (!thread_.joinable()) thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
        wake_.notify_one();
        return ticket;
    }

    // Takes the same mutex as the scan, so once this returns the thread no longer touches the
    // cookie and its owner may destroy it.
    void release(std::uint64_t ticket) {
        std::lock_guard lock(mutex_);
        watched_.erase(ticket);
    }

  private:
    struct Entry {
        fz_cookie* cookie;
        Clock::time_point deadline;
    };

    Watchdog() = default;
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            if (thread_.joinable()) thread_.request_stop();
        }
        wake_.notify_one();
    }

    void run(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            Clock::time_point next = Clock::time_point::max();
            const Clock::time_point now = Clock::now();
            for (auto& [ticket, entry] : watched_) {
                // MuPDF polls the flag between operators; a plain store is how it expects to be told.
                if (entry.deadline <= now)
                    entry.cookie->abort = 1;
                else
                    next = std::min(next, entry.deadline);
            }
            // A new entry may have an earlier deadline than the one waited for.
            const std::uint64_t seen = generation_;
            const auto changed = [&] { return generation_ != seen; };
            if (next == Clock::time_point::max())
                wake_.wait(lock, stop, changed);
            else
                wake_.wait_until(lock, stop, next, changed);
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::map<std::uint64_t, Entry> watched_;
    std::uint64_t last_ticket_ = 0;
    std::uint64_t generation_ = 0;
    // Declared last so that it is destroyed, and thereby joined, before the mutex and map it uses.
    std::jthread thread_;
};

}  // namespace

WatchdogGuard::WatchdogGuard(fz_cookie& cookie, std::chrono::milliseconds limit) {
    if (limit.count() <= 0) {
        cookie.abort = 1;
        return;
    }
    ticket_ = Watchdog::instance().watch(cookie, Clock::now() + limit);
}

WatchdogGuard::~WatchdogGuard() {
    // Tickets start at 1, so 0 means the constructor aborted at once and registered nothing.
    if (ticket_ != 0) Watchdog::instance().release(ticket_);
}

}  // namespace qv::raster
