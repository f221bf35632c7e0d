#pragma once
// What a start of the program brings with it: the files named on its command line and the folder
// where the program keeps its data.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qv::shell {

// The files of a command line (program path first): every later argument that is empty or does not
// begin with "-", in order. A relative path is resolved against `cwd`, the folder the program was
// started from, which for a second start is not the running program's folder. An empty argument stays
// empty; nothing is required to exist.
std::vector<std::string> startup_file_args(std::span<const std::string> argv,
                                           const std::filesystem::path& cwd);

}  // namespace qv::shell
