/*
 * Checks where decorations land on a page before anything is written to a PDF. The helper lay()
 * runs layout_decorations for one page of an A4 document, and the tests read the text, the
 * transform and the order of the Drawables it returns. Positions are in points from the top left
 * corner with y running down. Page indices passed in count from zero, while ranges and start pages
 * count from one. The two font tests at the end scan folders of their own, because they need a
 * registry with a font file removed or with none at all.
 */
#include <gtest/gtest.h>

#include "export/decorations_layout.hpp"
#include "text/tests/layout_fonts.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::david;
using test::sans;

// 210 × 297 mm in points, at 72 to the inch.
constexpr float a4_width = 595.276F, a4_height = 841.89F;

DecorationStyle style_of(const char* font, float margin = 20) {
    return {font, 12, "#202020", margin};
}

// Owns the items of one page. Its accessors use at() and std::get, so a missing item or an image
// where text is expected throws and fails the test instead of reading something else.
struct Laid {
    std::vector<Drawable> items;

    const DrawnText& text(std::size_t i) const { return std::get<DrawnText>(items.at(i).item); }
    std::string line(std::size_t i) const { return text(i).layout.lines.at(0).text; }
    // The transform carries the layout's origin to (e, f), which is the top left corner of the
    // text as long as it is not turned.
    Point corner(std::size_t i) const { return {items.at(i).transform.e, items.at(i).transform.f}; }
};

// The date and name here are what {date} and {name} turn into. A layout error is recorded as a
// failure and gives an empty list, so a caller has to check the size or go through at().
Laid lay(const Decorations& decorations, std::uint64_t index, std::uint64_t count,
         const FontRegistry& fonts = test::layout_fonts()) {
    PageSetCache ranges;
    const DecorationPage page{{"29/12/2026", "Brief", index, count}, a4_width, a4_height};
    auto items = layout_decorations(fonts, decorations, page, ranges);
    EXPECT_TRUE(items.has_value()) << items.error();
    return {items ? std::move(*items) : std::vector<Drawable>{}};
}

TEST(DecorationsLayout, PageNumbersCountFromTheirStartAndKeepOtherTokens) {
    Decorations decorations;
    PageNumbering numbers;
    numbers.start_page = 3;
    numbers.format = "{n}/{total} {page}";
    numbers.text = style_of(sans);
    decorations.page_numbers = numbers;
    // With a start of 3 the third page, index 2, is numbered 1 and the total is 10 - 2 = 8; index
    // 1 lies before the start and gets nothing. {page} is no token of this format, so it stays as
    // written.
    EXPECT_TRUE(lay(decorations, 1, 10).items.empty());
    EXPECT_EQ(lay(decorations, 2, 10).line(0), "1/8 {page}");

    // A start of 0 counts from the first page, so index 3 is number 4.
    decorations.page_numbers->start_page = 0;
    decorations.page_numbers->format = "{n}";
    decorations.page_numbers->style = NumberStyle::RomanLower;
    EXPECT_EQ(lay(decorations, 3, 10).line(0), "iv");
    decorations.page_numbers->style = NumberStyle::Hebrew;
    // Index 14 is number 15, which Hebrew writes by custom as 9 + 6 and not as 10 + 5.
    EXPECT_EQ(lay(decorations, 14, 20).line(0), "טו");
}

TEST(DecorationsLayout, SlotsStandAtTheirCornersAndMargins) {
    Decorations decorations;
    // The slots are left, centre and right. An empty slot or one of blanks yields no item, so
    // these six slots give three items, the header's first and then the footer's from left to
    // right.
    decorations.header = HeaderFooter{"", "   ", "{page}", "", style_of(sans, 30)};
    decorations.footer = HeaderFooter{"{name}", "{date}", "", "", style_of(sans, 20)};
    const Laid laid = lay(decorations, 4, 9);
    ASSERT_EQ(laid.items.size(), 3u);
    const TextLayout& right = laid.text(0).layout;
    EXPECT_EQ(laid.line(0), "5");
    EXPECT_FLOAT_EQ(laid.corner(0).x, a4_width - 30 - right.width);
    EXPECT_FLOAT_EQ(laid.corner(0).y, 30);
    EXPECT_EQ(laid.line(1), "Brief");
    EXPECT_FLOAT_EQ(laid.corner(1).x, 20);
    const TextLayout& centre = laid.text(2).layout;
    EXPECT_EQ(laid.line(2), "29/12/2026");
    EXPECT_FLOAT_EQ(laid.corner(2).x, (a4_width - centre.width) / 2);
    // The footer's margin is measured to the bottom of its text, so the layout's height comes off
    // as well.
    EXPECT_FLOAT_EQ(laid.corner(2).y, a4_height - 20 - centre.height);
    for (const Drawable& item : laid.items) {
        EXPECT_FALSE(item.behind_objects);
        EXPECT_EQ(item.opacity, 1);
    }
}

