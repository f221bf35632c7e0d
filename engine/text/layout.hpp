#pragma once
// Text laid out in lines of positioned glyphs: right-to-left, left-to-right and mixed paragraphs,
// wrapping at break opportunities, and a fallback font per character among the installed faces.
// Every text the engine draws goes through here, and the previews draw the same glyphs.
//
// Lengths are points; vertical positions grow downward from the top of the layout box.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/loaded_font.hpp"
#include "fonts/registry.hpp"
#include "model/text_props.hpp"

namespace qv {

struct PositionedGlyph {
    std::string text;        // the cluster's source text on its first glyph in a shaped run, else empty
    std::uint32_t font = 0;  // index into TextLayout::fonts
    float x = 0;             // pen position from the line's left edge
    float dx = 0;            // shaper's offsets; dy is positive upward
    float dy = 0;
    float advance = 0;
    std::uint16_t glyph_id = 0;
    bool rtl = false;  // shaped in a right-to-left run
    std::uint32_t cluster =
        0;  // where its cluster starts in the paragraph's text, shared by the cluster's glyphs
};

struct LayoutLine {
    std::vector<PositionedGlyph> glyphs;  // left to right, in display order
    std::string text;                     // logical order, without trailing white space
    float x = 0;                          // left edge in the box; negative when wider than the box
    float baseline = 0;                   // from the top of the box
    float width = 0;                      // sum of the glyph advances
    bool rtl = false;                     // the paragraph runs right to left
};

struct TextLayout {
    std::vector<SharedFont> fonts;  // the primary font first, then the fallback fonts some glyph uses
    std::vector<LayoutLine> lines;
    float font_size = 0;  // the size used, within the bounds below
    float width = 0;      // the wrapping width, or the widest line without wrapping
    float height = 0;     // line_height times the number of lines
    float line_height = 0;
    // The font the text asked for, when a caller laid it out in another face because that one could
    // not be loaded; empty otherwise.
    std::string stands_in_for;
};

enum class Wrap { Off, ToWidth };

// Font sizes are kept within these bounds: a size below, or one that is not a number, lays out at
// the smallest; a larger one, infinity included, at the largest, which is beyond any page.
inline constexpr float min_font_size = 0.5F;
inline constexpr float max_font_size = 20000.0F;

// Faces tried, after the text's own font, for a character it lacks.
inline constexpr std::string_view fallback_font_candidates[] = {
    "arial.ttf#0",           "david.ttf#0",
    "segoeui.ttf#0",         "tahoma.ttf#0",
    "times.ttf#0",           "liberationsans-regular.ttf#0",
    "davidclm-medium.otf#0", "liberationserif-regular.ttf#0",
    "seguisym.ttf#0",        "segoeuisymbol.ttf#0",
    "dejavusans.ttf#0",
};

// None when the style's font (or, for an id not installed, the default font) cannot be loaded.
// Lines wrap when wrap is ToWidth and max_width is above 0 and finite. LF, CR and CR LF end paragraphs.
// Lines whose top lies `shown_height` or more below the top of the box are left out, with the cost of
// laying them out: a long wrapped paragraph is laid out only as far as its shown lines reach. The
// lines kept are those of the whole layout, right-to-left paragraphs included.
std::optional<TextLayout> layout_text(const FontRegistry& fonts, std::string_view text,
                                      const TextStyle& style, Wrap wrap, float max_width,
                                      float shown_height = std::numeric_limits<float>::infinity());

}  // namespace qv
