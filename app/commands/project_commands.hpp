#pragma once
// Projects, their version history and the autosaves: the commands over app/storage. Saving and
// loading a project and autosaving are long; the listings and discarding are short.

#include <memory>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "commands/state.hpp"
#include "storage/autosaves.hpp"
#include "storage/project_file.hpp"
#include "storage/versions.hpp"

namespace qv {

// Keeps a copy of the file already at `path` among its versions, then writes the project.
Status save_project(const std::shared_ptr<SharedState>& state, const std::string& path,
                    const json::Value& manifest, const std::vector<std::string>& source_ids,
                    const std::vector<std::string>& asset_ids);

// Registers the project's sources and assets only once all of it has been read.
// A protected source asks for its password as opening a file does, naming the source:
// "the document is password protected: {id}", or "wrong password: {id}" for one that does not open it;
// the call is then made again with `passwords` holding it by source id.
std::expected<LoadedProject, std::string> load_project(const std::shared_ptr<SharedState>& state,
                                                       const std::string& path,
                                                       const std::optional<SourcePasswords>& passwords);

// The project as the autosave of `key`; no version is kept.
Status autosave(const std::shared_ptr<SharedState>& state, const std::string& key,
                const json::Value& manifest, const std::vector<std::string>& source_ids,
                const std::vector<std::string>& asset_ids);

Result<std::vector<VersionEntry>> list_versions(SharedState& state, const std::string& project_path);
std::vector<AutosaveEntry> list_autosaves(SharedState& state);
std::nullptr_t discard_autosave(SharedState& state, const std::string& key);

}  // namespace qv
