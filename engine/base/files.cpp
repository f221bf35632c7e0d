/*
 * Opens regular files and reads them whole within a size limit. read_whole_file opens through
 * ReadableFile, checks the size found at opening, then reads in chunks until a read gives 0 and
 * checks the limit again before it stores each chunk.
 */
#include "base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace qv {
namespace {

std::string size_text(std::uint64_t bytes) {
    // Units are used for exact multiples only: 2147483648 gives "2 GiB", 1610612736 gives "1536
    // MiB" and 1000 gives "1000 bytes".
    if (bytes >= (std::uint64_t{1} << 30) && bytes % (std::uint64_t{1} << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

Result<ReadableFile> ReadableFile::open(const std::filesystem::path& path) {
    // O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(EngineError::system(last_os_error()));
    // The object owns the descriptor from here on, so the early returns below close it.
    ReadableFile file(fd, 0);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(EngineError::system(last_os_error()));
    if (S_ISDIR(info.st_mode))
        return fail(EngineError::system(std::make_error_code(std::errc::is_a_directory)));
    if (!S_ISREG(info.st_mode))
        return fail(EngineError::invalid_input(path.string() + " is not a regular file"));
    file.size_ = static_cast<std::uint64_t>(info.st_size);
    return file;
}

// The source is left with -1, so its destructor does not close the descriptor a second time.
ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

ReadableFile::~ReadableFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t> ReadableFile::read(std::span<std::uint8_t> buffer) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return fail(EngineError::system(last_os_error()));
    }
}

Result<Bytes> read_whole_file(const std::filesystem::path& path, std::uint64_t limit) {
    ReadableFile file = QV_TRY(ReadableFile::open(path));
    const auto too_large = [&] {
        return fail(EngineError::invalid_input(path.string() + " is larger than " + size_text(limit)));
    };
    if (file.size() > limit) return too_large();

    Bytes bytes;
    // The limit check above bounds this reservation.
    bytes.reserve(static_cast<std::size_t>(file.size()));
    std::array<std::uint8_t, 1 << 16> chunk{};
    for (;;) {
        const std::size_t n = QV_TRY(file.read(chunk));
        if (n == 0) break;
        // The file may grow while it is read.
        if (bytes.size() + n > limit) return too_large();
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return bytes;
}

}  // namespace qv
