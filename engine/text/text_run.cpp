#include "text/text_run.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/utf8.hpp"

namespace qv {
namespace {

void append(Bytes& content, std::string_view text) {
    content.insert(content.end(), text.begin(), text.end());
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// "/Span <</ActualText <FEFF...>>> BDC": the line's text as UTF-16BE with its byte-order mark.
void open_span(Bytes& content, std::string_view text) {
    std::string hex = "FEFF";
    for (char16_t unit : to_utf16(text)) hex += hex4(unit);
    append(content, "/Span <</ActualText <" + hex + ">>> BDC\n");
}

// One line's text object state: the TJ array being gathered and where the next glyph would sit if
// it followed the last one by its plain advance.
struct LineWriter {
    TextRunTarget& target;
    const TextLayout& layout;
    std::string pending;
    float expected = std::numeric_limits<float>::quiet_NaN();
    std::optional<std::uint32_t> font_set;

    void flush() {
        if (pending.empty()) return;
        append(target.content, "[" + pending + "] TJ\n");
        pending.clear();
    }
    void text_matrix(float gx, float gy) {
        flush();
        append(target.content, "1 0 0 -1 " + format_number(gx) + " " + format_number(gy) + " Tm\n");
    }
    void glyph(const PositionedGlyph& g, const LayoutLine& line, float x, float y) {
        const SharedFont& font = layout.fonts[g.font];
        FontUsage& usage = font_usage(target.used_fonts, target.document, font);
        record_glyph(usage, g.glyph_id, g.text);
        const float width = usage.widths[g.glyph_id];
        const float gx = line.x + x + g.x + g.dx, gy = line.baseline + y - g.dy;
        const bool raised = std::abs(g.dy) >= 0.001F;
        if (!font_set || *font_set != g.font) {
            flush();
            const std::string name = name_font(target.resources, usage.font_ref);
            append(target.content, "/" + name + " " + format_number(layout.font_size) + " Tf\n");
            font_set = g.font;
            text_matrix(gx, gy);
        } else if (raised || std::isnan(expected) || std::abs(gx - expected) > 50) {
            text_matrix(gx, gy);
        } else {
            const float adjustment = (expected - gx) * 1000 / layout.font_size;
            if (std::abs(adjustment) > 0.05F) pending += format_number(adjustment) + " ";
        }
        pending += "<" + hex4(g.glyph_id) + ">";
        if (raised) {
            flush();
            expected = std::numeric_limits<float>::quiet_NaN();
        } else {
            expected = gx + width * layout.font_size / 1000;
        }
    }
};

}  // namespace

void write_text_run(TextRunTarget target, const TextLayout& layout, float x, float y, RgbColor colour) {
    if (std::ranges::all_of(layout.lines, [](const LayoutLine& l) { return l.glyphs.empty(); })) return;
    fill_color_op(target.content, colour);
    append(target.content, "BT\n");
    for (const LayoutLine& line : layout.lines) {
        if (line.glyphs.empty()) continue;
        open_span(target.content, line.text);
        LineWriter writer{target, layout, {}, std::numeric_limits<float>::quiet_NaN(), std::nullopt};
        for (const PositionedGlyph& g : line.glyphs) writer.glyph(g, line, x, y);
        writer.flush();
        append(target.content, "EMC\n");
    }
    append(target.content, "ET\n");
}

}  // namespace qv
