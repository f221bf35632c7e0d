#pragma once
// For tests only: disks that fill up.
//
// Under a file-size limit a write fails part of the way through with EFBIG, as on a full disk, and
// SIGXFSZ is ignored so that the test goes on. A small tmpfs is a disk that really fills: ENOSPC,
// with the space that a truncation frees given back, which a file-size limit cannot show.

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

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

// A tmpfs of `bytes` mounted on `folder` (made when missing) for the object's lifetime. Mounting
// needs root; when it cannot be done `why_not` says why, for the test to skip with.
class SmallDisk {
  public:
    SmallDisk(std::filesystem::path folder, std::size_t bytes) : folder_(std::move(folder)) {
        std::error_code ignored;
        std::filesystem::create_directories(folder_, ignored);
        if (::geteuid() != 0) {
            why_not_ = "mounting a small tmpfs needs root";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (why_not_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
    }

    bool mounted() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::string why_not_;
};

}  // namespace qv
