/*
 * Lays text out in lines of positioned glyphs. The text is cut into paragraphs with a direction
 * each; a paragraph gets a font for each character, is shaped once to measure it, is broken into
 * byte ranges, and each kept range is shaped again in visual order. Offsets are UTF-8 bytes within
 * the paragraph throughout. Glyphs refer to fonts by index in a working list, with the primary
 * font at 0, until the last step drops unused fonts and renumbers. Positions across and down are
 * set once all lines are known.
 */
#include "text/layout.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/utf8.hpp"
#include "text/shaping.hpp"
#include "text/unicode.hpp"

namespace qv {
namespace {

struct CharAt {
    std::size_t byte = 0;
    char32_t value = 0;
};

// A piece of a paragraph of one font and one resolved level.
struct Run {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint32_t font = 0;
    std::uint8_t level = 0;
};

// Filled in order: the constructor decodes the characters, assign_fonts gives them fonts, measure
// fills width_before. width() and line breaking are valid only after that. The text is a view, so
// its owner has to outlive the paragraph.
struct Paragraph {
    std::string_view text;
    Direction direction = Direction::Rtl;
    BidiParagraph bidi;
    std::vector<CharAt> chars;
    std::vector<std::uint32_t> char_fonts;  // working-list index of each character
    std::vector<float> width_before;        // advance of the bytes before each byte offset, and the end

    Paragraph(std::string_view t, Direction d) : text(t), direction(d), bidi(t, d) {
        for (std::size_t i = 0; i < t.size();) {
            const Utf8Char c = decode_utf8_at(t, i);
            chars.push_back({i, c.value});
            i += c.length;
        }
    }

    // A difference of two running sums, so the width of any range costs the same however long it
    // is.
    float width(std::size_t from, std::size_t to) const { return width_before[to] - width_before[from]; }
};

struct Metrics {
    float font_size = 0;
    float line_height = 0;
    float first_baseline = 0;
};

float clamp_size(float value, float low, float high) {
    // Written as a negated comparison because every comparison with NaN is false; value <= low
    // would let NaN through.
    if (!(value > low)) return low;  // NaN too
    return std::min(value, high);
}

std::vector<SharedFont> working_fonts(const FontRegistry& registry, SharedFont primary) {
    std::vector<SharedFont> fonts{std::move(primary)};
    for (std::string_view id : fallback_font_candidates) {
        SharedFont font = registry.load_font(id);
        // A fallback that does not load is skipped, and one already listed, such as the primary
        // itself, is not listed twice. The order matters: assign_fonts takes the first font that
        // covers a character.
        if (font && std::ranges::none_of(fonts, [&](const SharedFont& f) { return f->id == font->id; }))
            fonts.push_back(std::move(font));
    }
    return fonts;
}

Metrics metrics_of(const LoadedFont& primary, const TextStyle& style) {
    Metrics m;
    m.font_size = clamp_size(style.font_size, min_font_size, max_font_size);
    const float scale = m.font_size / primary.units_per_em;
    const float ascent = primary.ascender * scale, descent = primary.descender * scale;
    m.line_height = clamp_size(style.line_height, 0.5F, 100.0F) * m.font_size;
    // The space a line has beyond the font's own height is split evenly above and below. With
    // ascent 8, descent -2 and line height 15 the baseline lies at 8 + (15 - 10) / 2 = 10.5. The
    // descender counts as negative.
    m.first_baseline = ascent + (m.line_height - (ascent - descent)) * 0.5F;
    return m;
}

// The pieces are views into the given string, which must outlive them. There is always at least
// one: an empty text gives one empty paragraph, and "a\n" gives "a" and an empty one.
std::vector<std::string_view> split_paragraphs(const std::string& text) {
    std::vector<std::string_view> paragraphs;
    std::size_t start = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        paragraphs.emplace_back(text.data() + start, lf - start);
        start = lf + 1;
    }
    paragraphs.emplace_back(text.data() + start, text.size() - start);
    return paragraphs;
}

// CR LF and a lone CR both become one LF, so "a\r\nb\rc" gives three paragraphs and none between a
// and b.
std::string unify_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
        } else {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return out;
}

