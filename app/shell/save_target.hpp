#pragma once
// Where the native file dialogs start, and what the save dialog answers.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace qv::shell {

struct SuggestedTarget {
    std::filesystem::path folder;  // empty: the dialog's own choice
    std::string name;              // never holds a "/"
};

// Splits the interface's default path into the deepest existing folder it names and a file name.
// Whatever follows that folder is the name, with any "/" in it replaced, so that a document called
// "1/2" suggests "1_2.pdf" instead of a folder that does not exist.
SuggestedTarget split_default_path(std::string_view default_path);

// The path with the chosen filter's first extension added, unless it already ends with one of the
// filter's extensions (in any letter case). GTK's save dialog adds none itself.
std::string with_filter_extension(std::string path, std::span<const std::string> extensions);

}  // namespace qv::shell
