#include "base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qv {
namespace {

std::string size_text(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 30) && bytes % (std::uint64_t{1} << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

Result<Bytes> read_whole_file(const std::filesystem::path& path, std::uint64_t limit) {
    // Non-blocking, so that opening a pipe or a terminal does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(EngineError::system(last_os_error()));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(EngineError::system(last_os_error()));
    if (S_ISDIR(info.st_mode))
        return fail(EngineError::system(std::make_error_code(std::errc::is_a_directory)));
    if (!S_ISREG(info.st_mode))
        return fail(EngineError::invalid_input(path.string() + " is not a regular file"));
    const auto too_large = [&] {
        return fail(EngineError::invalid_input(path.string() + " is larger than " + size_text(limit)));
    };
    if (static_cast<std::uint64_t>(info.st_size) > limit) return too_large();

    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(EngineError::system(last_os_error()));
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) return too_large();
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

}  // namespace qv