// A paragraph without a strong character takes the direction of the one before it; those before
// the first strong paragraph take its direction; a text without any is right to left.
std::vector<Direction> paragraph_directions(const std::vector<std::string_view>& paragraphs,
                                            TextDirection wanted) {
    if (wanted != TextDirection::Auto)
        return std::vector(paragraphs.size(), wanted == TextDirection::Rtl ? Direction::Rtl : Direction::Ltr);
    std::vector<std::optional<Direction>> found;
    found.reserve(paragraphs.size());
    for (std::string_view p : paragraphs) found.push_back(first_strong_direction(p));
    const auto first = std::ranges::find_if(found, [](const auto& d) { return d.has_value(); });
    // Starting from the first direction found covers the paragraphs before it. None, left, none,
    // right becomes left, left, left, right.
    Direction current = first == found.end() ? Direction::Rtl : **first;
    std::vector<Direction> directions;
    for (const auto& d : found) {
        if (d) current = *d;
        directions.push_back(current);
    }
    return directions;
}

// Marks, spaces and controls stay in the font of the character before them.
bool keeps_current_font(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
        (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
        c == 0x3000)
        return true;
    // Hebrew points and accents; the four codes left out are punctuation in the same range, which
    // chooses a font like a letter.
    if (c >= 0x0591 && c <= 0x05C7 && c != 0x05BE && c != 0x05C0 && c != 0x05C3 && c != 0x05C6) return true;
    // Combining accents, Arabic vowel marks, zero-width characters with the direction marks, and
    // variation selectors. Choosing a font for these on their own could part them from their base
    // letter, and shaping cannot join glyphs across two fonts.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x064B && c <= 0x065F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0xFE00 && c <= 0xFE0F);
}

void assign_fonts(Paragraph& p, const std::vector<SharedFont>& fonts) {
    // Characters that keep the current font use the primary when they open the paragraph.
    std::uint32_t current = 0;
    for (const CharAt& c : p.chars) {
        if (!keeps_current_font(c.value)) {
            const auto covering =
                std::ranges::find_if(fonts, [&](const SharedFont& f) { return font_covers(*f, c.value); });
            // A character that no font covers goes to the primary.
            current = covering == fonts.end() ? 0 : static_cast<std::uint32_t>(covering - fonts.begin());
        }
        // Exactly one entry per character, also for those that kept their font: split_runs uses
        // the same index for chars and char_fonts.
        p.char_fonts.push_back(current);
    }
}

// Cuts a byte range wherever the font or the bidi level changes, because one shaping call takes
// one font and one direction. The runs come in logical order, also in right-to-left text.
std::vector<Run> split_runs(const Paragraph& p, std::size_t start, std::size_t end) {
    std::vector<Run> runs;
    const auto first = std::ranges::lower_bound(p.chars, start, {}, &CharAt::byte);
    for (auto it = first; it != p.chars.end() && it->byte < end; ++it) {
        const auto font = p.char_fonts[static_cast<std::size_t>(it - p.chars.begin())];
        const std::uint8_t level = p.bidi.byte_levels()[it->byte];
        if (runs.empty() || runs.back().font != font || runs.back().level != level) {
            if (!runs.empty()) runs.back().end = it->byte;
            // The end is provisional; the next run, or the line after the loop, sets the real one.
            runs.push_back({it->byte, end, font, level});
        }
    }
    if (!runs.empty()) runs.back().end = std::min(end, p.text.size());
    return runs;
}

void measure(Paragraph& p, const std::vector<SharedFont>& fonts, float size) {
    std::vector<float> advance(p.text.size() + 1, 0);
    // The whole paragraph is shaped once without line breaks. These widths only decide where lines
    // break; build_line shapes every line again, and its width comes from there.
    for (const Run& run : split_runs(p, 0, p.text.size())) {
        for (const ShapedGlyph& g : shape_run(*fonts[run.font], p.text.substr(run.start, run.end - run.start),
                                              (run.level & 1) != 0, size))
            advance[std::min(run.start + g.cluster, p.text.size())] += g.advance;
    }
    // One entry more than there are bytes, so that width() can take the end of the text. A
    // ligature's whole advance lies on its cluster's first byte, and its other bytes add nothing.
    p.width_before.assign(p.text.size() + 1, 0);
    for (std::size_t b = 0; b < p.text.size(); ++b) p.width_before[b + 1] = p.width_before[b] + advance[b];
}

