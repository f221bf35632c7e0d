#pragma once
// The installed font faces: which exist, which is the default, which is the bold face of a family,
// and the cache of loaded faces. A face is named everywhere by its font id: the font file's name in
// lower case, "#" and the face index ("arial.ttf#0").

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/loaded_font.hpp"

namespace qv {

struct FontInfo {
    std::string id;
    std::string family;
    std::string style;  // "Regular" when the face names none
    std::filesystem::path path;
    std::uint32_t face_index = 0;
    bool bold = false;
    bool italic = false;
    bool hebrew = false;  // the face has glyphs for alef and shin

    bool operator==(const FontInfo&) const = default;
};

// Tried in this order for the default font, before the first face that covers Hebrew. The names of
// the Windows faces come first; the stand-ins that a Linux desktop has in their place follow.
inline constexpr std::string_view default_font_candidates[] = {
    "arial.ttf#0",           "david.ttf#0",
    "segoeui.ttf#0",         "tahoma.ttf#0",
    "times.ttf#0",           "liberationsans-regular.ttf#0",
    "davidclm-medium.otf#0", "liberationserif-regular.ttf#0",
};

class FontRegistry {
  public:
    // Scans the folders in order (three levels of sub-folders deep) for .ttf, .otf and .ttc files.
    // The first folder that holds a file name keeps its id; within one folder's tree, of two files
    // with one name the later release wins (Liberation 2 over Liberation 1.07, which share names).
    // Files and faces that cannot be read, are damaged, may not be embedded, or are variable are
    // passed over.
    static std::unique_ptr<FontRegistry> scan(std::span<const std::filesystem::path> folders);

    // Every face, Hebrew ones first, then by family, upright and regular before bold and italic.
    const std::vector<FontInfo>& fonts() const { return fonts_; }
    const FontInfo* find(std::string_view id) const;

    // Empty when no face is installed.
    std::string default_font_id() const;
    // The bold upright face of the id's family, which may be the id itself.
    std::optional<std::string> bold_font_id(std::string_view id) const;

    // The face for the id, read into memory and parsed once and then shared. An id that is not
    // installed gets the default font; null when neither can be loaded (a file deleted or damaged
    // since the scan, or a face that the subsetter refuses).
    SharedFont load_font(std::string_view id) const;

  private:
    explicit FontRegistry(std::vector<FontInfo> fonts) : fonts_(std::move(fonts)) {}

    std::vector<FontInfo> fonts_;  // never changes after the scan, so readers need no lock
    mutable std::mutex cache_mutex_;
    mutable std::unordered_map<std::string, SharedFont> cache_;
};

// The font folders of this system, in the order their files take precedence.
std::vector<std::filesystem::path> system_font_folders();

// The registry of the system's folders, scanned by whichever thread asks first; the others wait.
const FontRegistry& system_fonts();

}  // namespace qv
