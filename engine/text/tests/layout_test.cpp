/*
 * Checks layout_text against a small registry of test faces that is built on first use and shared
 * by the tests. Most cases go through lay, which also verifies the pen positions and font indices
 * of each layout it returns, and then compare line texts, sizes or positions. Expected widths come
 * from other layouts of the same text or from the wrapping width, so they do not depend on
 * written-down font metrics. The last case scans an empty folder of its own.
 */
#include "text/layout.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "text/tests/layout_fonts.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Lays out with the shared registry and checks what must hold for any layout, so the tests need
// not repeat it.
TextLayout lay(std::string_view text, const TextStyle& s, Wrap wrap = Wrap::Off, float width = 0) {
    std::optional<TextLayout> layout = layout_text(layout_fonts(), text, s, wrap, width);
    // A fatal ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // here and the next line keeps the empty optional from being dereferenced.
    EXPECT_TRUE(layout);
    if (!layout) return {};
    for (const LayoutLine& line : layout->lines) {  // the pen runs on without gaps, fonts are listed
        float pen = 0;
        for (const PositionedGlyph& g : line.glyphs) {
            EXPECT_FLOAT_EQ(g.x, pen);
            EXPECT_LT(g.font, layout->fonts.size());
            pen += g.advance;
        }
        EXPECT_FLOAT_EQ(line.width, pen);
    }
    return *layout;
}

std::vector<std::string> line_texts(const TextLayout& layout) {
    std::vector<std::string> texts;
    for (const LayoutLine& line : layout.lines) texts.push_back(line.text);
    return texts;
}

// Joins the cluster texts in display order. Each cluster keeps its logical text, so a Hebrew word
// comes out with its letters reversed while Latin words read normally.
std::string glyph_texts(const LayoutLine& line) {
    std::string text;
    for (const PositionedGlyph& g : line.glyphs) text += g.text;
    return text;
}

TEST(TextLayout, LineEndsOfEveryKindEndParagraphs) {
    // CR LF ends one paragraph, not two, and a final line end opens an empty last line. The
    // literals with a line separator are split before "b" because the hex escape would otherwise
    // take that letter as another digit.
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"one\r\ntwo", {"one", "two"}},
        {"one\rtwo", {"one", "two"}},
        {"one\n", {"one", ""}},
        {"\n\n", {"", "", ""}},
        {"a\xE2\x80\xA8"
         "b",
         {"a\xE2\x80\xA8"
          "b"}},  // a line separator only offers a break
    };
    for (const auto& c : cases) {
        const TextLayout layout = lay(c.text, style(sans, 12));
        EXPECT_EQ(line_texts(layout), c.lines) << c.text;
        // Empty lines count towards the height like any other, so "\n\n" is three line heights
        // tall.
        EXPECT_FLOAT_EQ(layout.height, layout.line_height * static_cast<float>(c.lines.size()));
    }
    const TextLayout empty = lay("", style(sans, 12));
    EXPECT_EQ(empty.width, 0);
    EXPECT_TRUE(empty.lines[0].glyphs.empty());
}

TEST(TextLayout, SizesOutOfBoundsLayOutAtTheNearestBound) {
    for (const float size : {0.0F, -4.0F, NAN}) EXPECT_EQ(lay("abc", style(sans, size)).font_size, 0.5F);
    for (const float size : {INFINITY, 1e30F}) {
        const TextLayout huge = lay("abc", style(sans, size));
        EXPECT_EQ(huge.font_size, max_font_size);
        EXPECT_TRUE(std::isfinite(huge.width));
    }
    TextStyle tight = style(sans, 10);
    // At size 10 the expected 5 points are half the size: a factor of 0.3 is raised to 0.5, and
    // NaN ends up at the same bound.
    tight.line_height = 0.3F;
    EXPECT_FLOAT_EQ(lay("abc", tight).line_height, 5);
    tight.line_height = NAN;
    EXPECT_FLOAT_EQ(lay("abc", tight).line_height, 5);
}