// Where a word wider than the line is cut: before the first character, other than the first, that
// takes the running width past the line.
std::size_t cut_word(const Paragraph& p, std::size_t start, std::size_t end, float max_width) {
    const auto first = std::ranges::lower_bound(p.chars, start, {}, &CharAt::byte);
    // Starting at the second character leaves at least one on the line, so breaking moves on even
    // when a single character is wider than the box. With characters 6 wide and a line of 20 the
    // sums are 12, 18, 24, and the cut falls before the fourth.
    for (auto it = first + 1; it < p.chars.end() && it->byte < end; ++it) {
        const std::size_t next = it + 1 == p.chars.end() ? p.text.size() : (it + 1)->byte;
        if (p.width(start, next) > max_width) return it->byte;
    }
    return end;
}

std::vector<std::pair<std::size_t, std::size_t>> line_ranges(const Paragraph& p,
                                                             std::optional<float> max_width) {
    const std::size_t length = p.text.size();
    if (!max_width) return {{0, length}};
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    // Greedy breaking: take the last break that still fits. With one unit per character and a
    // width of 7, "the big cat" has breaks at 4, 8 and 11; 4 and 8 fit, 11 does not, so the first
    // line is bytes 0 to 8 and "cat" is tried again from 8.
    const std::vector<std::size_t> breaks = line_break_positions(p.text);
    std::size_t line_start = 0;
    std::optional<std::size_t> fitting;
    for (std::size_t i = 0; i < breaks.size();) {
        const std::size_t b = breaks[i];
        // A line may have ended exactly at this break; using it again would make an empty line.
        if (b <= line_start) {
            ++i;
            continue;
        }
        // Spaces at the end of a line do not count against its width, though they stay in its
        // range.
        const std::size_t end = trim_trailing_space(p.text, line_start, b);
        // The small allowance keeps rounding in the running sums from breaking a text that just
        // fills the line.
        if (p.width(line_start, end) <= *max_width + 0.01F) {
            fitting = b;
            ++i;
            continue;
        }
        // i stays where it is, so the same break is tested against the new line. A long word is
        // cut this way as often as needed.
        const std::size_t line_end = fitting ? *fitting : cut_word(p, line_start, b, *max_width);
        lines.emplace_back(line_start, line_end);
        line_start = line_end;
        fitting.reset();
    }
    // The last line fitted and so was not added in the loop.
    if (line_start < length) lines.emplace_back(line_start, length);
    return lines;
}

// Shapes one piece of a line and appends its glyphs at the pen.
void append_piece(LayoutLine& line, float& pen, const Paragraph& p, const Run& piece, bool rtl,
                  const LoadedFont& font, float size) {
    const std::string_view text = p.text.substr(piece.start, piece.end - piece.start);
    const std::vector<ShapedGlyph> shaped = shape_run(font, text, rtl, size);
    // Glyphs need not come in text order, as in right-to-left runs, so the cluster starts are
    // sorted; each cluster's text then reaches to the next larger start.
    std::vector<std::size_t> clusters;
    clusters.reserve(shaped.size());
    for (const ShapedGlyph& g : shaped) clusters.push_back(g.cluster);
    std::ranges::sort(clusters);
    clusters.erase(std::unique(clusters.begin(), clusters.end()), clusters.end());
    std::set<std::size_t> given;
    for (const ShapedGlyph& g : shaped) {
        // dx and dy shift this glyph alone; only the advance moves the pen. The cluster is stored
        // relative to the paragraph, not to the piece.
        PositionedGlyph glyph{
            .text = {},
            .font = piece.font,
            .x = pen,
            .dx = g.dx,
            .dy = g.dy,
            .advance = g.advance,
            .glyph_id = g.glyph_id,
            .rtl = rtl,
            .cluster = static_cast<std::uint32_t>(piece.start + std::min(g.cluster, text.size()))};
        // Only the first glyph of a cluster carries its text, so reading the glyphs' text does not
        // repeat it. With clusters 0, 0, 3 in a piece of 5 bytes the texts are bytes 0 to 3,
        // nothing, and 3 to 5.
        if (given.insert(g.cluster).second) {
            const auto next = std::ranges::upper_bound(clusters, g.cluster);
            const std::size_t end = next == clusters.end() ? text.size() : *next;
            glyph.text =
                std::string(text.substr(std::min(g.cluster, text.size()), end - std::min(g.cluster, end)));
        }
        pen += g.advance;
        line.glyphs.push_back(std::move(glyph));
    }
}

