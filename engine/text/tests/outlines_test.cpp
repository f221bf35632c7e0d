/*
 * Checks the outline previews of laid-out text: the SVG path string and the box measures returned
 * with it. Most tests build a TextProps with props(), hand it with a box width to
 * text_preview_layout and inspect the result; one lays out a line itself and draws it through
 * layout_outlines. All but the truncation test take their faces from layout_fonts(); that one
 * scans a folder of its own, because it empties the font file.
 */
#include "text/outlines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "model/document.hpp"
#include "text/tests/layout_fonts.hpp"

namespace qv {
namespace {

using namespace qv::test;

TextProps props(std::string text, const char* font, float size, float padding = 0, bool auto_width = false) {
    TextProps p;
    p.text = std::move(text);
    p.style = style(font, size);
    p.padding = padding;
    p.auto_width = auto_width;
    return p;
}

TEST(TextPreview, AFaceTruncatedOnDiskAfterItsFirstUseStillDraws) {
    const fs::path folder = fresh_folder("preview-truncated");
    const fs::path face = place_font(folder, "sans.ttf", liberation_sans);
    const fs::path folders[] = {folder};
    const auto fonts = FontRegistry::scan(folders);
    const std::optional<TextPreview> before =
        text_preview_layout(*fonts, props("Abc", "sans.ttf#0", 20), 200);
    ASSERT_TRUE(before);
    // The same registry serves both layouts, so the second must draw x, y and z, not asked for
    // before, with the file already empty.
    fs::resize_file(face, 0);  // what cp does to a file before it writes the new one
    const std::optional<TextPreview> after =
        text_preview_layout(*fonts, props("Abc xyz", "sans.ttf#0", 20), 200);
    ASSERT_TRUE(after);
    // Both texts start with "Abc" at the same place, so the earlier path must be a prefix of the
    // later one.
    EXPECT_TRUE(after->path.starts_with(before->path));
}

TEST(TextPreview, OnlyTheLinesTheTallestPageCouldShowAreDrawn) {
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "שלום עולם abc ";
    const std::optional<TextPreview> preview =
        text_preview_layout(layout_fonts(), props(text, sans, 10, 4), 300);
    ASSERT_TRUE(preview);
    // A line is 1.25 times the font size, 12.5 here. A line cut off by the page's end still
    // counts, hence the ceil, and the padding is not taken off the page side.
    EXPECT_EQ(preview->line_count, static_cast<std::uint64_t>(std::ceil(max_page_side / 12.5F)));
    EXPECT_LT(preview->path.size(), std::size_t{40} << 20);  // the whole text would draw some 290 MB
}

TEST(TextPreview, OutlinesAreSvgCommandsWithTwoDecimals) {
    const std::optional<TextPreview> preview =
        text_preview_layout(layout_fonts(), props("Ab שָׁ", sans, 20), 200);
    ASSERT_TRUE(preview);
    // Each contour is one M with a point, any number of L, Q or C segments, then Z, with nothing
    // between commands. The whole path must match, so an empty path fails too.
    EXPECT_TRUE(std::regex_match(preview->path, std::regex("(M-?\\d+\\.\\d\\d -?\\d+\\.\\d\\d"
                                                           "([LQC]-?\\d+\\.\\d\\d( -?\\d+\\.\\d\\d)+)*Z)+")))
        << preview->path.substr(0, 200);
    EXPECT_EQ(preview->line_count, 1u);
    EXPECT_EQ(preview->width, 200);
    EXPECT_TRUE(preview->fallback_fonts.empty());
}

TEST(TextPreview, CubicOutlinesOfACffFace) {
    const std::optional<TextPreview> preview =
        text_preview_layout(layout_fonts(), props("שלום", david, 20), 200);
    ASSERT_TRUE(preview);
    EXPECT_NE(preview->path.find('C'), std::string::npos);
}

TEST(TextPreview, EmptyAndBlankTextsHaveNoPathAndOneLine) {
    for (const char* text : {"", "   "}) {
        const std::optional<TextPreview> preview =
            text_preview_layout(layout_fonts(), props(text, sans, 10, 4), 100);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->path, "");
        EXPECT_EQ(preview->line_count, 1u);
        // One line of 12.5 plus 4 of padding above and below: 20.5.
        EXPECT_FLOAT_EQ(preview->height, 12.5F + 8);
        EXPECT_GT(preview->first_baseline, 4);
    }
}

TEST(TextPreview, PaddingWiderThanTheBoxWrapsAtOnePoint) {
    const std::optional<TextPreview> preview =
        text_preview_layout(layout_fonts(), props("abc", sans, 10, 30), 40);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->line_count, 3u);
    // 40 less twice 30 leaves -20, so the text gets a width of 1 instead: one letter to a line,
    // and a box of 30 + 1 + 30.
    EXPECT_FLOAT_EQ(preview->width, 61);
    const std::optional<TextPreview> grown =
        text_preview_layout(layout_fonts(), props("abc", sans, 10, 3, true), 1);
    ASSERT_TRUE(grown);
    // With auto_width the box width of 1 does not wrap the text; the box grows past its 2 * 3 of
    // padding.
    EXPECT_EQ(grown->line_count, 1u);
    EXPECT_GT(grown->width, 6);
}

TEST(TextPreview, FallbackFontsAreReportedButADefaultStandInIsNot) {
    const auto symbol = text_preview_layout(layout_fonts(), props("a \xE2\x98\x83", sans, 10), 100);
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->fallback_fonts, (std::vector<std::string>{"dejavusans.ttf#0"}));
    const auto missing = text_preview_layout(layout_fonts(), props("abc", "gone.ttf#0", 10), 100);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->fallback_fonts.empty());
}

TEST(TextPreview, ARaisedMarkIsDrawnHigher) {
    TextLayout layout = *layout_text(layout_fonts(), "a", style(sans, 10), Wrap::Off, 0);
    const std::string flat = layout_outlines(layout, 0, 0);
    layout.lines[0].glyphs[0].dy = 2;
    const std::string raised = layout_outlines(layout, 0, 0);
    // A path opens with "Mx y", so the number after the first space is the y of its first point.
    const auto first_y = [](const std::string& path) { return std::stof(path.substr(path.find(' ') + 1)); };
    // Path y grows downward, so raising by 2 makes y smaller by 2. Each path rounds to two
    // decimals, up to 0.005 off, so the difference may be 0.01 out.
    EXPECT_NEAR(first_y(flat) - first_y(raised), 2, 0.011);
}

TEST(TextPreview, BadWidthsAndSizesStillGiveAFinitePreview) {
    for (const float width : {0.0F, -10.0F, NAN, INFINITY, 1e30F}) {
        for (const float size : {0.0F, NAN, INFINITY}) {
            const auto preview = text_preview_layout(layout_fonts(), props("ab cd", sans, size, 2), width);
            ASSERT_TRUE(preview);
            EXPECT_EQ(preview->path.find("nan"), std::string::npos);
            EXPECT_EQ(preview->path.find("inf"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace qv