TEST(DecorationsLayout, AWatermarkTurnsAboutThePageCentreBehindTheObjects) {
    Decorations decorations;
    Watermark mark;
    mark.text = "טיוטה draft";
    mark.font_id = sans;
    mark.image_asset_id = "logo";
    // The scale is a share of the page width held between 0.05 and 1: 0 gives about 29.8 points
    // here, and the 2 set at the end gives the full width.
    mark.image_scale = 0;
    // Pages 2 and 3 are indices 1 and 2, so indices 0 and 3 on either side of them must stay
    // empty.
    mark.pages = "2-3";
    decorations.watermark = mark;
    EXPECT_TRUE(lay(decorations, 0, 5).items.empty());
    EXPECT_TRUE(lay(decorations, 3, 5).items.empty());
    for (const float angle : {0.0F, 45.0F, 90.0F}) {
        decorations.watermark->angle = angle;
        const Laid laid = lay(decorations, 1, 5);
        ASSERT_EQ(laid.items.size(), 2u);
        EXPECT_FLOAT_EQ(std::get<DrawnImage>(laid.items[0].item).width, 0.05F * a4_width);
        const Drawable& text = laid.items[1];
        EXPECT_TRUE(text.behind_objects);
        EXPECT_FLOAT_EQ(text.opacity, mark.opacity);
        const TextLayout& layout = laid.text(1).layout;
        // The corner moves with the angle, so the middle of the layout is sent through the
        // transform instead; it must meet the page centre at every angle.
        const Point centre = apply(text.transform, {layout.width / 2, layout.height / 2});
        EXPECT_NEAR(centre.x, a4_width / 2, 0.01);
        EXPECT_NEAR(centre.y, a4_height / 2, 0.01);
        // The text's direction on the page, y down: 90 degrees runs up the page.
        const Point run = {text.transform.a, text.transform.b};
        if (angle == 90) {
            EXPECT_NEAR(run.y, -1, 1e-6);
        }
        if (angle == 0) {
            EXPECT_NEAR(run.x, 1, 1e-6);
        }
    }
    decorations.watermark->image_scale = 2;
    EXPECT_FLOAT_EQ(std::get<DrawnImage>(lay(decorations, 1, 5).items[0].item).width, a4_width);
}

TEST(DecorationsLayout, ATextWhoseFontIsGoneIsDrawnInTheDefaultFont) {
    const fs::path folder = test::fresh_folder("decorations-font-gone");
    test::place_font(folder, "liberationsans-regular.ttf", test::liberation_sans);
    const fs::path gone = test::place_font(folder, "davidclm-medium.otf", test::david_clm);
    const fs::path folders[] = {folder};
    const auto fonts = FontRegistry::scan(folders);
    // The file goes only after the scan, so the registry still lists the font and the failure
    // comes when its data is needed. Removed earlier, it would test an unknown id instead.
    fs::remove(gone);

    Decorations decorations;
    decorations.header = HeaderFooter{"שלום", "", "", "", style_of(david)};
    const Laid laid = lay(decorations, 0, 1, *fonts);
    ASSERT_EQ(laid.items.size(), 1u);
    EXPECT_EQ(laid.text(0).layout.fonts.at(0)->id, sans);
    EXPECT_FALSE(laid.text(0).layout.lines.at(0).glyphs.empty());
}

TEST(DecorationsLayout, WithoutAnyFontTheDecorationIsAFontError) {
    // Scanning an empty folder still gives a registry; the error has to come from the layout,
    // which has no default font to turn to.
    const fs::path folders[] = {test::fresh_folder("decorations-no-fonts")};
    const auto fonts = FontRegistry::scan(folders);
    Decorations decorations;
    decorations.footer = HeaderFooter{"", "{page}", "", "", style_of(sans)};
    PageSetCache ranges;
    const auto items = layout_decorations(*fonts, decorations, {{}, a4_width, a4_height}, ranges);
    ASSERT_FALSE(items.has_value());
    EXPECT_EQ(items.error().kind, ErrorKind::Font);
}

}  // namespace
}  // namespace qv
