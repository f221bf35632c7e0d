#include "commands/state.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "storage/leftovers.hpp"

namespace qv {

AppState::AppState(std::filesystem::path data_dir, std::vector<std::string> startup_files)
    : shared_(std::make_shared<SharedState>()), startup_files_(std::move(startup_files)) {
    shared_->data_dir = std::move(data_dir);
    shared_->opened_ahead.start(startup_files_);
}

void EventChannel::set_sink(EventSink sink) {
    const std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void EventChannel::emit(std::string_view name, std::string payload) const {
    EventSink sink;
    {
        const std::lock_guard lock(mutex_);
        sink = sink_;
    }
    if (sink) sink(name, std::move(payload));
}

void CancelRequests::request(const std::string& id) {
    const std::lock_guard lock(mutex_);
    ids_.insert(id);
}

bool CancelRequests::requested(const std::string& id) const {
    const std::lock_guard lock(mutex_);
    return ids_.contains(id);
}

void CancelRequests::forget(const std::string& id) {
    const std::lock_guard lock(mutex_);
    ids_.erase(id);
}

std::vector<std::string> AppState::take_startup_files() {
    const std::lock_guard lock(startup_mutex_);
    return std::exchange(startup_files_, {});
}

namespace {

// A folder that is a folder (not a link), belongs to this user and is, or is now, owner-only.
bool is_own_private_folder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 0077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

// Anyone may make a folder in the shared temporary folder, or leave a link there, before this user
// does: the fallback is a folder of this user's own, made private, or else a fresh one.
std::filesystem::path temporary_data_dir() {
    std::error_code ignored;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ignored);
    const std::string name = "quirevale-" + std::to_string(::getuid());
    std::filesystem::path folder = temp / name;
    if (::mkdir(folder.c_str(), 0700) == 0 || is_own_private_folder(folder)) return folder;
    std::string fresh = (temp / (name + "-XXXXXX")).string();
    ::mkdtemp(fresh.data());  // 0700; when it fails the name names nothing and writes into it fail
    return fresh;
}

}  // namespace

std::filesystem::path default_data_dir() {
    constexpr const char* identifier = "com.family.quirevale";
    const char* data_home = std::getenv("XDG_DATA_HOME");  // NOLINT(concurrency-mt-unsafe): read at start-up
    if (data_home != nullptr && data_home[0] == '/') return std::filesystem::path(data_home) / identifier;
    const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe)
    if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".local/share" / identifier;
    return temporary_data_dir();
}

std::expected<DataDir, std::string> create_data_dir(const std::filesystem::path& data_dir) {
    std::error_code ignored;
    std::filesystem::create_directories(data_dir.parent_path(), ignored);
    ::mkdir(data_dir.c_str(), 0700);
    // Whoever owns the folder can read the decrypted copies kept there and swap the files the program
    // opens again; a link to a folder of this user's own is theirs to make.
    struct stat info {};
    if (::stat(data_dir.c_str(), &info) != 0)
        return DataDir{"cannot make the data directory " + data_dir.string() + ": " +
                       std::generic_category().message(errno)};
    if (!S_ISDIR(info.st_mode)) return DataDir{"the data directory " + data_dir.string() + " is no folder"};
    if (info.st_uid != ::geteuid())
        return std::unexpected("the data directory " + data_dir.string() + " belongs to another user");
    if ((info.st_mode & 0077) != 0 && ::chmod(data_dir.c_str(), 0700) != 0)
        return std::unexpected("the data directory " + data_dir.string() +
                               " is open to others and cannot be made private");
    take_data_dir(data_dir);
    return DataDir{};
}

}  // namespace qv
