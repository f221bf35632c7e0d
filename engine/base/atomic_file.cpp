#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "base/error.hpp"
#include "base/hash.hpp"

namespace qv {
namespace {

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

// Renames without replacing: where the file system cannot do that in one call, a link that fails
// on an existing name does the same.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

void sync_folder(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path temporary, int fd)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::exchange(other.fd_, -1)) {}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

EngineError AtomicFile::write_error(std::error_code error) const {
    return EngineError::system(error, "cannot write " + target_.string());
}

Result<AtomicFile> AtomicFile::create(const std::filesystem::path& target) {
    const auto cannot_write = [&](std::error_code error) {
        return fail(EngineError::system(error, "cannot write " + target.string()));
    };
    if (!target.has_filename())
        return cannot_write(std::make_error_code(std::errc::no_such_file_or_directory));
    int fd = -1;
    std::filesystem::path path;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        path = temporary_name(target);
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return cannot_write(last_os_error());
    return AtomicFile(target, std::move(path), fd);
}

Status AtomicFile::write(ByteView content) {
    if (auto error = write_all(fd_, content)) return fail(write_error(error));
    return {};
}

Status AtomicFile::commit(Replace replace) {
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd_, existing.st_mode & 07777);  // a failure leaves the usual mode, no more
    if (::fsync(fd_) != 0) return fail(write_error(last_os_error()));
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return fail(write_error(last_os_error()));

    const int renamed = replace == Replace::Existing ? ::rename(temporary_.c_str(), target_.c_str())
                                                     : rename_no_replace(temporary_, target_);
    if (renamed != 0) return fail(EngineError::system(last_os_error()));
    temporary_.clear();
    // Makes the rename itself durable; the new content is in place whatever this answers.
    sync_folder(target_);
    return {};
}

Status write_file_atomically(const std::filesystem::path& target, ByteView content) {
    AtomicFile file = QV_TRY(AtomicFile::create(target));
    QV_TRY(file.write(content));
    return file.commit();
}

}  // namespace qv
