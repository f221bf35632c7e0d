#pragma once
// The window's updater operations: "updater:source", whether this build has a release manifest to
// look at at all, answered at once; "updater:check" and "updater:install", each run on a thread of its
// own so the window never waits for the network; the download's progress goes to the page as
// "update-progress" events.

#include <memory>

#include "commands/call.hpp"
#include "update/updater.hpp"

namespace qv::shell {

class Shell;

// The updater of this build: its address and key as built, or, for the journeys alone (started with
// --automation), those of QV_TEST_UPDATE_URL, QV_TEST_UPDATE_KEY and QV_TEST_UPDATE_CA.
std::shared_ptr<update::Updater> make_updater(const std::filesystem::path& data_dir, bool automation);

void update_source(Shell& shell, const ReplyFn& reply);
void check_for_update(Shell& shell, ReplyFn reply);
void install_update(Shell& shell, ReplyFn reply);

}  // namespace qv::shell
