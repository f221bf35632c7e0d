/*
 * Finds, fetches, verifies and installs a newer release. check() reads the manifest and keeps an
 * offer in found_; install() takes a copy of that offer, downloads the package, has it verified
 * while it is copied into a new folder, and hands that copy to the installer. The version in the
 * signature's trusted comment must equal the one offered, so the manifest alone can't decide what
 * is installed. mutex_ guards found_ and installed_ and is not held during transfers, while
 * installing_ lets one install run at a time.
 */
#include "update/updater.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "update/minisign.hpp"
#include "update/version.hpp"

// Passed to posix_spawnp so that the installer inherits this program's environment.
extern char** environ;

namespace qv::update {

namespace {

using nlohmann::json;

// A missing key and a null are treated alike: an error if the field is required, otherwise an
// empty string. A value of another type is an error even for an optional field.
std::expected<std::string, std::string> text_field(const json& object, const char* key, bool required) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required) return std::unexpected(std::string("the update manifest has no \"") + key + "\"");
        return std::string();
    }
    if (!it->is_string())
        return std::unexpected(std::string("the update manifest's \"") + key + "\" is not a text");
    return it->get<std::string>();
}

}  // namespace

// Takes the file name out of the trusted comment and accepts it only if it fits the offered
// version and the architecture. The comment must have been verified before, as nothing here checks
// a signature. install() uses the result as the package's file name.
std::expected<std::string, std::string> signed_package_name(std::string_view trusted_comment,
                                                            std::string_view version,
                                                            std::string_view architecture) {
    std::optional<std::string_view> name;
    // `at` may equal the size, which gives one last empty field. For "timestamp:1\tfile:x" the
    // fields start at 0 and 12; the second ends at 18, so `at` becomes 19 and the loop stops.
    for (std::size_t at = 0; at <= trusted_comment.size();) {
        const std::size_t end = std::min(trusted_comment.find_first_of("\t ", at), trusted_comment.size());
        const std::string_view field = trusted_comment.substr(at, end - at);
        // If there are several such fields, the last one counts.
        if (field.starts_with("file:")) name = field.substr(5);
        at = end + 1;
    }
    if (!name) return std::unexpected("the update's signature does not name its package");
    const std::string_view prefix = "quirevale_";
    const std::string suffix = "_" + std::string(architecture) + ".deb";
    // The length test also guards the subtraction below. "quirevale_amd64.deb" has both prefix and
    // suffix, but they share an underscore: 19 characters against 20, and the unsigned difference
    // would wrap around.
    if (!name->starts_with(prefix) || !name->ends_with(suffix) ||
        name->size() <= prefix.size() + suffix.size())
        return std::unexpected("the update's signature is for another file: " + std::string(*name));
    // For quirevale_1.3.0_amd64.deb this takes 25 - 10 - 10 = 5 characters from position 10:
    // "1.3.0".
    const std::string_view signed_version =
        name->substr(prefix.size(), name->size() - prefix.size() - suffix.size());
    const auto theirs = parse_version(signed_version), offered = parse_version(version);
    if (!theirs || !offered || *theirs != *offered)
        return std::unexpected("the update's signature is for version " + std::string(signed_version) +
                               ", not the version " + std::string(version) + " offered");
    return std::string(*name);
}

// Turns the manifest into a Release or into the first reason it can't be used. Nothing is kept
// from a manifest that fails.
std::expected<Release, std::string> read_manifest(std::string_view text, std::string_view architecture) {
    // With false as the third argument a syntax error gives a discarded value instead of an
    // exception.
    const json manifest = json::parse(text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object())
        return std::unexpected("the update manifest is not JSON");
    Release release;
    auto version = text_field(manifest, "version", true);
    if (!version) return std::unexpected(version.error());
    release.version = *version;
    if (!parse_version(release.version))
        return std::unexpected("the update manifest's version \"" + release.version + "\" is not a version");
    auto date = text_field(manifest, "date", false);
    auto notes = text_field(manifest, "notes", false);
    if (!date) return std::unexpected(date.error());
    if (!notes) return std::unexpected(notes.error());
    release.date = *date;
    release.notes = *notes;
    const auto packages = manifest.find("packages");
    if (packages == manifest.end() || !packages->is_object())
        return std::unexpected("the update manifest lists no packages");
    const auto ours = packages->find(std::string(architecture));
    if (ours == packages->end() || !ours->is_object())
        return std::unexpected("the update manifest has no package for " + std::string(architecture));
    auto url = text_field(*ours, "url", true);
    if (!url) return std::unexpected(url.error());
    if (!url->starts_with("https://"))
        return std::unexpected("the update manifest's package address is not HTTPS: " + *url);
    auto signature = text_field(*ours, "signature", true);
    // One message for a signature that is missing, null or not a text.
    if (!signature) return std::unexpected("the update package is not signed");
    release.url = *url;
    release.signature = *signature;
    return release;
}

