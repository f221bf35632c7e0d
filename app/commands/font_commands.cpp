#include "commands/font_commands.hpp"

#include <thread>

namespace qv {

std::vector<FontListEntry> list_fonts() {
    std::vector<FontListEntry> entries;
    for (const FontInfo& f : system_fonts().fonts())
        entries.push_back({f.id, f.family, f.style, f.bold, f.italic, f.hebrew});
    return entries;
}

std::expected<Bytes, std::string> font_bytes(const std::string& font_id) {
    // Loading falls back to the default font for an id it doesn't know, which layout wants and a
    // caller asking for this font's file does not.
    if (!system_fonts().find(font_id)) return std::unexpected("font not found");
    const SharedFont font = system_fonts().load_font(font_id);
    if (!font) return std::unexpected("font not found");
    const ByteView bytes = font->data->bytes();
    return Bytes(bytes.begin(), bytes.end());
}

std::optional<TextPreview> text_preview(const TextProps& props, float width) {
    return text_preview_layout(system_fonts(), props, width);
}

void start_font_warm_up() {
    std::thread([] { (void)system_fonts().default_font_id(); }).detach();
}

}  // namespace qv
