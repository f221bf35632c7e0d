#pragma once
// The installed fonts for the interface: the list, a face's file and the preview of a laid-out text.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/json_record.hpp"
#include "fonts/registry.hpp"
#include "model/text_props.hpp"
#include "text/outlines.hpp"

namespace qv {

// A face as list_fonts sends it: its path and face index stay behind.
struct FontListEntry {
    std::string id;
    std::string family;
    std::string style;
    bool bold = false;
    bool italic = false;
    bool hebrew = false;
};

template <>
struct json::Record<FontListEntry> {
    static constexpr std::string_view name = "FontInfo";
    static constexpr auto fields = std::tuple(
        json::field("id", &FontListEntry::id), json::field("family", &FontListEntry::family),
        json::field("style", &FontListEntry::style), json::field("bold", &FontListEntry::bold),
        json::field("italic", &FontListEntry::italic), json::field("hebrew", &FontListEntry::hebrew));
};

template <>
struct json::Record<TextPreview> {
    static constexpr std::string_view name = "TextPreview";
    static constexpr auto fields = std::tuple(
        json::field("path", &TextPreview::path), json::field("width", &TextPreview::width),
        json::field("height", &TextPreview::height), json::field("lineCount", &TextPreview::line_count),
        json::field("fallbackFonts", &TextPreview::fallback_fonts),
        json::field("firstBaseline", &TextPreview::first_baseline));
};

std::vector<FontListEntry> list_fonts();

// The whole file of the face (of its collection, for a face of one); "font not found" when no face
// can be loaded for the id, not even the default font.
std::expected<Bytes, std::string> font_bytes(const std::string& font_id);

// Null when the text's font cannot be loaded.
std::optional<TextPreview> text_preview(const TextProps& props, float width);

// Starts the scan of the installed fonts on a thread of its own, so that the first text laid out
// and the first font list do not wait for it. The window calls it once at start-up.
void start_font_warm_up();

}  // namespace qv
