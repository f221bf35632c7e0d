#include "storage/project_file.hpp"

#include <algorithm>

#include "base/files.hpp"
#include "base/utf8.hpp"
#include "storage/source_meta.hpp"
#include "storage/zip_archive.hpp"

namespace qv {
namespace {

constexpr std::string_view manifest_entry = "manifest.json";
constexpr std::string_view source_list_entry = "sources.json";
constexpr std::string_view asset_prefix = "assets/";

// What a project may inflate to. The sources and assets are stored, so they take no more than the
// file itself; these bound what a deflated entry may claim, a JSON entry or one of another writer.
// The interface's manifest of a project of thousands of pages, with their objects and ink, stays
// within a few MiB; the list of sources holds some 300 bytes for each.
constexpr std::uint64_t max_manifest_size = std::uint64_t{64} << 20;
constexpr std::uint64_t max_source_list_size = std::uint64_t{4} << 20;
constexpr std::uint64_t max_inflated_total = std::uint64_t{1} << 30;
// A project is read whole, as its sources were held while they were open; a save refuses a project
// larger than a load would read, rather than write one that cannot be opened again.
constexpr std::uint64_t max_project_size = std::uint64_t{8} << 30;

std::string source_entry(std::string_view id) {
    return "sources/" + std::string(id) + ".pdf";
}

std::string asset_entry(std::string_view id) {
    return std::string(asset_prefix) + std::string(id);
}

// What a project keeps of a source: a protected PDF stays protected, and is opened again with its
// password when the project is.
const Bytes& stored_bytes(const Source& source) {
    return source.protected_bytes ? *source.protected_bytes : *source.bytes;
}

ByteView bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A name that stays inside the archive wherever it is unpacked: relative, without a ".." step, and
// without a backslash (another system's separator) or a control character.
bool is_safe_entry_name(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (std::ranges::any_of(name, [](char c) { return c == '\\' || static_cast<unsigned char>(c) < 0x20; }))
        return false;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

EngineError unsafe_name(std::string_view name) {
    return EngineError::project("unsafe entry name: " + std::string(name));
}

struct ArchivePlan {
    std::string manifest;
    std::vector<std::pair<std::string, SourceHandle>> sources;  // entry name and source, kept alive
    std::string source_list;
    std::vector<std::pair<std::string, SharedBytes>> assets;

    // The bytes of the entries, which the archive's headers add little to.
    std::uint64_t size() const {
        std::uint64_t total = manifest.size() + source_list.size();
        for (const auto& [name, source] : sources) total += stored_bytes(*source).size();
        for (const auto& [name, bytes] : assets) total += bytes->size();
        return total;
    }
};

Result<ArchivePlan> plan_archive(const ProjectParts& parts, const SourceRegistry& registry,
                                 const AssetStore& store) {
    ArchivePlan plan;
    // A parsed value always renders: it holds no non-finite number and no ill-formed text.
    plan.manifest = json::to_pretty_json(parts.manifest);
    if (plan.manifest.size() > max_manifest_size)
        return fail(EngineError::project("the manifest would take " + std::to_string(plan.manifest.size()) +
                                         " bytes, more than a project may hold"));
    std::vector<SourceMeta> metas;
    for (const std::string& id : parts.source_ids) {
        SourceHandle source = QV_TRY(source_registry_get(registry, id));
        std::string name = source_entry(id);
        if (!is_safe_entry_name(name)) return fail(unsafe_name(name));
        SourceMeta meta = source_meta_of(source->info);
        meta.id = id;
        metas.push_back(std::move(meta));
        plan.sources.emplace_back(std::move(name), std::move(source));
    }
    plan.source_list = serialize_source_meta(metas);
    for (const std::string& id : parts.asset_ids) {
        auto bytes = asset_store_get(store, id);
        if (!bytes) continue;
        std::string name = asset_entry(id);
        if (!is_safe_entry_name(name)) return fail(unsafe_name(name));
        plan.assets.emplace_back(std::move(name), std::move(*bytes));
    }
    if (const std::uint64_t size = plan.size(); size > max_project_size)
        return fail(EngineError::project("the project would hold " + std::to_string(size) +
                                         " bytes, more than a project file may"));
    return plan;
}

Status write_archive(AtomicFile& file, const ArchivePlan& plan) {
    ZipWriter zip = QV_TRY(ZipWriter::start(file));
    QV_TRY(zip.add(manifest_entry, bytes_of(plan.manifest), ZipMethod::Deflate));
    for (const auto& [name, source] : plan.sources)
        QV_TRY(zip.add(name, stored_bytes(*source), ZipMethod::Store));
    QV_TRY(zip.add(source_list_entry, bytes_of(plan.source_list), ZipMethod::Deflate));
    for (const auto& [name, bytes] : plan.assets) QV_TRY(zip.add(name, *bytes, ZipMethod::Store));
    return zip.finish();
}

// Reads entries within the limits of a project, counting what the deflated ones inflate to.
class EntryReader {
  public:
    EntryReader(const ZipReader& zip, std::uint64_t archive_size) : zip_(zip), archive_size_(archive_size) {}

    Result<Bytes> read(const ZipEntry& entry, std::uint64_t limit) {
        // A stored entry cannot hold more than the whole file; a damaged header may claim it does.
        if (!entry.compressed) limit = std::min(limit, archive_size_);
        if (entry.size > limit || (entry.compressed && entry.size > inflation_left_))
            return fail(EngineError::project(entry.name + " would inflate to " + std::to_string(entry.size) +
                                             " bytes, more than a project holds"));
        if (entry.compressed) inflation_left_ -= entry.size;
        return zip_.read(entry);
    }

    const ZipReader& zip() const { return zip_; }

  private:
    const ZipReader& zip_;
    std::uint64_t archive_size_;
    std::uint64_t inflation_left_ = max_inflated_total;
};

Status check_entry_names(const ZipReader& zip) {
    for (const ZipEntry& entry : zip.entries())
        if (!is_safe_entry_name(entry.name)) return fail(unsafe_name(entry.name));
    return {};
}

// Kept as text: the back-end never looks inside, and a tree of its small values would take many
// times the text's size.
Result<json::RawJson> read_manifest(EntryReader& reader) {
    const ZipEntry* entry = reader.zip().find(manifest_entry);
    if (entry == nullptr) return fail(EngineError::project("manifest.json missing"));
    const Bytes bytes = QV_TRY(reader.read(*entry, max_manifest_size));
    const std::string_view text = as_chars(bytes);
    // The parser would take a byte-order mark for whitespace; JSON has none.
    if (text.starts_with("\xEF\xBB\xBF"))
        return fail(EngineError::project("manifest.json begins with a byte-order mark"));
    auto manifest = json::compact_json_text(text);
    if (!manifest) return fail(EngineError::project(json::json_error_text(manifest.error())));
    return json::RawJson{std::move(*manifest)};
}

// A project written without sources may lack the list; one that has it must be able to read it,
// or its sources would be lost without a word.
Result<std::vector<SourceMeta>> read_source_list(EntryReader& reader) {
    const ZipEntry* entry = reader.zip().find(source_list_entry);
    if (entry == nullptr) return std::vector<SourceMeta>{};
    const Bytes bytes = QV_TRY(reader.read(*entry, max_source_list_size));
    auto metas = deserialize_source_meta(as_chars(bytes));
    if (!metas) return fail(EngineError::project(json::json_error_text(metas.error())));
    return std::move(*metas);
}

Result<std::vector<Source>> read_sources(EntryReader& reader, const std::vector<SourceMeta>& metas,
                                         const SourcePasswords& passwords) {
    std::vector<Source> sources;
    sources.reserve(metas.size());
    for (const SourceMeta& meta : metas) {
        const ZipEntry* entry = reader.zip().find(source_entry(meta.id));
        if (entry == nullptr) return fail(EngineError::project("specified file not found in archive"));
        Bytes bytes = QV_TRY(reader.read(*entry, max_file_size));
        // A stored path that no system call could take whole is no path: the source is kept without it.
        std::optional<std::string> path;
        if (meta.path)
            if (Result<std::string> checked = checked_path(*meta.path)) path = std::move(*checked);
        std::optional<std::string> password;
        if (const auto given = passwords.find(meta.id); given != passwords.end()) password = given->second;
        Result<Source> loaded =
            load_source({meta.id, meta.name, std::move(path), std::move(bytes), password});
        // The source's id goes with a password error, for the caller to ask for that source's password.
        if (!loaded && (loaded.error().kind == ErrorKind::PasswordProtected ||
                        loaded.error().kind == ErrorKind::WrongPassword))
            return fail(EngineError{loaded.error().kind, meta.id, {}});
        Source source = QV_TRY(std::move(loaded));
        restore_source_meta(source.info, meta);
        sources.push_back(std::move(source));
    }
    return sources;
}

Result<std::vector<std::pair<std::string, Bytes>>> read_assets(EntryReader& reader) {
    std::vector<std::pair<std::string, Bytes>> assets;
    for (const ZipEntry& entry : reader.zip().entries()) {
        std::string_view id = entry.name;
        if (!id.starts_with(asset_prefix)) continue;
        while (id.starts_with(asset_prefix)) id.remove_prefix(asset_prefix.size());
        if (id.empty()) continue;
        Bytes bytes = QV_TRY(reader.read(entry, max_file_size));
        assets.emplace_back(std::string(id), std::move(bytes));
    }
    return assets;
}

}  // namespace

Status save_project_file(const std::filesystem::path& target, const ProjectParts& parts,
                         const SourceRegistry& sources, const AssetStore& assets) {
    const ArchivePlan plan = QV_TRY(plan_archive(parts, sources, assets));
    AtomicFile file = QV_TRY(AtomicFile::create(target));
    QV_TRY(write_archive(file, plan));
    return file.commit();
}

Result<ProjectFile> read_project(ByteView archive, const SourcePasswords& passwords) {
    const ZipReader zip = QV_TRY(ZipReader::open(archive));
    QV_TRY(check_entry_names(zip));
    EntryReader reader(zip, archive.size());
    ProjectFile project;
    project.manifest = QV_TRY(read_manifest(reader));
    const std::vector<SourceMeta> metas = QV_TRY(read_source_list(reader));
    project.sources = QV_TRY(read_sources(reader, metas, passwords));
    project.assets = QV_TRY(read_assets(reader));
    return project;
}

Result<json::RawJson> read_project_manifest(ByteView archive) {
    const ZipReader zip = QV_TRY(ZipReader::open(archive));
    QV_TRY(check_entry_names(zip));
    EntryReader reader(zip, archive.size());
    return read_manifest(reader);
}

LoadedProject register_project(ProjectFile project, SourceRegistry& sources, AssetStore& assets) {
    LoadedProject loaded{std::move(project.manifest), {}, {}};
    loaded.sources.reserve(project.sources.size());
    for (Source& source : project.sources) {
        loaded.sources.push_back(source.info);
        source_registry_insert(sources, std::move(source));
    }
    for (auto& [id, bytes] : project.assets) {
        loaded.asset_ids.push_back(id);
        asset_store_insert(assets, std::move(id), std::move(bytes));
    }
    return loaded;
}

Result<LoadedProject> load_project_file(const std::filesystem::path& path, SourceRegistry& sources,
                                        AssetStore& assets, const SourcePasswords& passwords) {
    const Bytes archive = QV_TRY(read_whole_file(path, max_project_size));
    ProjectFile project = QV_TRY(read_project(archive, passwords));
    return register_project(std::move(project), sources, assets);
}

}  // namespace qv
