/*
 * Reads a command line in two independent ways: as files to open and as a question to answer with
 * text. Both pass over the program path and neither looks at the disk.
 */
#include "shell/startup.hpp"

#include <cstdlib>
#include <system_error>

#include "shell/config.hpp"

namespace qv::shell {

std::vector<std::string> startup_file_args(std::span<const std::string> argv,
                                           const std::filesystem::path& cwd) {
    std::vector<std::string> files;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (!arg.empty() && arg.front() == '-') continue;
        // An empty argument is kept out of the join, which would turn it into the folder itself
        // with a slash at its end. Without a `cwd` a relative path stays relative.
        if (arg.empty() || arg.front() == '/' || cwd.empty())
            files.push_back(arg);
        else
            files.push_back((cwd / arg).string());
    }
    return files;
}

namespace {

constexpr const char* kUsage =
    "Usage: quirevale [FILE...]\n"
    "A workbench for PDF documents in Hebrew and English.\n"
    "\n"
    "Opens its window with the PDF files, images and projects (.qvale) given. When the\n"
    "program runs already, the files open in its window.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";

}  // namespace

std::optional<std::string> command_line_answer(std::span<const std::string> argv) {
    bool usage = false;
    bool version = false;
    // Taking `subspan(1)` of an empty span is undefined, so an empty command line starts at 0.
    for (const std::string& arg : argv.subspan(argv.empty() ? 0 : 1)) {
        usage = usage || arg == "--help" || arg == "-h";
        version = version || arg == "--version" || arg == "-V";
    }
    if (usage) return kUsage;
    if (version) return std::string(kDisplayName) + " " + kVersion + "\n";
    return std::nullopt;
}

}  // namespace qv::shell
