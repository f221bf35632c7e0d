#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

#include "base/bytes.hpp"

namespace qv {

// The whole file, or the operating system's error.
std::expected<Bytes, std::error_code> read_whole_file(const std::filesystem::path& path);

}  // namespace qv