LayoutLine build_line(const Paragraph& p, std::size_t s, std::size_t e, const std::vector<SharedFont>& fonts,
                      float size, std::vector<bool>& used) {
    // Trailing space is dropped before reordering, so it takes no part in the line's glyphs, text
    // or width and cannot shift its alignment.
    const std::size_t v = trim_trailing_space(p.text, s, e);
    LayoutLine line{.glyphs = {},
                    .text = std::string(p.text.substr(s, v - s)),
                    .x = 0,
                    .baseline = 0,
                    .width = 0,
                    .rtl = p.direction == Direction::Rtl};
    float pen = 0;
    for (const VisualRun& visual : p.bidi.visual_runs(s, v)) {
        const bool rtl = (visual.level & 1) != 0;
        std::vector<Run> pieces = split_runs(p, visual.start, visual.end);
        // The pen moves from left to right, but the pieces are in reading order: in a
        // right-to-left run the last piece stands leftmost and has to be placed first.
        if (rtl) std::ranges::reverse(pieces);
        for (const Run& piece : pieces) {
            used[piece.font] = true;
            append_piece(line, pen, p, piece, rtl, *fonts[piece.font], size);
        }
    }
    line.width = pen;
    return line;
}

// A line wider than the box gets a negative x: width 120 in a box of 100 gives -20 for right and
// -10 for center.
float aligned_x(const LayoutLine& line, TextAlign align, float box_width) {
    switch (align) {
    case TextAlign::Left: return 0;
    case TextAlign::Right: return box_width - line.width;
    case TextAlign::Center: return (box_width - line.width) * 0.5F;
    case TextAlign::Auto: return line.rtl ? box_width - line.width : 0;
    }
    return 0;
}

// Only the primary font and the fonts some piece was shaped with stay listed.
void keep_used_fonts(TextLayout& layout, std::vector<SharedFont> fonts, std::vector<bool> used) {
    // The primary stays listed even when no glyph uses it, so index 0 means the primary in the
    // result too.
    used[0] = true;
    // With fonts 0 and 2 used out of three, 2 becomes 1. Entries of unused fonts stay 0 and are
    // not read, since glyphs only refer to fonts marked as used.
    std::vector<std::uint32_t> renumbered(fonts.size(), 0);
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        if (!used[f]) continue;
        renumbered[f] = static_cast<std::uint32_t>(layout.fonts.size());
        layout.fonts.push_back(std::move(fonts[f]));
    }
    for (LayoutLine& line : layout.lines)
        for (PositionedGlyph& g : line.glyphs) g.font = renumbered[g.font];
}

// The lines of one paragraph, at most `wanted` of them. A wrapped paragraph is laid out over a prefix
// of its text that grows until it holds two lines more than are wanted: greedy breaking makes a line
// depend only on the text up to the break after it, and the two spare lines keep the shaping and the
// bidi levels near the cut away from the lines that are kept.
void add_paragraph_lines(TextLayout& layout, std::string_view text, Direction direction,
                         const std::vector<SharedFont>& fonts, std::optional<float> wrap_width, float size,
                         std::vector<bool>& used, std::size_t wanted) {
    constexpr std::size_t first_prefix = 16 * 1024;
    // Without wrapping the paragraph is one line that needs its whole text, so a prefix would not
    // do.
    std::size_t take = wrap_width ? std::min(text.size(), first_prefix) : text.size();
    // Before each round the cut moves forward over UTF-8 continuation bytes (10xxxxxx), so that
    // the prefix does not end inside a character.
    for (;;) {
        while (take < text.size() && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80) ++take;
        Paragraph p(text.substr(0, take), direction);
        assign_fonts(p, fonts);
        measure(p, fonts, size);
        std::vector<std::pair<std::size_t, std::size_t>> ranges = line_ranges(p, wrap_width);
        if (take == text.size() || ranges.size() > wanted + 2) {
            // The spare lines go before any line is built, so a font that occurs only in them is
            // not marked as used.
            ranges.resize(std::min(ranges.size(), wanted));
            for (const auto& [s, e] : ranges) layout.lines.push_back(build_line(p, s, e, fonts, size, used));
            return;
        }
        // Each round starts again from nothing; growing fourfold keeps all the earlier rounds
        // together at about a third of the last one's text.
        take = std::min(text.size(), take * 4);
    }
}

}  // namespace

