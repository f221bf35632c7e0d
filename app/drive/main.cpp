#include <csignal>
#include <iostream>

#include "commands/state.hpp"
#include "drive/driver.hpp"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that went away must not end the calls still running
    std::ios::sync_with_stdio(false);

    std::vector<std::string> startup_files;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') startup_files.emplace_back(argv[i]);

    const std::filesystem::path data_dir = qv::default_data_dir();
    qv::create_data_dir(data_dir);
    qv::AppState state(data_dir, std::move(startup_files));
    qv::run_driver(state, std::cin, 1);
    return 0;
}
