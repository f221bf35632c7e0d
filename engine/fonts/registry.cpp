/*
 * Lists the usable fonts found in a set of folders and loads single faces from that list on
 * request. A scan walks the folders, opens each face it finds, leaves out those that may not or
 * cannot be embedded, and sorts the descriptions. Only descriptions are kept, so load_font reads
 * the file again, parses the face and caches it under a mutex. The id, the lowercased file name
 * with the face index, ties a description to its loaded font.
 */
#include "fonts/registry.hpp"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "base/utf8.hpp"
#include "fonts/face_tables.hpp"
#include "fonts/harfbuzz.hpp"
#include "fonts/subset.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr int max_folder_depth = 3;

std::string unicode_lower(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower()
        .toUTF8String(out);
    return out;
}

bool is_font_file_name(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    // A name such as ".ttf" is a hidden file without an extension, not a font.
    if (dot == std::string::npos || dot == 0) return false;
    const std::string extension = unicode_lower(to_valid_utf8(name.substr(dot + 1)));
    return extension == "ttf" || extension == "otf" || extension == "ttc";
}

// Adds the font files below folder to files. An error ends the listing of that folder only, and
// files found before it stay. Depth starts at 0, so folders up to three levels down are searched;
// the limit also ends loops made by symbolic links, which is_directory follows.
void collect_font_files(const fs::path& folder, std::vector<fs::path>& files, int depth) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return;
        const fs::path path = it->path();
        std::error_code status_error;
        if (fs::is_directory(path, status_error)) {
            if (depth < max_folder_depth) collect_font_files(path, files, depth + 1);
        } else if (is_font_file_name(path)) {
            files.push_back(path);
        }
    }
}

unsigned face_count(ByteView bytes) {
    // Only a collection, marked "ttcf", holds a face count, in bytes 8 to 11, high byte first;
    // other files count as one face.
    if (bytes.size() < 12 || as_chars(bytes.first(4)) != "ttcf") return 1;
    const std::uint32_t claimed =
        static_cast<std::uint32_t>(bytes[8]) << 24 | bytes[9] << 16 | bytes[10] << 8 | bytes[11];
    // A damaged header may claim billions of faces; each face needs an offset entry in the file.
    return static_cast<unsigned>(std::min<std::size_t>(claimed, (bytes.size() - 12) / 4));
}

bool covers(hb_face_t* face, std::initializer_list<char32_t> chars) {
    const HbFont font = units_font(face);
    return std::ranges::all_of(chars, [&](char32_t c) { return nominal_glyph(font.get(), c).has_value(); });
}

struct ScannedFace {
    FontInfo info;
    std::uint32_t revision = 0;
};

std::optional<ScannedFace> describe_face(const SharedFontFile& file, const fs::path& path, unsigned index) {
    const std::optional<HbFace> face = open_face(file, index);
    if (!face) return std::nullopt;
    hb_face_t* f = face->get();
    // Such faces are left out here, so they can be neither listed nor chosen as a default.
    if (embedding_restricted(f) || has_variations(f)) return std::nullopt;
    const std::string file_name = unicode_lower(to_valid_utf8(path.filename().string()));
    ScannedFace scanned;
    FontInfo& info = scanned.info;
    info.id = file_name + "#" + std::to_string(index);
    // The typographic family comes first because the older family name often splits one family by
    // weight. The file name stands in when the face has no readable name.
    info.family = face_name(f, NameId::TypographicFamily)
                      .or_else([&] { return face_name(f, NameId::Family); })
                      .value_or(file_name);
    info.style = face_name(f, NameId::TypographicSubfamily)
                     .or_else([&] { return face_name(f, NameId::Subfamily); })
                     .value_or("Regular");
    const StyleBits bits = style_bits(f);
    info.bold = bits.bold;
    info.italic = bits.italic;
    // The letters alef and shin stand for the whole Hebrew alphabet in this test.
    info.hebrew = covers(f, {U'\u05D0', U'\u05E9'});
    info.path = path;
    info.face_index = index;
    scanned.revision = font_revision(f);
    return scanned;
}

// Faces in walk order. An id seen before is passed over, unless it was met in the same folder's tree
// in an older release of the file.
std::vector<FontInfo> scan_faces(std::span<const fs::path> folders) {
    // Where a listed face sits in fonts, which folder it came from, and its revision, so that a
    // newer release can take over the same place.
    struct Slot {
        std::size_t index;
        std::size_t folder;
        std::uint32_t revision;
    };
    std::vector<FontInfo> fonts;
    std::unordered_map<std::string, Slot> seen;
    for (std::size_t folder = 0; folder < folders.size(); ++folder) {
        std::vector<fs::path> files;
        collect_font_files(folders[folder], files, 0);
        for (const fs::path& path : files) {
            Result<SharedFontFile> file = FontFile::read(path);
            if (!file) continue;
            const unsigned faces = face_count((*file)->bytes());
            for (unsigned index = 0; index < faces; ++index) {
                std::optional<ScannedFace> face = describe_face(*file, path, index);
                if (!face) continue;
                // fonts.size() is the index the face gets if it is added, so this must run before
                // push_back. For a known id try_emplace leaves the old slot as it is.
                const auto [slot, added] =
                    seen.try_emplace(face->info.id, Slot{fonts.size(), folder, face->revision});
                if (added) {
                    fonts.push_back(std::move(face->info));
                } else if (slot->second.folder == folder && face->revision > slot->second.revision) {
                    fonts[slot->second.index] = std::move(face->info);
                    slot->second.revision = face->revision;
                }
            }
        }
    }
    return fonts;
}

