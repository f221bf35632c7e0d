#pragma once
// The application state that every command reaches: one per process, made at start-up.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/opened_ahead.hpp"
#include "source/registry.hpp"

namespace qv {

// Events from the back-end to the interface: a name and its payload as compact JSON.
using EventSink = std::function<void(std::string_view name, std::string payload)>;

// Where commands send their events. The window sets a sink that carries them to the page; without
// one (the driver) they are dropped. Safe to use from any thread.
class EventChannel {
  public:
    void set_sink(EventSink sink);
    void emit(std::string_view name, std::string payload) const;

  private:
    mutable std::mutex mutex_;
    EventSink sink_;
};

// Requests to stop long jobs, by the id their call was given. A request may come before the job
// starts (it waits for its turn) and is forgotten when the job ends. Safe to use from any thread.
class CancelRequests {
  public:
    void request(const std::string& id);
    bool requested(const std::string& id) const;
    void forget(const std::string& id);

  private:
    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> ids_;
};

// What long jobs keep a reference to; it lives while the application or any running job holds it.
struct SharedState {
    std::filesystem::path data_dir;
    SourceRegistry sources;
    AssetStore assets;
    EventChannel events;
    CancelRequests cancels;
    OpenedAhead opened_ahead;
};

class AppState {
  public:
    // Starts opening the PDF files among `startup_files` at once.
    AppState(std::filesystem::path data_dir, std::vector<std::string> startup_files);

    const std::shared_ptr<SharedState>& shared() const { return shared_; }

    // The files given at start-up on the first call, an empty list on every later one.
    std::vector<std::string> take_startup_files();

  private:
    std::shared_ptr<SharedState> shared_;
    std::mutex startup_mutex_;
    std::vector<std::string> startup_files_;
};

// $XDG_DATA_HOME/com.family.quirevale, with ~/.local/share when the variable is unset or not an
// absolute path. When neither can be found, "quirevale-{uid}" in the temporary folder, made here
// owner-only; if another user or a link holds that name, a fresh folder of a random name instead.
std::filesystem::path default_data_dir();

// What became of the data folder: made or found, or `missing`, which says why it could not be made
// (a parent that cannot be written, a file in its place). The program runs without it then, and
// what it would keep there fails with its own error.
struct DataDir {
    std::optional<std::string> missing;
};

// Creates the folder and its missing parents, the folder itself with mode 0700, and narrows an
// existing folder of this user's to 0700. A folder that belongs to another user, or that cannot be
// made owner-only, is refused with a text that says so: the program must not run on it, since its
// owner would read the decrypted copies kept there. Then the process takes the folder
// (storage/leftovers.hpp): what a killed run left there is removed.
std::expected<DataDir, std::string> create_data_dir(const std::filesystem::path& data_dir);

}  // namespace qv
