#pragma once
// The project file: a ZIP archive of the interface's manifest, a copy of every source and image
// asset its documents use, and "sources.json" describing the sources.
//
//     manifest.json        the manifest in the pretty form, deflated
//     sources/{id}.pdf     a source's bytes as loaded (decrypted, or the PDF made from an image), stored
//     sources.json         a SourceMeta per source entry, in the same order, deflated
//     assets/{id}          an asset's bytes, stored
//
// Saving writes the whole archive to a temporary file beside the target and renames it into place,
// so the target holds the old project or the new one, never part of either. Loading reads and checks
// everything before it registers anything, so a project that fails to load leaves the open sources
// and assets as they were.
//
// What bites:
// - A project is read whole: one of more than 8 GiB is refused, by a save as by a load. Its manifest
//   may inflate to 64 MiB, "sources.json" to 4 MiB, and its deflated entries to 1 GiB in all.
// - The manifest stays text, checked and compacted, and is spliced into the reply as it is: a tree
//   of its many small values took many times the memory of the text.

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/json.hpp"
#include "base/json_record.hpp"
#include "base/result.hpp"
#include "source/registry.hpp"
#include "source/source.hpp"
#include "source/source_json.hpp"

namespace qv {

struct ProjectParts {
    const json::Value& manifest;
    std::span<const std::string> source_ids;  // each must be registered
    std::span<const std::string> asset_ids;   // ids the store does not hold are left out
};

// Errors: UnknownSource for a source id that is not registered, before any file is touched; Project
// for an entry name that the loader would refuse or one given twice; System "cannot write {target}"
// when the temporary file cannot be written, or the rename's own error. On failure the target keeps
// its old content and no temporary file remains.
Status save_project_file(const std::filesystem::path& target, const ProjectParts& parts,
                         const SourceRegistry& sources, const AssetStore& assets);

// The passwords of a project's protected sources, by source id.
using SourcePasswords = std::map<std::string, std::string>;

// A project read and checked, nothing registered yet.
struct ProjectFile {
    json::RawJson manifest;       // checked, in the compact form
    std::vector<Source> sources;  // in the order of "sources.json", their infos restored from it
    std::vector<std::pair<std::string, Bytes>> assets;  // in the order of the central directory
};

// Errors, all Project unless said: the archive's own (not a ZIP, damaged, truncated); an entry whose
// name climbs out of the archive ("../x", "/x", "a\\b") or that would inflate beyond what a project
// holds; "manifest.json missing"; the JSON reader's message for either JSON entry; a "sources.json"
// that is there but cannot be read; a listed source without its entry. Io for damaged entry data,
// such as a CRC-32 that does not match; whatever load_source answers for a stored source, but a
// protected source stored as such whose password is not among `passwords` (PasswordProtected) or
// does not open it (WrongPassword) answers its kind with the source's id as the detail.
Result<ProjectFile> read_project(ByteView archive, const SourcePasswords& passwords = {});

// The manifest alone, with read_project's checks of the archive and of that entry.
Result<json::RawJson> read_project_manifest(ByteView archive);

struct LoadedProject {
    json::RawJson manifest;
    std::vector<SourceInfo> sources;
    std::vector<std::string> asset_ids;
};

// Registers every source and asset, replacing open ones of the same ids.
LoadedProject register_project(ProjectFile project, SourceRegistry& sources, AssetStore& assets);

// read_project on the file's bytes, then register_project.
Result<LoadedProject> load_project_file(const std::filesystem::path& path, SourceRegistry& sources,
                                        AssetStore& assets, const SourcePasswords& passwords = {});

}  // namespace qv

namespace qv::json {

template <>
struct Record<LoadedProject> {
    static constexpr std::string_view name = "LoadedProject";
    static constexpr auto fields =
        std::tuple(field("manifest", &LoadedProject::manifest), field("sources", &LoadedProject::sources),
                   field("assetIds", &LoadedProject::asset_ids));
};

}  // namespace qv::json