void sort_registry_order(std::vector<FontInfo>& fonts) {
    std::vector<std::pair<std::string, FontInfo>> keyed;
    keyed.reserve(fonts.size());
    // The lowercased family is computed once per font, not in each comparison. It is ready before
    // the pair is built, and only then is info moved from.
    for (FontInfo& info : fonts) keyed.emplace_back(unicode_lower(info.family), std::move(info));
    std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) {
        const FontInfo &x = a.second, &y = b.second;
        // Hebrew fonts come first, then families by name, and within a family regular, italic,
        // bold, bold italic. Faces that tie keep their scan order.
        if (x.hebrew != y.hebrew) return x.hebrew;
        if (a.first != b.first) return a.first < b.first;
        if (x.bold != y.bold) return !x.bold;
        return !x.italic && y.italic;
    });
    fonts.clear();
    for (auto& [key, info] : keyed) fonts.push_back(std::move(info));
}

// An unset variable and an empty one both give an empty path, which callers take as no folder.
fs::path env_folder(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value ? fs::path(value) : fs::path();
}

}  // namespace

std::unique_ptr<FontRegistry> FontRegistry::scan(std::span<const fs::path> folders) {
    std::vector<FontInfo> fonts = scan_faces(folders);
    sort_registry_order(fonts);
    return std::unique_ptr<FontRegistry>(new FontRegistry(std::move(fonts)));
}

const FontInfo* FontRegistry::find(std::string_view id) const {
    // The result points into fonts_, so it must not be used after the registry is gone.
    const auto it = std::ranges::find(fonts_, id, &FontInfo::id);
    return it == fonts_.end() ? nullptr : &*it;
}

// Tries the fixed candidates in order, then the first Hebrew font, then the first font of all. The
// id is empty only when the registry has no fonts.
std::string FontRegistry::default_font_id() const {
    for (std::string_view candidate : default_font_candidates)
        if (find(candidate)) return std::string(candidate);
    if (const auto hebrew = std::ranges::find_if(fonts_, &FontInfo::hebrew); hebrew != fonts_.end())
        return hebrew->id;
    return fonts_.empty() ? std::string() : fonts_.front().id;
}

std::optional<std::string> FontRegistry::bold_font_id(std::string_view id) const {
    const FontInfo* face = find(id);
    if (!face) return std::nullopt;
    // The family must match exactly, and the first bold upright face in registry order wins, which
    // may be the given face itself.
    const auto bold = std::ranges::find_if(
        fonts_, [&](const FontInfo& f) { return f.family == face->family && f.bold && !f.italic; });
    return bold == fonts_.end() ? std::nullopt : std::optional(bold->id);
}

SharedFont FontRegistry::load_font(std::string_view id) const {
    {
        // The lock ends with this block, so file reading and the nested call below run without it.
        // Two threads may therefore load the same font at once; the later one replaces the cached
        // handle, and both results stay valid.
        const std::lock_guard lock(cache_mutex_);
        if (const auto it = cache_.find(std::string(id)); it != cache_.end()) return it->second;
    }
    const FontInfo* entry = find(id);
    if (!entry) {
        const std::string fallback = default_font_id();
        // The default id comes from the list, so the nested call finds an entry and goes no
        // deeper. The font is cached under its own id, not the unknown one.
        return fallback.empty() || fallback == id ? nullptr : load_font(fallback);
    }
    Result<SharedFontFile> file = FontFile::read(entry->path);
    if (!file) return nullptr;
    SharedFont font = parse_font_face(entry->id, std::move(*file), entry->face_index);
    // A face that could never be embedded is no font for an export; it is taken as one that cannot
    // be loaded, so that text falls back to the default font before any page is drawn with it.
    if (!font || !subsets(*font)) return nullptr;
    const std::lock_guard lock(cache_mutex_);
    // Only successes are stored, so a font that failed to load is tried again on the next call.
    cache_[entry->id] = font;
    return font;
}

// The order matters: when two folders hold the same file name, scan_faces keeps the face from the
// earlier one. Folders that do not exist may be listed, as the scan passes over them.
std::vector<fs::path> system_font_folders() {
    std::vector<fs::path> folders;
    if (fs::path windows = env_folder("WINDIR"); !windows.empty()) folders.push_back(windows / "Fonts");
    if (fs::path local = env_folder("LOCALAPPDATA"); !local.empty())
        folders.push_back(local / "Microsoft" / "Windows" / "Fonts");
    folders.emplace_back("/usr/share/fonts");
    folders.emplace_back("/usr/local/share/fonts");
    const fs::path home = env_folder("HOME");
    // XDG_DATA_HOME, when set, replaces the default .local/share under the home folder.
    if (fs::path data = env_folder("XDG_DATA_HOME"); !data.empty())
        folders.push_back(data / "fonts");
    else if (!home.empty())
        folders.push_back(home / ".local" / "share" / "fonts");
    if (!home.empty()) folders.push_back(home / ".fonts");
    return folders;
}

const FontRegistry& system_fonts() {
    // The scan runs once, on the first call, and other threads calling meanwhile wait for it.
    // Fonts installed later are not seen by this process.
    static const std::unique_ptr<FontRegistry> registry = FontRegistry::scan(system_font_folders());
    return *registry;
}

}  // namespace qv