// Answers an error, an empty optional for no update, or the release on offer. A failed fetch or a
// bad manifest returns before found_ is touched, so an earlier offer stays.
std::expected<std::optional<Release>, std::string> Updater::check() {
    if (!has_source()) return std::unexpected(kNoSource);
    std::string body;
    FetchOptions fetch_options;
    fetch_options.limits = options_.manifest_limits;
    fetch_options.ca_file = options_.ca_file;
    auto fetched = fetch(options_.manifest_url, fetch_options, [&](std::span<const std::uint8_t> chunk) {
        body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return true;
    });
    if (!fetched) return std::unexpected(fetched.error());
    auto release = read_manifest(body, options_.architecture);
    if (!release) return std::unexpected(release.error());
    // Taken only after the fetch, so a slow server does not hold up install(), which needs the
    // same mutex.
    std::lock_guard lock(mutex_);
    // What is installed already counts as ours, though this program is still the one before it.
    const auto ours = parse_version(installed_.value_or(options_.current_version));
    const auto theirs = parse_version(release->version);
    // A pre-release is offered to a pre-release only.
    const bool pre_release_for_release =
        theirs && ours && !theirs->pre_release.empty() && ours->pre_release.empty();
    // A version of our own that can't be parsed means no offer, as newer could not be judged. An
    // earlier offer is dropped too, so install() can't act on it.
    if (!ours || !theirs || *theirs <= *ours || pre_release_for_release) {
        found_.reset();
        return std::nullopt;
    }
    found_ = *release;
    return found_;
}

