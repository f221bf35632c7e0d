#include "inspect/content_bounds.hpp"

#include <gtest/gtest.h>

#include "testing/pdf_file.hpp"

namespace qv {
namespace {

PageRaster white(std::uint32_t width, std::uint32_t height) {
    return {width, height, Bytes(std::size_t{width} * height * 4, 255)};
}

void paint(PageRaster& raster, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
           std::uint8_t level = 0) {
    for (std::uint32_t y = y0; y <= y1; ++y)
        for (std::uint32_t x = x0; x <= x1; ++x)
            for (int c = 0; c < 3; ++c) raster.rgba[(std::size_t{y} * raster.width + x) * 4 + c] = level;
}

TEST(ContentBounds, ContentRectangleInPoints) {
    PageRaster raster = white(918, 1188);
    paint(raster, 150, 300, 299, 599);
    const auto box = raster_content_box(raster, 612, 792, 0);
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ((*box)[0], 100);
    EXPECT_FLOAT_EQ((*box)[1], 200);
    EXPECT_FLOAT_EQ((*box)[2], 100);
    EXPECT_FLOAT_EQ((*box)[3], 200);
}

TEST(ContentBounds, NothingWithoutTwoDarkPixelsInARowAndAColumn) {
    PageRaster diagonal = white(100, 100);
    for (std::uint32_t i = 0; i < 100; ++i) paint(diagonal, i, i, i, i);
    EXPECT_FALSE(raster_content_box(diagonal, 100, 100, 0));
    EXPECT_FALSE(raster_content_box(white(10, 10), 10, 10, 0));
    EXPECT_FALSE(raster_content_box(PageRaster{}, 10, 10, 0));

    PageRaster pale = white(10, 10);
    paint(pale, 2, 2, 5, 5, 235);  // 705 in all: still white
    EXPECT_FALSE(raster_content_box(pale, 10, 10, 0));
    paint(pale, 2, 2, 5, 5, 234);
    EXPECT_TRUE(raster_content_box(pale, 10, 10, 0));
}

TEST(ContentBounds, TurnedPageAnswersInItsUnrotatedFrame) {
    // A page 100 wide and 200 high shown turned by 90: 300 × 150 pixels at 1.5.
    PageRaster raster = white(300, 150);
    paint(raster, 0, 0, 29, 14);  // the shown top-left corner, 20 × 10 points
    const auto box = raster_content_box(raster, 100, 200, 90);
    ASSERT_TRUE(box);
    // Shown top edge → the unrotated left edge; shown left edge → the unrotated bottom edge.
    EXPECT_FLOAT_EQ((*box)[0], 0);
    EXPECT_FLOAT_EQ((*box)[1] + (*box)[3], 200);
    EXPECT_FLOAT_EQ((*box)[2], 10);
    EXPECT_FLOAT_EQ((*box)[3], 20);
    // Any turn that is not a quarter is none.
    EXPECT_EQ(raster_content_box(raster, 200, 100, 45), raster_content_box(raster, 200, 100, -360));
}

TEST(ContentBounds, RenderedPage) {
    Result<Source> source = load_source(
        {"s", "s.pdf", std::nullopt, test::pdf_file(test::one_page("0 g 40 60 80 20 re f")), std::nullopt});
    ASSERT_TRUE(source);
    const auto box = page_content_box(*source, 0);
    ASSERT_TRUE(box);
    // The square from x 40 to 120, y 60 to 80 up from the bottom of a 200-point page.
    EXPECT_NEAR((*box)[0], 40, 0.7);
    EXPECT_NEAR((*box)[1], 120, 0.7);
    EXPECT_NEAR((*box)[2], 80, 0.7);
    EXPECT_NEAR((*box)[3], 20, 0.7);
    EXPECT_FALSE(page_content_box(*source, 1));

    Result<Source> blank =
        load_source({"b", "b.pdf", std::nullopt, test::pdf_file(test::one_page("")), std::nullopt});
    ASSERT_TRUE(blank);
    EXPECT_FALSE(page_content_box(*blank, 0));
}

}  // namespace
}  // namespace qv
