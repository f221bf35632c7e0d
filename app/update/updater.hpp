#pragma once
// The program's updater: the release manifest fetched over HTTPS, its version compared with ours,
// the package downloaded with progress, its signature verified, and the package installer started
// with an argument list (never through a shell). Calls block; the window runs them off its thread.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "update/fetch.hpp"

namespace qv::update {

struct Release {
    std::string version;
    std::string date;
    std::string notes;
    std::string url;
    std::string signature;  // the text of the package's signature file
};

// What the manifest says, for the package of this architecture. Refuses anything without a newer
// version's HTTPS address and signature.
std::expected<Release, std::string> read_manifest(std::string_view text, std::string_view architecture);

// The package's file name as the signature's trusted comment gives it ("file:NAME" among its fields),
// checked to be the package of `version` for `architecture`, "quirevale_VERSION_ARCHITECTURE.deb":
// the manifest is not signed, so only the signed comment ties the package to the version offered.
std::expected<std::string, std::string> signed_package_name(std::string_view trusted_comment,
                                                            std::string_view version,
                                                            std::string_view architecture);

struct UpdaterOptions {
    // The build's settings: empty when this build has no update source.
    std::string manifest_url;
    std::string public_key;
    std::string current_version;
    std::string architecture;
    std::filesystem::path download_folder;
    // The program started to install, with "apt-get install -y FILE" after it: by its full path, so
    // that no folder on the PATH decides what runs as the administrator.
    std::string installer = "/usr/bin/pkexec";
    std::string ca_file;  // tests only
    FetchLimits manifest_limits{.max_bytes = 64u << 10, .total_seconds = 30, .stall_seconds = 15};
    FetchLimits package_limits{.max_bytes = 512u << 20, .total_seconds = 1800, .stall_seconds = 30};
};

struct DownloadProgress {
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;
    bool finished = false;
};

// The text every caller shows when the build names no update source; no request goes out then.
inline constexpr const char* kNoSource = "no update source is set in this build";

class Updater {
  public:
    explicit Updater(UpdaterOptions options) : options_(std::move(options)) {}

    bool has_source() const { return !options_.manifest_url.empty() && !options_.public_key.empty(); }

    // The newer release, or none when ours is as new, or when the release installed since this
    // program started is: it runs once the program restarts. The release found is kept for `install`.
    std::expected<std::optional<Release>, std::string> check();

    // Downloads the release the last check found, verifies it and hands it to the installer; refused
    // while another install runs. Once it is installed it is no longer found: installing again is
    // refused as when no update was found.
    std::expected<void, std::string> install(const std::function<void(const DownloadProgress&)>& progress);

  private:
    std::expected<std::filesystem::path, std::string> download(
        const Release& release, const std::function<void(const DownloadProgress&)>& progress);

    UpdaterOptions options_;
    std::mutex mutex_;
    std::optional<Release> found_;
    std::optional<std::string> installed_;  // the version installed since start
    std::atomic<bool> installing_{false};
};

// Runs `argv` (its first entry found on the PATH unless it is a path) and waits for it; an exit
// status other than 0 is a failure that names it.
std::expected<void, std::string> run_program(const std::vector<std::string>& argv);

}  // namespace qv::update
