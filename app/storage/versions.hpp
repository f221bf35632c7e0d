#pragma once
// The version history of a project file: before a save replaces a file, a copy of it goes into the
// project's folder under "versions" in the data directory, named by the local time at which that
// content was saved, the file's modification time ("2024-03-07_14-05-09.qvale"), and only the 20
// newest copies are kept.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.hpp"

namespace qv {

inline constexpr std::size_t kept_versions = 20;

// The project's version folder, made (owner-only) when missing: "versions" and the first 16 hex
// digits of the SHA-256 of the path's text exactly as given, so two files whose paths differ only in
// case have a history each.
std::filesystem::path versions_dir(const std::filesystem::path& data_dir, std::string_view project_path);

// Copies the file at `project_path`, when it is a regular file, into its version folder and prunes
// the folder to the newest 20 by name. A second copy of the same second gets "_02", "_03"... after
// the time, which sorts after the first. Nothing here fails a save: a copy that cannot be made is
// skipped. The copy goes through an AtomicFile, so a killed save leaves no half copy among the
// versions.
void keep_version(const std::filesystem::path& data_dir, const std::string& project_path);

struct VersionEntry {
    std::string path;
    std::string label;  // the file name without its extension, "_" shown as a blank
};

// Every file of the version folder, newest first (labels in descending byte order); an empty list
// when there is none or the folder cannot be read.
std::vector<VersionEntry> find_versions(const std::filesystem::path& data_dir, std::string_view project_path);

}  // namespace qv

namespace qv::json {

template <>
struct Record<VersionEntry> {
    static constexpr std::string_view name = "VersionEntry";
    static constexpr auto fields =
        std::tuple(field("path", &VersionEntry::path), field("label", &VersionEntry::label));
};

}  // namespace qv::json
