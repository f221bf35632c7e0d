#include "text/text_run.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <vector>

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

// "/Span <</ActualText <FEFF...>>> BDC": a text as UTF-16BE with its byte-order mark.
void open_span(Bytes& content, std::string_view text) {
    std::string hex = "FEFF";
    for (char16_t unit : to_utf16(text)) hex += hex4(unit);
    append(content, "/Span <</ActualText <" + hex + ">>> BDC\n");
}

// The line's glyphs in the order they are written: the order of the text, whatever the direction
// of its runs. Readers that take glyphs as they come (MuPDF, pdf.js) then meet the words of a mixed
// line as they read, and those that sort them by position (Poppler) find them either way. A
// right-to-left cluster's glyphs come from its right end, the letter before its points.
std::vector<const PositionedGlyph*> writing_order(const LayoutLine& line) {
    std::vector<const PositionedGlyph*> order;
    order.reserve(line.glyphs.size());
    for (const PositionedGlyph& g : line.glyphs) order.push_back(&g);
    std::ranges::stable_sort(order, {}, &PositionedGlyph::cluster);
    for (auto it = order.begin(); it != order.end();) {
        const auto end = std::find_if(it, order.end(),
                                      [&](const PositionedGlyph* g) { return g->cluster != (*it)->cluster; });
        if ((*it)->rtl) std::reverse(it, end);
        it = end;
    }
    return order;
}

// One line's text object state: the TJ array being gathered and where the next glyph would sit if
// it followed the last one by its plain advance.
struct LineWriter {
    TextRunTarget& target;
    const TextLayout& layout;
    const LayoutLine& line;
    float x;
    float y;
    std::string pending;
    float expected = std::numeric_limits<float>::quiet_NaN();
    std::optional<std::uint32_t> font_set;
    bool in_span = false;  // the line's own span carries its text

    void flush() {
        if (pending.empty()) return;
        append(target.content, "[" + pending + "] TJ\n");
        pending.clear();
    }
    void text_matrix(float gx, float gy) {
        flush();
        append(target.content, "1 0 0 -1 " + format_number(gx) + " " + format_number(gy) + " Tm\n");
    }

    // The text is carried by each glyph's entry in its font's ToUnicode map. A cluster of several
    // glyphs (a letter with its points) gives each glyph the character the face maps to it. A cluster
    // whose glyphs would not give back its text that way (a ligature of points, a glyph first drawn
    // for another text) carries it in a span of its own instead.
    void cluster(std::span<const PositionedGlyph* const> glyphs) {
        std::string text;
        for (const PositionedGlyph* g : glyphs) text += g->text;
        const std::vector<std::string> texts = glyph_texts(glyphs, text);
        bool spanned = false;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const PositionedGlyph& g = *glyphs[i];
            FontUsage& usage = font_usage(target.used_fonts, target.document, layout.fonts[g.font]);
            record_glyph(usage, g.glyph_id, texts[i]);
            const auto entry = usage.to_unicode.find(g.glyph_id);
            spanned |= entry == usage.to_unicode.end() ? !texts[i].empty() || glyphs.size() > 1
                                                       : entry->second != texts[i];
        }
        spanned &= !in_span;
        if (spanned) {
            flush();
            open_span(target.content, text);
        }
        for (const PositionedGlyph* g : glyphs) glyph(*g);
        if (spanned) {
            flush();
            append(target.content, "EMC\n");
        }
    }

    // Each glyph's share of its cluster's text. A single glyph takes all of it; of several (a letter
    // with its points), each takes the character the face maps to it, and the characters left go in
    // order to the glyphs left (a letter's form with its dot, a point's form chosen for its letter),
    // the last of them taking the rest.
    std::vector<std::string> glyph_texts(std::span<const PositionedGlyph* const> glyphs,
                                         const std::string& text) const {
        std::vector<std::string> shares(glyphs.size());
        if (glyphs.empty()) return shares;
        if (glyphs.size() == 1) {
            shares[0] = text;
            return shares;
        }
        std::vector<std::pair<char32_t, std::string>> chars;
        for (std::size_t i = 0; i < text.size();) {
            const Utf8Char c = decode_utf8_at(text, i);
            chars.emplace_back(c.value, text.substr(i, c.length));
            i += c.length;
        }
        std::vector<bool> taken(chars.size());
        std::vector<std::size_t> unmatched;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const LoadedFont& font = *layout.fonts[glyphs[i]->font];
            for (std::size_t k = 0; k < chars.size() && shares[i].empty(); ++k)
                if (!taken[k] && glyph_for_char(font, chars[k].first) == glyphs[i]->glyph_id) {
                    taken[k] = true;
                    shares[i] = chars[k].second;
                }
            if (shares[i].empty()) unmatched.push_back(i);
        }
        std::size_t next = 0;
        for (std::size_t k = 0; k < chars.size(); ++k) {
            if (taken[k]) continue;
            const std::size_t glyph =
                unmatched.empty() ? 0 : unmatched[std::min(next++, unmatched.size() - 1)];
            shares[glyph] += chars[k].second;
        }
        return shares;
    }

    void glyph(const PositionedGlyph& g) {
        const FontUsage& usage = *target.used_fonts.at(layout.fonts[g.font]->id);
        // As the font's widths array gives it, whole thousandths, so that the pen every reader follows
        // lands where the layout put the next glyph; the unrounded width left each glyph of a
        // right-to-left word a hair apart from the one before, and Poppler took some for two words.
        const float width = std::round(usage.widths.at(g.glyph_id));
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

Baseline baseline_of(const Matrix& m) {
    const float length = std::hypot(m.a, m.b);
    const bool straight = length > 0 && std::min(std::abs(m.a), std::abs(m.b)) <= 1e-3F * length;
    return straight ? Baseline::Straight : Baseline::Slanted;
}

void write_text_run(TextRunTarget target, const TextLayout& layout, float x, float y, RgbColor colour,
                    Baseline baseline) {
    if (std::ranges::all_of(layout.lines, [](const LayoutLine& l) { return l.glyphs.empty(); })) return;
    fill_color_op(target.content, colour);
    append(target.content, "BT\n");
    for (const LayoutLine& line : layout.lines) {
        if (line.glyphs.empty()) continue;
        // A right-to-left line's span would read backwards there, as Poppler lays a span's text out
        // from left to right; its glyphs alone give at least each piece in order.
        const bool spanned =
            baseline == Baseline::Slanted &&
            std::ranges::none_of(line.glyphs, [](const PositionedGlyph& g) { return g.rtl; });
        if (spanned) open_span(target.content, line.text);
        LineWriter writer{target,      layout, line, x, y, {}, std::numeric_limits<float>::quiet_NaN(),
                          std::nullopt};
        writer.in_span = spanned;
        const std::vector<const PositionedGlyph*> order = writing_order(line);
        for (auto it = order.begin(); it != order.end();) {
            const auto end = std::find_if(
                it, order.end(), [&](const PositionedGlyph* g) { return g->cluster != (*it)->cluster; });
            writer.cluster({it, end});
            it = end;
        }
        writer.flush();
        if (spanned) append(target.content, "EMC\n");
    }
    append(target.content, "ET\n");
}

}  // namespace qv
