#include <memory>

#include "commands/dispatch.hpp"
#include "commands/job_runner.hpp"
#include "commands/state.hpp"
#include "shell/app.hpp"

namespace {

// Made once the first instance knows its data folder; it outlives every call, since the window
// waits for running commands before it lets it go.
std::unique_ptr<qv::AppState> app_state;

qv::shell::Commands command_table(qv::shell::Startup startup) {
    app_state = std::make_unique<qv::AppState>(std::move(startup.data_dir), std::move(startup.files));
    return {[](qv::Call call, qv::ReplyFn reply) {
                return qv::dispatch_command(*app_state, std::move(call), std::move(reply));
            },
            [](qv::EventSink sink) { app_state->shared()->events.set_sink(std::move(sink)); }};
}

}  // namespace

int main(int argc, char** argv) {
    const int status = qv::shell::run(argc, argv, command_table);
    // Jobs still running have no window to tell.
    if (app_state) app_state->shared()->events.set_sink(nullptr);
    qv::wait_for_tasks();
    app_state.reset();
    return status;
}
