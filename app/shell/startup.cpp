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
        if (arg.empty() || arg.front() == '/' || cwd.empty())
            files.push_back(arg);
        else
            files.push_back((cwd / arg).string());
    }
    return files;
}

}  // namespace qv::shell
