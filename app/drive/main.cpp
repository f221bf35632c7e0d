#include <fcntl.h>
#include <unistd.h>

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
    const auto made = qv::create_data_dir(data_dir);
    if (!made) {
        std::cerr << "quirevale-drive: " << made.error() << "\n";
        return 1;
    }
    if (made->missing) std::cerr << "quirevale-drive: " << *made->missing << "\n";
    qv::AppState state(data_dir, std::move(startup_files));
    // Answers get a descriptor of their own; whatever a library prints to standard output goes to
    // the error output instead, so the answer stream stays clean.
    const int answers = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    ::dup2(2, 1);
    qv::run_driver(state, std::cin, answers >= 0 ? answers : 1);
    return 0;
}
