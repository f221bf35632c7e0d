/*
 * Names, lists and removes the autosave files of a data directory. file_key turns a key into a
 * file name and key_of_file_name turns it back, so a listed entry can be removed by its key. The
 * names of the work come from the file's manifest; a file whose manifest cannot be read is still
 * listed, with no names.
 */
#include "storage/autosaves.hpp"

#include <sys/stat.h>

#include <chrono>

#include "base/clock.hpp"
#include "base/files.hpp"
#include "base/utf8.hpp"
#include "storage/file_names.hpp"
#include "storage/private_folder.hpp"
#include "storage/project_file.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

void add_name(std::vector<std::string>& names, const json::Value& holder) {
    if (!holder.is_object()) return;
    const auto name = holder.find("name");
    if (name != holder.end() && name->is_string()) names.push_back(to_valid_utf8(name->get<std::string>()));
}

std::vector<std::string> names_of_work(const fs::path& path) {
    std::vector<std::string> names;
    const auto bytes = read_whole_file(path);
    if (!bytes) return names;
    const auto text = read_project_manifest(*bytes);
    if (!text) return names;
    const auto manifest = json::parse_json_value(text->text);
    if (!manifest || !manifest->is_object()) return names;
    // An annex object takes precedence: its own name is given alone, and the documents are not
    // looked at.
    if (const auto annex = manifest->find("annex"); annex != manifest->end() && annex->is_object()) {
        add_name(names, *annex);
        return names;
    }
    if (const auto docs = manifest->find("docs"); docs != manifest->end() && docs->is_object())
        for (const auto& doc : *docs) add_name(names, doc);
    return names;
}

}  // namespace

fs::path autosave_dir(const fs::path& data_dir) {
    return private_folder(data_dir, "autosave");
}

std::optional<fs::path> autosave_path(const fs::path& data_dir, std::string_view key) {
    const auto name = file_key(key);
    if (!name) return std::nullopt;
    return autosave_dir(data_dir) / (*name + ".qvale");
}

std::vector<AutosaveEntry> find_autosaves(const fs::path& data_dir) {
    std::vector<AutosaveEntry> entries;
    std::error_code error;
    for (fs::directory_iterator it(autosave_dir(data_dir), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (extension_of(name) != "qvale") continue;
        // A name that no key gives is no autosave of ours, and could not be discarded by its key.
        const auto key = key_of_file_name(it->path().stem().string());
        // A key that to_valid_utf8 would change is left out, since the changed text would lead
        // remove_autosave to another file name.
        if (!key || to_valid_utf8(*key) != *key) continue;
        struct stat info {};
        // A file that vanished after it was listed is skipped; stat does not touch error, so the
        // loop goes on.
        if (::stat(it->path().c_str(), &info) != 0) continue;
        const auto modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
        entries.push_back({*key, to_valid_utf8(it->path().string()),
                           format_local_time(modified, "%d/%m/%Y %H:%M"),
                           static_cast<std::uint64_t>(info.st_size), names_of_work(it->path())});
    }
    return entries;
}

void remove_autosave(const fs::path& data_dir, std::string_view key) {
    std::error_code ignored;
    // A key that has no file name removes nothing, and the error code keeps fs::remove from
    // throwing.
    if (const auto path = autosave_path(data_dir, key)) fs::remove(*path, ignored);
}

}  // namespace qv