std::optional<TextLayout> layout_text(const FontRegistry& registry, std::string_view text,
                                      const TextStyle& style, Wrap wrap, float max_width,
                                      float shown_height) {
    // Only a missing primary font makes the layout fail; missing fallbacks are passed over.
    SharedFont primary = registry.load_font(style.font_id);
    if (!primary) return std::nullopt;
    const Metrics metrics = metrics_of(*primary, style);
    const std::vector<SharedFont> fonts = working_fonts(registry, std::move(primary));
    // A width that is zero, negative, infinite or NaN turns wrapping off.
    const std::optional<float> wrap_width = wrap == Wrap::ToWidth && max_width > 0 && std::isfinite(max_width)
                                                ? std::optional(max_width)
                                                : std::nullopt;

    // The paragraphs are views into this string, so it has to live until the lines are built.
    const std::string unified = unify_line_ends(text);
    const std::vector<std::string_view> paragraphs = split_paragraphs(unified);
    const std::vector<Direction> directions = paragraph_directions(paragraphs, style.direction);
    TextLayout layout{.fonts = {},
                      .lines = {},
                      .font_size = metrics.font_size,
                      .width = 0,
                      .height = 0,
                      .line_height = metrics.line_height,
                      .stands_in_for = {}};
    std::vector<bool> used(fonts.size(), false);
    // Line j's top lies j line heights below the box's top.
    const double shown_lines = std::ceil(static_cast<double>(shown_height) / metrics.line_height);
    // The comparison is negated so that NaN also keeps away from the cast below, which is
    // undefined for values that do not fit.
    const std::size_t max_lines = !(shown_lines < 1e12) ? std::numeric_limits<std::size_t>::max()
                                  : shown_lines < 1     ? 1
                                                        : static_cast<std::size_t>(shown_lines);
    for (std::size_t i = 0; i < paragraphs.size() && layout.lines.size() < max_lines; ++i) {
        // An empty paragraph still takes up a line. Its direction is kept because automatic
        // alignment places it by that.
        if (paragraphs[i].empty()) {
            layout.lines.push_back({.glyphs = {},
                                    .text = {},
                                    .x = 0,
                                    .baseline = 0,
                                    .width = 0,
                                    .rtl = directions[i] == Direction::Rtl});
            continue;
        }
        add_paragraph_lines(layout, paragraphs[i], directions[i], fonts, wrap_width, metrics.font_size, used,
                            max_lines - layout.lines.size());
    }

    float widest = 0;
    for (const LayoutLine& line : layout.lines) widest = std::max(widest, line.width);
    // Unwrapped lines align within the widest of them, which is why x can only be set after all
    // lines are built.
    layout.width = wrap_width ? *wrap_width : widest;
    for (std::size_t j = 0; j < layout.lines.size(); ++j) {
        LayoutLine& line = layout.lines[j];
        // Computed from the line's number, not added up line by line, so rounding does not build
        // up in long texts.
        line.baseline = metrics.first_baseline + static_cast<float>(j) * metrics.line_height;
        line.x = aligned_x(line, style.align, layout.width);
    }
    layout.height = metrics.line_height * static_cast<float>(std::max<std::size_t>(layout.lines.size(), 1));
    // Comes last, because from here on the glyphs' font indexes refer to layout.fonts and no
    // longer to the working list.
    keep_used_fonts(layout, fonts, std::move(used));
    return layout;
}

}  // namespace qv
