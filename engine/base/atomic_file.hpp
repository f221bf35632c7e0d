#pragma once
// Writing a whole file so that readers see either the old content or the new, never a mix.

#include <expected>
#include <filesystem>
#include <string>

#include "base/bytes.hpp"

namespace qv {

// Writes `content` to a new temporary file in the target's folder (its name ends in ".tmp-qvale"),
// syncs it, gives it the target's permissions and renames it over the target. Concurrent writes
// to one target each use their own temporary file; the last rename wins.
//
// Errors, as the commands answer them: "cannot write {target}: {os error}" when the temporary file
// cannot be created, written or synced, and the system's error text alone when the rename fails.
// On any failure the target is left as it was and the temporary file is removed.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, ByteView content);

}  // namespace qv
