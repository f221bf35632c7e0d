#pragma once
// What a start of the program brings with it: the files named on its command line and the folder
// where the program keeps its data.

#include <filesystem>
#include <optional>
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

// The text a command line (program path first) that asks for the usage ("--help", "-h") or the
// version ("--version", "-V") is answered with, on standard output and without a display or a
// window; nothing when it asks for the window. The usage wins when both are asked.
std::optional<std::string> command_line_answer(std::span<const std::string> argv);

}  // namespace qv::shell
