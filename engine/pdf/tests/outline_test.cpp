#include "pdf/outline.hpp"

#include <gtest/gtest.h>

#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

// Pages 3, 4 and 5 (source indexes 0 to 2) and an outline:
//   Intro → page 0 (open, with children Named → page 2 by a name, Action → page 1 by a GoTo action)
//   Gone  → page 1, with no children
//   Part  → no destination, child Deep → page 2 through a named-destination tree
//   Loop  → page 0, whose /Next points back at Intro
std::vector<std::string> outlined(const std::string& extra_catalog = "") {
    return {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /Dests << /Chapter [5 0 R /Fit] >>"
        " /Names << /Dests << /Names [(deep) << /D [5 0 R /XYZ 0 0 0] >>] >> >> " +
            extra_catalog + " >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
        "<< /Type /Outlines /First 7 0 R /Last 13 0 R >>",
        "<< /Title (Intro) /Parent 6 0 R /Dest [3 0 R /Fit] /First 8 0 R /Count 2 /Next 10 0 R >>",
        "<< /Title <FEFF05E905DD> /Parent 7 0 R /Dest /Chapter /Next 9 0 R >>",
        "<< /Title (Action) /Parent 7 0 R /A << /S /GoTo /D [4 0 R /Fit] >> >>",
        "<< /Title (Gone) /Parent 6 0 R /Dest [4 0 R /Fit] /Next 11 0 R >>",
        "<< /Title (Part) /Parent 6 0 R /First 12 0 R /Count -1 /Next 13 0 R >>",
        "<< /Title (Deep) /Parent 11 0 R /Dest (deep) >>",
        "<< /Title (Loop) /Parent 6 0 R /Dest [0 /Fit] /Next 7 0 R >>",
    };
}

// Source page 1 was not exported; pages 0 and 2 became output pages 10 and 12.
std::optional<std::uint64_t> placed(std::size_t source_page) {
    if (source_page == 1) return std::nullopt;
    return 10 + source_page;
}

TEST(ReadOutline, PointsBookmarksAtOutputPages) {
    auto doc = test::open_objects(outlined());
    const std::vector<OutlineNode> outline = read_outline(*doc, placed);
    ASSERT_EQ(outline.size(), 3u);

    const OutlineNode& intro = outline[0];
    EXPECT_EQ(intro.bookmark_title, "Intro");
    EXPECT_EQ(intro.target_page, 10u);
    EXPECT_TRUE(intro.expanded);
    ASSERT_EQ(intro.children.size(), 1u);  // Action pointed at the page that was left out
    EXPECT_EQ(intro.children[0].bookmark_title, "\xD7\xA9\xD7\x9D");
    EXPECT_EQ(intro.children[0].target_page, 12u);

    // Gone is left out; Part has no destination of its own and takes its child's.
    const OutlineNode& part = outline[1];
    EXPECT_EQ(part.bookmark_title, "Part");
    EXPECT_FALSE(part.expanded);
    EXPECT_EQ(part.target_page, 12u);
    ASSERT_EQ(part.children.size(), 1u);
    EXPECT_EQ(part.children[0].bookmark_title, "Deep");

    // A page number where a reference belongs still counts; the cycle back to Intro ends the list.
    EXPECT_EQ(outline[2].bookmark_title, "Loop");
    EXPECT_EQ(outline[2].target_page, 10u);
}

TEST(ReadOutline, NoOrDamagedOutlinesGiveNothing) {
    auto none =
        test::open_objects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
    EXPECT_TRUE(read_outline(*none, placed).empty());
    auto broken = test::open_objects({"<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>",
                                      "<< /Type /Pages /Kids [] /Count 0 >>", "<< /First 4 0 R >>",
                                      "<< /Title (x) /First 4 0 R /Dest [9 0 R] >>"});
    EXPECT_TRUE(read_outline(*broken, placed).empty());
}

TEST(ReadOutline, DeepOutlinesStopAtSixtyFourLevels) {
    std::vector<std::string> bodies{
        "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>", "<< /First 5 0 R >>"};
    for (int level = 0; level < 100; ++level)
        bodies.push_back("<< /Title (L" + std::to_string(level) + ") /Dest [3 0 R /Fit] /First " +
                         std::to_string(level + 6) + " 0 R >>");
    auto doc = test::open_objects(bodies);
    std::vector<OutlineNode> outline = read_outline(*doc, placed);
    int depth = 0;
    for (const std::vector<OutlineNode>* level = &outline; !level->empty(); level = &level->front().children)
        ++depth;
    EXPECT_EQ(depth, 64);
}

}  // namespace
}  // namespace qv
