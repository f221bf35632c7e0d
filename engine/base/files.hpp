#pragma once
// Reading a user's file: opened without waiting on it, and only when it is a regular file.

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv {

// The largest file read whole: sources and images are held in memory while they are open.
inline constexpr std::uint64_t max_file_size = std::uint64_t{2} << 30;

// A regular file open for reading. Opening never blocks, so that a pipe or a terminal does not wait
// for a writer; a folder is a System error (EISDIR), and a device, a pipe or a socket is refused as
// InvalidInput naming the path, since it could never end or is no document.
class ReadableFile {
  public:
    static Result<ReadableFile> open(const std::filesystem::path& path);

    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&&) = delete;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    // The size when opened; the file may grow or shrink while it is read.
    std::uint64_t size() const { return size_; }
    // The count of bytes read into `buffer`, 0 at the end; an interrupted read is tried again.
    Result<std::size_t> read(std::span<std::uint8_t> buffer);

  private:
    ReadableFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    std::uint64_t size_;
};

// The whole file, or a System error with the operating system's answer. Only regular files are read
// as ReadableFile opens them, and only up to `limit` bytes, which is refused as InvalidInput naming
// the path.
Result<Bytes> read_whole_file(const std::filesystem::path& path, std::uint64_t limit = max_file_size);

}  // namespace qv
