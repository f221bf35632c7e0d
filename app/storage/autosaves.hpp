#pragma once
// Autosaves: whole project files under "autosave" in the data directory, one per key. The interface
// writes one for each modified document, offers those that belong to no open document for recovery,
// and discards one once another copy of the work exists.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.hpp"
#include "storage/file_names.hpp"

namespace qv {

// The folder, made (owner-only) when missing.
std::filesystem::path autosave_dir(const std::filesystem::path& data_dir);
// The autosave file of the key, "{file_key}.qvale", so distinct keys have distinct files; none for a
// key too long for a file name. The folder is made when missing.
std::optional<std::filesystem::path> autosave_path(const std::filesystem::path& data_dir,
                                                   std::string_view key);

struct AutosaveEntry {
    std::string key;  // the key whose file it is
    std::string path;
    std::string modified;  // local time of the last change, "%d/%m/%Y %H:%M"
    std::uint64_t size = 0;
    // What the work is called, as its manifest says: each document's name, or the bundle's. Empty
    // when the file cannot be read as a project.
    std::vector<std::string> names;
};

// The entries whose name ends in the extension ".qvale", exactly so, in the folder's listing order;
// an empty list when the folder cannot be read.
std::vector<AutosaveEntry> find_autosaves(const std::filesystem::path& data_dir);

// Removes the key's file; a missing file or a failure is ignored.
void remove_autosave(const std::filesystem::path& data_dir, std::string_view key);

}  // namespace qv

namespace qv::json {

template <>
struct Record<AutosaveEntry> {
    static constexpr std::string_view name = "AutosaveEntry";
    static constexpr auto fields =
        std::tuple(field("key", &AutosaveEntry::key), field("path", &AutosaveEntry::path),
                   field("modified", &AutosaveEntry::modified), field("size", &AutosaveEntry::size),
                   field("names", &AutosaveEntry::names));
};

}  // namespace qv::json
