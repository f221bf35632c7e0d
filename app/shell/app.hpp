#pragma once
// The program's entry: one instance per user session. A second start hands its files to the running
// program and ends with exit code 0 before it opens a window.

#include <filesystem>
#include <string>
#include <vector>

#include "commands/state.hpp"
#include "shell/bridge.hpp"

namespace qv::shell {

// What the program knows once its first instance has started, for the command table.
struct Startup {
    std::filesystem::path data_dir;
    std::vector<std::string> files;  // absolute, or as given when empty
};

// The application's command handler, and the way its events reach the window.
struct Commands {
    CommandHandler handler;
    // Takes the sink that carries events to the page; the sink may be called from any thread.
    std::function<void(EventSink)> connect_events;
};

// Builds the application's commands; called once, on the main thread, after the data directory
// exists and before the page loads.
using CommandsFactory = Commands (*)(Startup startup);

int run(int argc, char** argv, CommandsFactory make_commands);

}  // namespace qv::shell
