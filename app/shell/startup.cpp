#include "shell/startup.hpp"

#include <sys/stat.h>
#include <unistd.h>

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
        if (arg.empty() || arg.front() == '/' || cwd.empty())
            files.push_back(arg);
        else
            files.push_back((cwd / arg).string());
    }
    return files;
}

std::filesystem::path resolve_data_directory() {
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / kAppIdentifier;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share" / kAppIdentifier;
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    return tmp / "quirevale";
}

void create_data_directory(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0) {
        // It was there already (perhaps made by an older build with the default mode): keep it private
        // when it is ours.
        struct stat info {};
        if (::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
            (info.st_mode & 0077) != 0)
            ::chmod(dir.c_str(), 0700);
    }
}

}  // namespace qv::shell
