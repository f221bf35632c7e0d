#include <gtest/gtest.h>

#include <cmath>

#include "export/geometry.hpp"

namespace qv {
namespace {

void expect_near(const Matrix& got, const Matrix& want) {
    const float g[] = {got.a, got.b, got.c, got.d, got.e, got.f};
    const float w[] = {want.a, want.b, want.c, want.d, want.e, want.f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-4) << "element " << i;
}

TEST(Matrix, ConcatAppliesTheFirstThenTheSecond) {
    const Matrix move = Matrix::translation(10, 0), twice = Matrix::scale(2, 2);
    EXPECT_EQ(concat_matrix(move, twice), (Matrix{2, 0, 0, 2, 20, 0}));
    EXPECT_EQ(concat_matrix(twice, move), (Matrix{2, 0, 0, 2, 10, 0}));
}

TEST(Matrix, InverseUndoesAndSingularHasNone) {
    EXPECT_FALSE(invert_matrix({0, 0, 0, 0, 5, 5}));
    expect_near(*invert_matrix({2, 0, 0, 4, 2, 4}), {0.5, 0, 0, 0.25, -1, -1});
    const Matrix turn{0, 1, -1, 0, 30, 40};
    expect_near(concat_matrix(turn, *invert_matrix(turn)), Matrix::identity());
}

TEST(Matrix, BoundsOfARotatedRectangle) {
    EXPECT_EQ(transform_rect_bounds({0, 1, -1, 0, 0, 0}, {0, 0, 10, 20}), (RectCorners{-20, 0, 0, 10}));
    EXPECT_EQ(transform_box_bounds(Matrix::translation(5, 5), 0, 0, 10, -20), (RectCorners{5, -15, 15, 5}));
}

TEST(Matrix, ObjectMatrixTurnsAboutTheBoxCentre) {
    EXPECT_EQ(object_matrix(10, 20, 100, 50, 0), Matrix::translation(10, 20));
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
    EXPECT_FALSE(std::isnan(r.matrix.e));
}

TEST(Color, Forms) {
    struct Case {
        const char* text;
        RgbColor color;
    };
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