// Writes the package, still unverified, to the download folder and returns its path. On success
// the caller has to remove the file; on failure it is removed here.
std::expected<std::filesystem::path, std::string> Updater::download(
    const Release& release, const std::function<void(const DownloadProgress&)>& progress) {
    std::error_code error;
    std::filesystem::create_directories(options_.download_folder, error);
    // Sets the mode on a folder that was there before as well. If the folder could not be made,
    // this call fails on the missing path too, so one test of `error` covers both.
    std::filesystem::permissions(options_.download_folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    if (error) return std::unexpected("the folder for the download could not be made: " + error.message());
    std::string name = "quirevale_" + release.version + ".deb";
    // Keeps the name a single path component, so the file stays directly in the download folder.
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    std::filesystem::path target = options_.download_folder / name;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected("the download could not be written to " + target.string());

    // Shared by the progress callback and the closing report, which therefore repeats the last
    // counts.
    DownloadProgress state;
    FetchOptions fetch_options{options_.package_limits, options_.ca_file,
                               [&](std::uint64_t received, std::optional<std::uint64_t> total) {
                                   state.received = received;
                                   state.total = total;
                                   if (progress) progress(state);
                               }};
    auto fetched = fetch(release.url, fetch_options, [&](std::span<const std::uint8_t> chunk) {
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        // A failed write, such as on a full disk, is passed on to fetch as false.
        return static_cast<bool>(out);
    });
    // Closing flushes what is still buffered, so a write error may show only now. That is why
    // `out` is tested once more, and only if the fetch itself had no error to report.
    out.close();
    if (fetched && !out) fetched = std::unexpected("the download could not be written to " + target.string());
    if (!fetched) {
        std::filesystem::remove(target, error);
        return std::unexpected(fetched.error());
    }
    state.finished = true;
    if (progress) progress(state);
    return target;
}

std::expected<void, std::string> Updater::install(
    const std::function<void(const DownloadProgress&)>& progress) {
    if (!has_source()) return std::unexpected(kNoSource);
    // Reads and sets the flag in one step, so of two callers at once only one goes on. `done` is
    // created after this line: a refused caller must not clear the flag of the one at work.
    if (installing_.exchange(true)) return std::unexpected("an update is being installed already");
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{installing_};
    std::optional<Release> release;
    {
        std::lock_guard lock(mutex_);
        // A copy, since a check() on another thread may replace or clear found_ during the
        // download.
        release = found_;
    }
    if (!release) return std::unexpected("no update has been found to install");
    // Read before the download, so an unusable key costs no transfer.
    auto key = read_public_key(options_.public_key);
    if (!key) return std::unexpected("this build's update key is unusable: " + key.error());
    auto file = download(*release, progress);
    if (!file) return std::unexpected(file.error());
    std::error_code error;
    // The package is checked as it is copied into a folder made for it, and the copy installed.
    std::string folder_template = (options_.download_folder / "checked-XXXXXX").string();
    // mkdtemp fills in the X's in place and makes a new folder open to its owner only.
    if (::mkdtemp(folder_template.data()) == nullptr) {
        std::filesystem::remove(*file, error);
        return std::unexpected("the folder for the checked update could not be made: " +
                               std::string(std::strerror(errno)));
    }
    const std::filesystem::path folder = folder_template;
    // Removes the download and the checked folder on every return from here on. After a good
    // install that is late enough, because run_program waits for the installer to end.
    struct Cleanup {
        std::filesystem::path file, folder;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup{*file, folder};
    const std::filesystem::path copy = folder / "package.deb";
    // Must come before the name is read: the trusted comment means something only once the
    // signatures hold.
    auto comment = verify_copy(*file, copy, release->signature, *key);
    if (!comment) return std::unexpected("the update was refused: " + comment.error());
    auto name = signed_package_name(*comment, release->version, options_.architecture);
    if (!name) return std::unexpected("the update was refused: " + name.error());
    const std::filesystem::path package = folder / *name;
    // A rename within one folder moves no data, so the installer gets the very bytes that were
    // verified.
    std::filesystem::rename(copy, package, error);
    if (error) return std::unexpected("the checked update could not be named: " + error.message());
    auto ran = run_program({options_.installer, "apt-get", "install", "-y", package.string()});
    // Neither installed_ nor found_ has changed at this point, so the same offer can be tried
    // again.
    if (!ran) return ran;
    std::lock_guard lock(mutex_);
    installed_ = release->version;
    // A check() during the install may have stored a newer offer. If 1.3.0 was installed and
    // found_ now says 1.4.0, it stays.
    if (found_ && found_->version == release->version) found_.reset();
    return {};
}

// Starts a program without a shell, so no argument is split or expanded, and waits for its end.
// argv must hold at least the program's name.
std::expected<void, std::string> run_program(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    // A name without a slash is looked up in the PATH. The error comes back as the return value,
    // not in errno.
    const int spawned = posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ);
    if (spawned != 0)
        return std::unexpected("the installer " + argv[0] +
                               " could not be started: " + std::strerror(spawned));
    int status = 0;
    // A signal handled in this process can interrupt the wait, which is then simply repeated.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return std::unexpected("the installer could not be followed: " +
                                   std::string(std::strerror(errno)));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    // pkexec ends with 126 when the user dismisses the dialog and 127 when authorization is not
    // obtained. From any other program these numbers get the general message.
    if (WIFEXITED(status) && std::filesystem::path(argv[0]).filename() == "pkexec" &&
        (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))
        return std::unexpected("the administrator's permission to install was not given");
    if (WIFEXITED(status))
        return std::unexpected("the installer ended with status " + std::to_string(WEXITSTATUS(status)));
    // waitpid was called without options, so it reports only children that have ended. One that
    // did not exit was ended by a signal.
    return std::unexpected("the installer was stopped by signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace qv::update
