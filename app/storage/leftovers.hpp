#pragma once
// What a killed process of ours leaves behind: the atomic writer's temporary files, beside the files
// it was writing (a project, an export) and in the data directory's own folders.

#include <cstddef>
#include <filesystem>

namespace qv {

// Takes the data directory for this process, for as long as it runs. From now on the writer notes
// each temporary file it makes in the folder "pending" of the data directory. When no other process
// of ours has the directory, the temporary files that earlier processes noted and left are removed,
// and so is every file of a temporary's name in the data directory's folders, where no user keeps
// files. A file is removed only when it is provably ours: a user's file never is, whatever its name.
// Answers how many files were removed.
std::size_t take_data_dir(const std::filesystem::path& data_dir);

}  // namespace qv
