#pragma once
// Reading a user's file whole.

#include <cstdint>
#include <filesystem>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv {

// The largest file read whole: sources and images are held in memory while they are open.
inline constexpr std::uint64_t max_file_size = std::uint64_t{2} << 30;

// The whole file, or a System error with the operating system's answer. Only regular files are read
// (a device, a pipe or a folder would never end or is no document), and only up to `limit` bytes;
// both refusals are InvalidInput naming the path.
Result<Bytes> read_whole_file(const std::filesystem::path& path, std::uint64_t limit = max_file_size);

}  // namespace qv
