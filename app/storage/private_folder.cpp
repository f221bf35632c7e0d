/*
 * Tries the folder itself first and, when its parent is missing, climbs until a `mkdir` no longer
 * fails for that reason, then makes the folders downwards; 64 bounds the climb.
 */
#include "storage/private_folder.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace qv {
namespace {

void make_private(const std::filesystem::path& folder, int depth) {
    if (::mkdir(folder.c_str(), 0700) == 0 || errno != ENOENT || depth == 0 || !folder.has_parent_path() ||
        folder.parent_path() == folder)
        return;
    make_private(folder.parent_path(), depth - 1);
    ::mkdir(folder.c_str(), 0700);
}

}  // namespace

std::filesystem::path private_folder(const std::filesystem::path& parent, std::string_view name) {
    std::filesystem::path folder = parent / name;
    make_private(folder, 64);
    return folder;
}

}  // namespace qv
