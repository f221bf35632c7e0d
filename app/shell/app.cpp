#include "shell/app.hpp"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/utf8.hpp"
#include "commands/font_commands.hpp"
#include "commands/state.hpp"
#include "shell/instance.hpp"
#include "shell/shell.hpp"
#include "shell/startup.hpp"
#include "shell/update_ops.hpp"
#include "shell/web_view_settings.hpp"

namespace qv::shell {

namespace {

struct Program {
    AppContext context;
    CommandsFactory make_commands;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<InstanceSocket> instance;  // only without a session bus
};

std::vector<std::string> arguments_of(GApplicationCommandLine* line) {
    int argc = 0;
    g_auto(GStrv) argv = g_application_command_line_get_arguments(line, &argc);
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

// A later start's files arrive as "open-files", relative to the folder it was started from; the
// window comes to the front also when there are none.
void forward_second_instance_args(Shell& shell, const std::vector<std::string>& args,
                                  const std::string& cwd) {
    std::vector<std::string> files = startup_file_args(args, cwd);
    for (std::string& file : files) file = path_text(file);
    if (!files.empty()) shell.emit("open-files", files);
    shell.present();
}

// Makes the window, unless this start was handed to a program that already runs.
void start_first_instance(GtkApplication* app, Program& program, const std::vector<std::string>& args,
                          const std::string& cwd) {
    Startup startup{default_data_dir(), startup_file_args(args, cwd)};
    const auto made = create_data_dir(startup.data_dir);
    if (!made) {
        std::fprintf(stderr, "quirevale: %s\n", made.error().c_str());
        std::exit(1);  // NOLINT(concurrency-mt-unsafe): before any thread of ours has started
    }
    // Documents still open and export without it; settings, autosaves and signatures say they
    // cannot be kept when they are written.
    if (made->missing) std::fprintf(stderr, "quirevale: %s\n", made->missing->c_str());
    // Without a session bus GApplication took this start for the first one, whatever runs.
    if (g_application_get_dbus_connection(G_APPLICATION(app)) == nullptr) {
        InstanceClaim claim =
            claim_instance(startup.data_dir / "instance", {args, cwd}, [&program](const StartRequest& later) {
                if (program.shell) forward_second_instance_args(*program.shell, later.args, later.cwd);
            });
        if (claim.handed_over) return;
        program.instance = std::move(claim.listening);
    }
    start_font_warm_up();
    const std::filesystem::path data_dir = startup.data_dir;
    Commands commands =
        program.make_commands != nullptr ? program.make_commands(std::move(startup)) : Commands{};
    program.shell = std::make_unique<Shell>(app, program.context, std::move(commands.handler),
                                            embedded_assets(), data_dir);
    if (commands.connect_events) commands.connect_events(program.shell->event_sink());
    program.shell->set_updater(make_updater(data_dir, program.context.automation));
}

int on_command_line(GApplication* app, GApplicationCommandLine* line, gpointer raw) {
    auto& program = *static_cast<Program*>(raw);
    const std::vector<std::string> args = arguments_of(line);
    const char* cwd_text = g_application_command_line_get_cwd(line);
    const std::string cwd = cwd_text != nullptr ? cwd_text : "";
    if (!program.shell) {
        start_first_instance(GTK_APPLICATION(app), program, args, cwd);
        return 0;
    }
    forward_second_instance_args(*program.shell, args, cwd);
    return 0;
}

bool started_for_automation(std::span<char*> argv) {
    for (char* arg : argv.subspan(1))
        if (std::string_view(arg) == "--automation") return true;
    return false;
}

// Starts the program again once this process has ended, when the single-instance name is free and
// WebKit's helpers are gone: a grandchild, adopted by init, waits for the end of a pipe that only
// this process holds open, then becomes the new program.
void start_again_after_exit(char** argv) {
    std::error_code ec;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    // An update has replaced the executable: the link names the old, removed file, marked so.
    constexpr std::string_view kRemoved = " (deleted)";
    if (self.ends_with(kRemoved)) self.resize(self.size() - kRemoved.size());
    const char* program = ec ? argv[0] : self.c_str();
    // The new program is started as this one was, without what it set for its web view's processes.
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::size_t equals = text.find('=');
        const std::string name(text.substr(0, equals));
        const char* value = equals == std::string_view::npos ? nullptr : *entry + equals + 1;
        if (!is_web_process_setting(name.c_str(), value)) environment.push_back(*entry);
    }
    environment.push_back(nullptr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::perror("quirevale: restart failed");
    const pid_t child = ::fork();
    if (child < 0) return std::perror("quirevale: restart failed");
    if (child == 0) {
        if (::fork() != 0) ::_exit(0);
        ::close(ends[1]);
        // Nothing of this process may stay open in the new one, the bus connection least of all.
        if (ends[0] > 3) ::close_range(3, static_cast<unsigned>(ends[0]) - 1, 0);
        ::close_range(static_cast<unsigned>(ends[0]) + 1, ~0U, 0);
        char byte = 0;
        while (::read(ends[0], &byte, 1) != 0 && errno == EINTR) {
        }
        ::close(ends[0]);
        ::execve(program, argv, environment.data());
        ::_exit(127);
    }
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
}

}  // namespace

int run(int argc, char** argv, CommandsFactory make_commands) {
    const std::span<char*> args(argv, static_cast<std::size_t>(argc));
    if (const auto answer = command_line_answer(std::vector<std::string>(args.begin(), args.end()))) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    const bool displayed = open_display();
    if (!displayed) {
        std::fprintf(stderr,
                     "quirevale: no display to open the window on (DISPLAY or WAYLAND_DISPLAY is unset or "
                     "unusable)\n");
        return 1;
    }
    // Before any thread starts: setting a variable may move the table that getenv reads elsewhere.
    prepare_web_process();
    Program program{generated_context(started_for_automation(args)), make_commands, nullptr, nullptr};

    g_autoptr(GtkApplication) app = gtk_application_new(kAppIdentifier, G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), &program);
    const int status = g_application_run(G_APPLICATION(app), argc, argv);
    const bool restart = program.shell && program.shell->restart_requested();
    program.instance.reset();
    program.shell.reset();
    g_clear_object(&app);
    if (restart) start_again_after_exit(argv);
    return status;
}

}  // namespace qv::shell
