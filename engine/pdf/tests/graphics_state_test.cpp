#include "pdf/graphics_state.hpp"

#include <gtest/gtest.h>

namespace qv {
namespace {

void run(GraphicsTracker& tracker, std::string_view content) {
    auto operations = parse_content(to_bytes(content));
    ASSERT_TRUE(operations.has_value());
    for (const Operation& operation : *operations) tracker.apply(operation);
}

void expect_near(const Matrix& m, const Matrix& expected) {
    for (auto [got, want] : {std::pair{m.a, expected.a},
                             {m.b, expected.b},
                             {m.c, expected.c},
                             {m.d, expected.d},
                             {m.e, expected.e},
                             {m.f, expected.f}})
        EXPECT_NEAR(got, want, 1e-4);
}

TEST(GraphicsTracker, CmAppliesBeforeTheCurrentMatrixAndQRestores) {
    GraphicsTracker tracker(Matrix::scale(2, 2));
    run(tracker, "q 1 0 0 1 10 20 cm 0 1 -1 0 0 0 cm 3 w");
    // The last cm acts first: rotate, then move, then the initial scale.
    expect_near(tracker.state().ctm, Matrix{0, 2, -2, 0, 20, 40});
    EXPECT_EQ(tracker.state().line_width, 3);
    EXPECT_EQ(tracker.save_depth(), 1u);
    run(tracker, "Q Q Q");  // unbalanced Q are ignored
    EXPECT_EQ(tracker.state().ctm, Matrix::scale(2, 2));
    EXPECT_EQ(tracker.state().line_width, 1);
    run(tracker, "1 2 cm /A cm");  // wrong operands change nothing
    EXPECT_EQ(tracker.state().ctm, Matrix::scale(2, 2));
    // An operation made by hand with more operands than cm takes reads its last six, as parsed ones do.
    std::vector<QPDFObjectHandle> seven;
    for (const int n : {9, 1, 0, 0, 1, 5, 7}) seven.push_back(QPDFObjectHandle::newInteger(n));
    tracker.apply(Operation(Operator::ConcatMatrix, seven));
    expect_near(tracker.state().ctm, Matrix{2, 0, 0, 2, 10, 14});
}

TEST(GraphicsTracker, TextPositioningOperators) {
    GraphicsTracker tracker;
    run(tracker, "BT /F1 10 Tf 14 TL 100 700 Td");
    EXPECT_TRUE(tracker.in_text());
    EXPECT_EQ(tracker.state().text.font, "F1");
    EXPECT_EQ(tracker.text_matrix(), Matrix::translation(100, 700));
    run(tracker, "T*");
    EXPECT_EQ(tracker.text_matrix(), Matrix::translation(100, 686));
    run(tracker, "5 -20 TD");
    EXPECT_EQ(tracker.state().text.leading, 20);
    EXPECT_EQ(tracker.text_matrix(), Matrix::translation(105, 666));
    run(tracker, "2 1 (x) \"");
    EXPECT_EQ(tracker.state().text.word_spacing, 2);
    EXPECT_EQ(tracker.state().text.char_spacing, 1);
    EXPECT_EQ(tracker.text_matrix(), Matrix::translation(105, 646));
    run(tracker, "2 0 0 2 50 60 Tm 0 10 Td");
    EXPECT_EQ(tracker.text_matrix(), (Matrix{2, 0, 0, 2, 50, 80}));
    run(tracker, "ET BT");
    EXPECT_EQ(tracker.text_matrix(), Matrix::identity());
}

TEST(GraphicsTracker, TextStateIsSavedByQButTheTextMatrixIsNot) {
    GraphicsTracker tracker;
    run(tracker, "BT /F1 10 Tf q /F2 20 Tf 3 Tc 5 5 Td Q");
    EXPECT_EQ(tracker.state().text.font, "F1");
    EXPECT_EQ(tracker.state().text.font_size, 10);
    EXPECT_EQ(tracker.state().text.char_spacing, 0);
    EXPECT_EQ(tracker.text_matrix(), Matrix::translation(5, 5));
}

// Invisible text (mode 3) must stay known as such; a number that is no mode leaves the mode alone
// rather than wrapping into one.
// Redaction cannot cut what a pattern paints, so it must know when the colour is one.
TEST(GraphicsTracker, PatternColoursAreFollowedAndSavedWithTheState) {
    GraphicsTracker tracker;
    run(tracker, "/Pattern cs /P0 scn q 0.5 0 1 0 /P1 SCN");
    EXPECT_TRUE(tracker.state().fill_is_pattern);
    EXPECT_TRUE(tracker.state().stroke_is_pattern);
    run(tracker, "Q");
    EXPECT_FALSE(tracker.state().stroke_is_pattern);
    run(tracker, "1 0 0 rg");
    EXPECT_FALSE(tracker.state().fill_is_pattern);
    run(tracker, "/Cs1 cs 0.2 scn /Pattern CS 0 G");  // a named space the tracker cannot read is not one
    EXPECT_FALSE(tracker.state().fill_is_pattern);
    EXPECT_FALSE(tracker.state().stroke_is_pattern);
}

TEST(GraphicsTracker, RenderModeTakesOnlyModes) {
    GraphicsTracker tracker;
    for (const auto& [content, mode] :
         std::vector<std::pair<std::string_view, int>>{{"3 Tr", 3},
                                                       {"8 Tr", 3},
                                                       {"-1 Tr", 3},
                                                       {"7 Tr", 7},
                                                       {"99999999999999999999999 Tr", 7},
                                                       {"0 Tr", 0}}) {
        run(tracker, content);
        EXPECT_EQ(tracker.state().text.render_mode, mode) << content;
    }
}

TEST(GraphicsTracker, GlyphAdvanceAndRenderingMatrix) {
    GraphicsTracker tracker(Matrix::translation(0, 10));
    run(tracker, "BT /F1 10 Tf 1 Tc 2 Tw 50 Tz 3 Ts 100 200 Td");
    expect_near(tracker.text_rendering_matrix(), Matrix{5, 0, 0, 10, 100, 213});
    tracker.advance_glyph(0.5f, false);  // (0.5 × 10 + 1) × 0.5
    EXPECT_NEAR(tracker.text_matrix().e, 103, 1e-4);
    tracker.advance_glyph(0.25f, true);  // (0.25 × 10 + 1 + 2) × 0.5
    EXPECT_NEAR(tracker.text_matrix().e, 105.75, 1e-4);
    tracker.advance_adjustment(-200);  // 200 / 1000 × 10 × 0.5
    EXPECT_NEAR(tracker.text_matrix().e, 106.75, 1e-4);
}

TEST(GraphicsTracker, DeepSavesAreBoundedAndStayBalanced) {
    GraphicsTracker tracker;
    std::string deep;
    for (std::size_t i = 0; i < GraphicsTracker::kMaxSaveDepth + 10; ++i) deep += "q ";
    run(tracker, "2 w " + deep + "5 w");
    EXPECT_EQ(tracker.save_depth(), GraphicsTracker::kMaxSaveDepth + 10);
    for (std::size_t i = 0; i < GraphicsTracker::kMaxSaveDepth + 10; ++i) run(tracker, "Q");
    EXPECT_EQ(tracker.state().line_width, 2);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Content added after a page's own is isolated by as many Q as the page leaves open; one too few and
// the page's transform or clip lands on what the export adds. A Q too many would pop the export's own
// placement of the page.
TEST(SaveBalance, CountsWhatContentLeavesOpenAndClosesTooOftenAsAViewerRunsIt) {
    const std::vector<std::pair<std::string_view, SaveBalance>> cases{
        {"q q Q", {0, 1}},
        {"Q Q q", {2, 1}},
        {"q Q Q 0 0 5 5 re f", {1, 0}},
        {"q ) q", {0, 2}},                                 // a stray byte does not end the count
        {"q [1 foo] q 1 0 0 1 0 0 cm", {0, 2}},            // nor a broken operand
        {"q BI /W 1 /H 1 /BPC 8 /CS /G ID Q EI", {0, 1}},  // image data is no operator
        {"q (Q) Tj % Q\n", {0, 1}},
        {"1 q 2 Q q", {0, 1}},  // stray operands do not stop q and Q
        {"q (never closed Q", {0, 1}},
        {"", {0, 0}},
    };
    for (const auto& [content, balance] : cases) {
        const SaveBalance found = save_balance(to_bytes(content));
        EXPECT_EQ(found.unmatched_restores, balance.unmatched_restores) << content;
        EXPECT_EQ(found.unclosed_saves, balance.unclosed_saves) << content;
    }
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "q ";
    EXPECT_EQ(save_balance(to_bytes(deep)).unclosed_saves, 5000u);  // past the tracker's stack, still counted
}

}  // namespace
}  // namespace qv
