#include "storage/versions.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

#include "base/atomic_file.hpp"
#include "base/clock.hpp"
#include "base/files.hpp"
#include "base/hash.hpp"
#include "base/utf8.hpp"
#include "storage/private_folder.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view temporary_suffix = ".tmp-qvale";
constexpr int max_versions_per_second = 99;

// The files of the folder, leaving out what a killed write of ours left behind.
std::vector<fs::path> version_files(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!it->path().filename().string().ends_with(temporary_suffix)) files.push_back(it->path());
    return files;
}

Status copy_into(AtomicFile& copy, const fs::path& from) {
    ReadableFile file = QV_TRY(ReadableFile::open(from));
    std::array<std::uint8_t, 1 << 16> chunk{};
    for (;;) {
        const std::size_t n = QV_TRY(file.read(chunk));
        if (n == 0) return {};
        QV_TRY(copy.write(ByteView(chunk.data(), n)));
    }
}

// A name of this second that no version has yet, or none when the second has had its fill.
std::optional<fs::path> free_version_name(const fs::path& folder, const std::string& time) {
    for (int n = 1; n <= max_versions_per_second; ++n) {
        const std::string count = (n < 10 ? "_0" : "_") + std::to_string(n);
        fs::path candidate = folder / (time + (n == 1 ? "" : count) + ".qvale");
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) != 0 && errno == ENOENT) return candidate;
    }
    return std::nullopt;
}

// Another save may take the same name between the look and the rename: the copy then tries the next.
// A version is named by when its content was saved, the file's own modification time, not by the
// save that replaces it.
void copy_version(const fs::path& folder, const fs::path& project) {
    struct stat info {};
    if (::stat(project.c_str(), &info) != 0) return;
    const auto saved = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    const std::string time = format_local_time(saved, "%Y-%m-%d_%H-%M-%S");
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto name = free_version_name(folder, time);
        if (!name) return;
        auto copy = AtomicFile::create(*name);
        if (!copy || !copy_into(*copy, project)) return;
        const Status committed = copy->commit(Replace::Never);
        if (committed || committed.error().os != std::errc::file_exists) return;
    }
}

void prune(const fs::path& folder) {
    std::vector<fs::path> files = version_files(folder);
    if (files.size() <= kept_versions) return;
    std::ranges::sort(files);
    for (std::size_t i = 0; i + kept_versions < files.size(); ++i) {
        std::error_code ignored;
        fs::remove(files[i], ignored);
    }
}

std::string label_of(const fs::path& file) {
    std::string label = file.stem().string();
    std::ranges::replace(label, '_', ' ');
    return label;
}

}  // namespace

fs::path versions_dir(const fs::path& data_dir, std::string_view project_path) {
    const std::string digest =
        sha256_hex(ByteView(reinterpret_cast<const std::uint8_t*>(project_path.data()), project_path.size()));
    return private_folder(private_folder(data_dir, "versions"), digest.substr(0, 16));
}

void keep_version(const fs::path& data_dir, const std::string& project_path) {
    struct stat info {};
    if (::stat(project_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    const fs::path folder = versions_dir(data_dir, project_path);
    copy_version(folder, project_path);
    prune(folder);
}

std::vector<VersionEntry> find_versions(const fs::path& data_dir, std::string_view project_path) {
    std::vector<VersionEntry> entries;
    for (const fs::path& file : version_files(versions_dir(data_dir, project_path)))
        entries.push_back({to_valid_utf8(file.string()), to_valid_utf8(label_of(file))});
    std::ranges::stable_sort(entries, std::ranges::greater{}, &VersionEntry::label);
    return entries;
}

}  // namespace qv
