#pragma once
// Writing a whole file so that readers see either the old content or the new, never a mix.

#include <filesystem>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv {

// Writes `content` to a new temporary file in the target's folder (its name ends in ".tmp-qvale"),
// syncs it, gives it the target's permissions and renames it over the target. Concurrent writes
// to one target each use their own temporary file; the last rename wins.
//
// Errors are System: with the context "cannot write {target}" when the temporary file cannot be
// created, written or synced, and without context when the rename fails. On any failure the target
// is left as it was and the temporary file is removed.
Status write_file_atomically(const std::filesystem::path& target, ByteView content);

}  // namespace qv
