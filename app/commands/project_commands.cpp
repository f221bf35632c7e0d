/*
 * Saves, loads and lists projects by handing paths and the state's directory, sources and assets
 * to the storage functions. A path from the caller goes through `checked_path` first, while an
 * autosave's path is built from the data directory and its key. Failures of the project file's
 * reading and writing pass through `as_io`, so that a system error leaves here as an I/O error.
 */
#include "commands/project_commands.hpp"

#include "base/utf8.hpp"
#include "commands/error_text.hpp"

namespace qv {

namespace {

// A project file that the system cannot read or write fails with an I/O error, which the interface
// words as a file that could not be read or written; the system's own text follows.
EngineError as_io(EngineError error) {
    // Other kinds pass unchanged; `load_project` relies on this to still recognize the password
    // failures afterwards.
    if (error.kind != ErrorKind::System) return error;
    return EngineError::io(error_text(error));
}

Status as_io(Status status) {
    if (status) return status;
    return fail(as_io(std::move(status.error())));
}

}  // namespace

Status save_project(const std::shared_ptr<SharedState>& state, const std::string& path,
                    const json::Value& manifest, const std::vector<std::string>& source_ids,
                    const std::vector<std::string>& asset_ids) {
    const std::string bytes = QV_TRY(checked_path(path));
    // Must come before the write: once the project is written, the earlier content at this path is
    // no longer there to copy.
    keep_version(state->data_dir, bytes);
    return as_io(save_project_file(bytes, {manifest, source_ids, asset_ids}, state->sources, state->assets));
}

std::expected<LoadedProject, std::string> load_project(const std::shared_ptr<SharedState>& state,
                                                       const std::string& path,
                                                       const std::optional<SourcePasswords>& passwords) {
    // A refused path is carried on as a failed load, so both failures are worded by the same lines
    // below.
    Result<std::string> file = checked_path(path);
    Result<LoadedProject> loaded =
        file ? load_project_file(*file, state->sources, state->assets, passwords.value_or(SourcePasswords{}))
             : Result<LoadedProject>(std::unexpected(file.error()));
    if (loaded) return std::move(*loaded);
    const EngineError error = as_io(std::move(loaded.error()));
    // Only these two kinds get the detail appended, which is how the caller learns which source id
    // to put into `passwords` for the next call.
    if (error.kind == ErrorKind::PasswordProtected || error.kind == ErrorKind::WrongPassword)
        return std::unexpected(error_text(error) + ": " + error.detail);
    return std::unexpected(error_text(error));
}

Status autosave(const std::shared_ptr<SharedState>& state, const std::string& key,
                const json::Value& manifest, const std::vector<std::string>& source_ids,
                const std::vector<std::string>& asset_ids) {
    const auto path = autosave_path(state->data_dir, key);
    // A key without a path ends the call before anything is written.
    if (!path) return fail(EngineError::invalid_input("the autosave key is longer than a file name may be"));
    return as_io(save_project_file(*path, {manifest, source_ids, asset_ids}, state->sources, state->assets));
}

Result<std::vector<VersionEntry>> list_versions(SharedState& state, const std::string& project_path) {
    std::vector<VersionEntry> versions = find_versions(state.data_dir, QV_TRY(checked_path(project_path)));
    // The loop takes each entry by reference because its path is rewritten in place into the text
    // form that the caller receives.
    for (VersionEntry& version : versions) version.path = path_text(version.path);
    return versions;
}

std::vector<AutosaveEntry> list_autosaves(SharedState& state) {
    return find_autosaves(state.data_dir);
}

// Answers null in place of an outcome, so the caller is not told whether there was an autosave to
// remove.
std::nullptr_t discard_autosave(SharedState& state, const std::string& key) {
    remove_autosave(state.data_dir, key);
    return nullptr;
}

}  // namespace qv