TEST(TextLayout, WrappingKeepsWholeWordsAndCutsOnlyAWordWiderThanTheLine) {
    const TextStyle s = style(sans, 10, TextAlign::Left);
    // Measured without wrapping, so the widths below sit just above or just below what the text
    // really needs.
    const float both = lay("hello world", s).width, first = lay("hello", s).width;
    EXPECT_EQ(lay("hello world", s, Wrap::ToWidth, both + 0.005F).lines.size(), 1u);
    const TextLayout two = lay("hello world", s, Wrap::ToWidth, both - 1);
    EXPECT_EQ(line_texts(two), (std::vector<std::string>{"hello", "world"}));
    // The space at the break adds nothing to the first line: it is as wide as "hello" alone.
    EXPECT_FLOAT_EQ(two.lines[0].width, first);
    // A wrapped layout reports the wrapping width, not that of its widest line.
    EXPECT_EQ(two.width, both - 1);

    const TextLayout cut = lay("abcdefghij", s, Wrap::ToWidth, first);
    ASSERT_GE(cut.lines.size(), 2u);
    for (const LayoutLine& line : cut.lines) EXPECT_LE(line.width, first);
    // One point is too narrow for either letter, yet each line still takes one, so wrapping always
    // advances. Aligned right, such a line sticks out past the left edge and its x is negative.
    const TextLayout narrow = lay("WW", style(sans, 10, TextAlign::Right), Wrap::ToWidth, 1);
    ASSERT_EQ(narrow.lines.size(), 2u);
    EXPECT_LT(narrow.lines[0].x, 0);
    // Zero and negative widths turn wrapping off, and the layout then reports the width of its
    // text.
    EXPECT_EQ(lay("hello world", s, Wrap::ToWidth, 0).lines.size(), 1u);
    EXPECT_EQ(lay("hello world", s, Wrap::ToWidth, -5).width, both);
}

TEST(TextLayout, DirectionFollowsTheFirstStrongCharacterAndAlignmentFollowsDirection) {
    // Text without a strong character runs right to left. The direction is decided once for the
    // whole text: in "123\nhello" the later Latin word makes the first line left to right too. In
    // the last case the Latin letters sit inside a right-to-left isolate, so the Hebrew after it
    // decides.
    const struct {
        const char* text;
        std::vector<bool> rtl;
    } cases[] = {
        {"שלום", {true}},
        {"hello", {false}},
        {"123", {true}},
        {"שלום\n123", {true, true}},
        {"123\nhello", {false, false}},
        {"\xE2\x81\xA7"
         "abc"
         "\xE2\x81\xA9"
         " שלום",
         {true}},  // an isolate's content does not decide
    };
    for (const auto& c : cases) {
        const TextLayout layout = lay(c.text, style(sans, 12), Wrap::ToWidth, 200);
        std::vector<bool> rtl;
        for (const LayoutLine& line : layout.lines) {
            rtl.push_back(line.rtl);
            if (!line.glyphs.empty()) {
                // With automatic alignment, right-to-left lines end at the right edge, 200, and
                // the others start at 0.
                EXPECT_FLOAT_EQ(line.x, line.rtl ? 200 - line.width : 0) << c.text;
            }
        }
        EXPECT_EQ(rtl, c.rtl) << c.text;
    }
    const TextLayout forced = lay("שלום", style(sans, 12, TextAlign::Auto, TextDirection::Ltr));
    EXPECT_FALSE(forced.lines[0].rtl);
    EXPECT_EQ(glyph_texts(forced.lines[0]), "םולש");  // still shown right to left
}

TEST(TextLayout, MixedTextShowsHebrewInDisplayOrderAndKeepsLogicalClusterText) {
    const TextLayout layout = lay("abc שלום def", style(sans, 12));
    const LayoutLine& line = layout.lines[0];
    EXPECT_FALSE(line.rtl);
    EXPECT_EQ(line.text, "abc שלום def");
    EXPECT_EQ(glyph_texts(line), "abc םולש def");
}

TEST(TextLayout, ACharacterTheFontLacksComesFromTheFirstFallbackThatHasIt) {
    const TextLayout layout = lay("snow \xE2\x98\x83 man", style(sans, 12));
    ASSERT_EQ(layout.fonts.size(), 2u);
    EXPECT_EQ(layout.fonts[0]->id, sans);
    EXPECT_EQ(layout.fonts[1]->id, "dejavusans.ttf#0");
    int fallback_glyphs = 0;
    // Font 1 is the first fallback in use, so this counts the snowman and the space following it.
    for (const PositionedGlyph& g : layout.lines[0].glyphs) fallback_glyphs += g.font == 1;
    EXPECT_EQ(fallback_glyphs, 2);  // the space after it stays in its font
    // Fallback faces are listed only when some glyph uses them, and an id that is not installed
    // gives way to the default font.
    EXPECT_EQ(lay("plain", style(sans, 12)).fonts.size(), 1u);
    EXPECT_EQ(lay("x", style("not-installed.ttf#0", 12)).fonts[0]->id, sans);
}

