#pragma once
// For tests only: a disk that fills up. Under a file-size limit a write fails part of the way
// through with EFBIG, as on a full disk, and SIGXFSZ is ignored so that the test goes on.

#include <sys/resource.h>

#include <csignal>

namespace qv {

// Runs `body` with files limited to `bytes`, then lifts the limit, and answers what it answered.
template <typename F>
decltype(auto) with_file_size_limit(rlim_t bytes, F&& body) {
    struct Restore {
        rlimit saved{};
        void (*handler)(int) = SIG_DFL;
        ~Restore() {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, handler);
        }
    } restore;
    ::getrlimit(RLIMIT_FSIZE, &restore.saved);
    restore.handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = restore.saved;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
    return body();
}

}  // namespace qv
