/*
 * Checks the export's plane geometry with hand-worked numbers: matrices, the fitting of a page,
 * the tests for rectangles outside a crop or over an area, the placing of OCR words, and colour
 * parsing. The tests share no state. The two table-driven ones run each row through one call, and
 * matrices that come out of scaling are compared element by element through expect_near, since
 * their floats need not be exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "export/geometry.hpp"

namespace qv {
namespace {

void expect_near(const Matrix& got, const Matrix& want) {
    const float g[] = {got.a, got.b, got.c, got.d, got.e, got.f};
    const float w[] = {want.a, want.b, want.c, want.d, want.e, want.f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-4) << "element " << i;
}

TEST(Matrix, BoxBoundsOfABackwardsBox) {
    // The box runs up from y 0 to -20. After the shift its y edges are 5 and -15, and the bounds
    // must come back with the smaller one first.
    EXPECT_EQ(transform_box_bounds(Matrix::translation(5, 5), 0, 0, 10, -20), (RectCorners{5, -15, 15, 5}));
}

TEST(Matrix, ObjectMatrixTurnsAboutTheBoxCentre) {
    // Exact equality: an angle of 0 must leave a plain translation, with no rounding residue from
    // a sine or cosine.
    EXPECT_EQ(object_matrix(10, 20, 100, 50, 0), Matrix::translation(10, 20));
    // The centre lies at (10 + 50, 20 + 25) = (60, 45) and must not move. The corner's offset from
    // it, (-50, -25), turns into (25, -50), which gives (85, -5).
    const Matrix turned = object_matrix(10, 20, 100, 50, 90);
    const Point centre = apply(turned, {50, 25});
    EXPECT_NEAR(centre.x, 60, 1e-3);
    EXPECT_NEAR(centre.y, 45, 1e-3);
    const Point corner = apply(turned, {0, 0});
    EXPECT_NEAR(corner.x, 85, 1e-3);  // the top-left corner swings to the right of the centre
    EXPECT_NEAR(corner.y, -5, 1e-3);
}

TEST(FitMatrix, EachStepKind) {
    struct Case {
        std::vector<FitStep> steps;
        Matrix matrix;
        float width, height;
    };
    // Fitting 600 × 800 into 300 × 300 takes the smaller ratio, 300/800 = 0.375; the width becomes
    // 225 and (300 - 225) / 2 = 37.5 centres it. A band of 80 leaves 720/800 = 0.9, centred by 30.
    // A band of 700 would leave 100/800 = 0.125, but the scale stops at 0.3, centred by (600 -
    // 180) / 2 = 210. Shrinking keeps the page size, while add_band makes the page higher.
    const Case cases[] = {
        {{}, Matrix::identity(), 600, 800},
        {{FitStep::fit(300, 300)}, {0.375, 0, 0, 0.375, 37.5, 0}, 300, 300},
        {{FitStep::shrink_for_band(80)}, {0.9, 0, 0, 0.9, 30, 80}, 600, 800},
        {{FitStep::shrink_for_band(700)}, {0.3, 0, 0, 0.3, 210, 700}, 600, 800},
        {{FitStep::add_band(50)}, Matrix::translation(0, 50), 600, 850},
        // the band step acts on the size the fit left behind
        {{FitStep::fit(300, 300), FitStep::add_band(10)}, {0.375, 0, 0, 0.375, 37.5, 10}, 300, 310},
    };
    for (const Case& c : cases) {
        const FitResult r = compose_fit_matrix(600, 800, c.steps);
        expect_near(r.matrix, c.matrix);
        EXPECT_FLOAT_EQ(r.width, c.width);
        EXPECT_FLOAT_EQ(r.height, c.height);
    }
}

TEST(FitMatrix, AZeroSizePageStillFits) {
    // 300/0 is infinite and 300/800 finite: the finite ratio wins, and nothing becomes NaN.
    const FitResult r = compose_fit_matrix(0, 800, {FitStep::fit(300, 300)});
    EXPECT_FLOAT_EQ(r.matrix.a, 0.375f);
    // An infinite scale times the width 0 would be NaN, and it would show up here, in the centring
    // offset.
    EXPECT_FALSE(std::isnan(r.matrix.e));
}

TEST(Overlap, CropsAndTouchingEdges) {
    const CropSpec removing{{100, 100, -50, -50}, true};  // the same as 50, 50, 50, 50
    EXPECT_FALSE(rect_outside({0, 0, 10, 10}, std::nullopt));
    // With the flag false the crop removes nothing, even a rectangle wholly beyond it.
    EXPECT_FALSE(rect_outside({0, 0, 10, 10}, CropSpec{{50, 50, 50, 50}, false}));
    EXPECT_FALSE(rect_outside({50, 50, 50, 50}, removing));
    // One unit over the left edge is enough (49 < 50), and so is one over the right edge in the
    // next line (60 + 41 = 101 > 100). A rectangle equal to the crop still counts as inside.
    EXPECT_TRUE(rect_outside({49, 60, 10, 10}, removing));
    EXPECT_TRUE(rect_outside({60, 60, 41, 10}, removing));
    // Comparisons with NaN are false, so the test has to be put such that a failed comparison
    // means outside.
    EXPECT_TRUE(rect_outside({NAN, 60, 1, 1}, removing));

    const std::vector<Rect> areas{{10, 10, 10, 10}};
    EXPECT_FALSE(overlaps_any(areas, {20, 10, 5, 5}));  // touches the right edge
    EXPECT_TRUE(overlaps_any(areas, {19, 19, 5, 5}));
    Obj backwards;
    // Covers 15 to 25 on both axes once its negative sizes are turned round, and so overlaps the
    // area's 10 to 20.
    backwards.box = {25, 25, -10, -10};
    EXPECT_TRUE(object_overlaps_any(areas, backwards));
}

TEST(OcrWords, PixelsBecomeModelSpace) {
    // A 200 × 100 pixel image of the area 0 0 100 50 on a page whose model origin is (0, 50).
    const auto placed = place_ocr_words({{"word", 20, 10, 40, 20, 0}}, 200, 100, {0, 0, 100, 50}, 0, 50);
    ASSERT_EQ(placed.size(), 1u);
    // One pixel is half a unit on both axes (100/200 and 50/100), so 20, 10, 40, 20 become 10, 5,
    // 20, 10.
    EXPECT_FLOAT_EQ(placed[0].x, 10);
    EXPECT_FLOAT_EQ(placed[0].y, 5);
    EXPECT_FLOAT_EQ(placed[0].w, 20);
    EXPECT_FLOAT_EQ(placed[0].h, 10);
    // An image of no width divides by one instead of by zero.
    EXPECT_FLOAT_EQ(place_ocr_words({{"w", 1, 0, 1, 1, 0}}, 0, 0, {0, 0, 10, 10}, 0, 10)[0].x, 10);
}

TEST(Color, Forms) {
    struct Case {
        const char* text;
        RgbColor color;
    };
    // Pieces are counted in bytes after the blanks and leading hashes are gone. Three bytes are
    // the short form, each doubled; otherwise pairs are read, a missing or unreadable pair is 0
    // and anything past six bytes is ignored. The Hebrew letter takes two bytes, so "a" and the
    // letter make three: red is aa = 170.
    const Case cases[] = {
        {"#c00000", {192 / 255.0f, 0, 0}},
        {"#000", {0, 0, 0}},
        {"fff", {1, 1, 1}},
        {"##00ff00", {0, 1, 0}},
        {"#12", {18 / 255.0f, 0, 0}},
        {"", {0, 0, 0}},
        {"#zz00ff", {0, 0, 1}},
        {"  #FF8000\t", {1, 128 / 255.0f, 0}},
        {"\u00a0#0f0\u3000", {0, 1, 0}},
        {"#+f0000", {15 / 255.0f, 0, 0}},
        {"#ff0000aa", {1, 0, 0}},
        {"#\u05e9ff00", {0, 1, 0}},             // the letter's two bytes are one unreadable piece
        {"#f\u05e9ff0", {0, 0, 240 / 255.0f}},  // pieces that split the letter read as 00
        {"#a\u05e9", {170 / 255.0f, 0, 0}},
    };
    for (const Case& c : cases) {
        const RgbColor got = parse_color(c.text);
        EXPECT_NEAR(got.r, c.color.r, 1e-6) << c.text;
        EXPECT_NEAR(got.g, c.color.g, 1e-6) << c.text;
        EXPECT_NEAR(got.b, c.color.b, 1e-6) << c.text;
    }
}

}  // namespace
}  // namespace qv