TEST(TextLayout, HebrewPointsStayWithTheirLetter) {
    const TextLayout layout = lay("שָׁלוֹם", style(david, 20));
    // A point taken from another face would be shaped in a separate run, where the shaper could
    // not place it on its letter.
    for (const PositionedGlyph& g : layout.lines[0].glyphs) EXPECT_EQ(g.font, 0u);
    EXPECT_EQ(layout.fonts.size(), 1u);
}

TEST(TextLayout, AHundredThousandCharactersLayOutInWrappedLines) {
    std::string text;
    // Both pieces are ten characters long, which makes 100,000 in all, with the direction changing
    // at each piece.
    for (int i = 0; i < 10000; ++i) text += i % 2 ? "שלום עולם " : "abcdefghi ";
    const TextLayout layout = lay(text, style(sans, 10), Wrap::ToWidth, 300);
    EXPECT_GT(layout.lines.size(), 100u);
    // The extra hundredth of a point allows for rounding when many advances are summed.
    for (const LayoutLine& line : layout.lines) EXPECT_LE(line.width, 300.01F);
}

TEST(TextLayout, AShownHeightKeepsTheFirstLinesOfTheWholeLayout) {
    // One long paragraph of each direction, mixed ones, and many short paragraphs: the lines laid out
    // for a shown height are the first lines of the whole text, glyph for glyph.
    std::string hebrew, mixed, many;
    for (int i = 0; i < 6000; ++i) hebrew += "שָׁלוֹם עולם ";
    for (int i = 0; i < 6000; ++i) mixed += i % 3 ? "שלום 12, " : "word (אב) ";
    for (int i = 0; i < 3000; ++i) many += "line " + std::to_string(i) + "\n";
    struct Case {
        const std::string& text;
        TextDirection direction;
    };
    // The mixed text runs in both forced directions, so digits, brackets and embedded words are
    // reordered within each kind of paragraph.
    for (const Case& c : {Case{hebrew, TextDirection::Auto}, Case{mixed, TextDirection::Ltr},
                          Case{mixed, TextDirection::Rtl}, Case{many, TextDirection::Auto}}) {
        const TextStyle s = style(sans, 10, TextAlign::Auto, c.direction);
        const TextLayout whole = lay(c.text, s, Wrap::ToWidth, 200);
        const std::optional<TextLayout> shown =
            layout_text(layout_fonts(), c.text, s, Wrap::ToWidth, 200, 600);
        ASSERT_TRUE(shown);
        const std::size_t lines = static_cast<std::size_t>(std::ceil(600 / whole.line_height));
        // Makes sure the shown height really cuts the text; otherwise the comparison would prove
        // nothing.
        ASSERT_GT(whole.lines.size(), lines + 10);
        ASSERT_EQ(shown->lines.size(), lines);
        EXPECT_FLOAT_EQ(shown->height, whole.line_height * static_cast<float>(lines));
        for (std::size_t j = 0; j < lines; ++j) {
            const LayoutLine &a = shown->lines[j], &b = whole.lines[j];
            ASSERT_EQ(a.text, b.text) << j;
            EXPECT_FLOAT_EQ(a.x, b.x);
            ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << j;
            for (std::size_t g = 0; g < a.glyphs.size(); ++g) {
                EXPECT_EQ(a.glyphs[g].glyph_id, b.glyphs[g].glyph_id);
                EXPECT_FLOAT_EQ(a.glyphs[g].x, b.glyphs[g].x);
            }
        }
    }
}

TEST(TextLayout, NoLayoutWithoutAnyFont) {
    const fs::path empty = fresh_folder("no-fonts");
    const fs::path folders[] = {empty};
    // With no face installed, neither the style's font nor the default can be loaded, so there is
    // no layout at all rather than an empty one.
    EXPECT_FALSE(layout_text(*FontRegistry::scan(folders), "abc", style(sans, 12), Wrap::Off, 0));
}

}  // namespace
}  // namespace qv
