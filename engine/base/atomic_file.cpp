#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/error.hpp"
#include "base/hash.hpp"

namespace qv {
namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, so that a failure to close is seen.
    std::error_code close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? std::error_code() : last_os_error();
    }

  private:
    int fd_;
};

// Removes the temporary file unless the rename took it.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void keep() { path_.clear(); }

  private:
    std::filesystem::path path_;
};

std::filesystem::path temporary_name(const std::filesystem::path& target) {
    std::string name = target.stem().string();
    if (name.empty()) name = target.filename().string();
    name.resize(std::min<std::size_t>(name.size(), 200));  // room for the suffix within NAME_MAX
    return target.parent_path() / (name + "." + new_random_id().substr(0, 12) + ".tmp-qvale");
}

std::error_code write_all(int fd, ByteView content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_os_error();
        }
        if (n == 0) return short_write_error();
        content = content.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& target, ByteView content) {
    const auto cannot_write = [&](std::error_code error) {
        return fail(EngineError::system(error, "cannot write " + target.string()));
    };
    if (!target.has_filename())
        return cannot_write(std::make_error_code(std::errc::no_such_file_or_directory));

    int fd = -1;
    std::filesystem::path path;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        path = temporary_name(target);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    FileDescriptor file(fd);
    if (!file.valid()) return cannot_write(last_os_error());
    TemporaryFile temporary(path);

    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(file.get(), existing.st_mode & 07777);  // a failure leaves the usual mode, no more

    if (auto error = write_all(file.get(), content)) return cannot_write(error);
    if (::fsync(file.get()) != 0) return cannot_write(last_os_error());
    if (auto error = file.close()) return cannot_write(error);

    if (::rename(path.c_str(), target.c_str()) != 0) return fail(EngineError::system(last_os_error()));
    temporary.keep();

    // Make the rename itself durable; the new content is in place whatever this answers.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace qv
