/*
 * Builds small bundles in memory, runs annex_preflight_checks on them and compares the issues it
 * returns, including their order. Pages refer to sources by id, so a test registers its files in
 * the fixture's registry before calling check, unless the missing source is the point. The codes
 * helper flattens issues to strings and can narrow them to one code, which keeps a test about one
 * problem free of others its rows also raise. Later tests change settings on the same input and
 * check again, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include "annex/preflight.hpp"
#include "annex/top_band.hpp"
#include "source/registry.hpp"
#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

// A 200 × 200 page, dark in its bottom 20 points (PDF y up), and a white one.
Bytes dark_bottom() {
    return test::pdf_file(test::one_page("0 g 0 0 200 20 re f"));
}
Bytes white_page() {
    return test::pdf_file(test::one_page(""));
}

PageModel page_of(std::string source, std::uint64_t index = 0) {
    PageModel page;
    // The id must be built before the next line moves the source name away.
    page.id = source + std::to_string(index);
    page.source = PdfPageRef{std::move(source), index};
    return page;
}

DocumentModel doc(std::string id, std::vector<PageModel> pages, std::string name = "n") {
    DocumentModel d;
    d.id = std::move(id);
    d.name = std::move(name);
    d.pages = std::move(pages);
    return d;
}

// The title is filled in so that noTitle stays silent unless a test blanks it.
AnnexRow row(std::string id, AnnexRowKind kind = AnnexRowKind::File, std::optional<std::string> doc_id = {}) {
    AnnexRow r;
    r.id = std::move(id);
    r.kind = kind;
    r.title = "t";
    r.doc_id = std::move(doc_id);
    return r;
}

// Each issue becomes code@row:detail, with "-" for an issue that belongs to no row. Severity is
// not part of the string, so tests that care about it read the issues themselves. An empty filter
// keeps everything.
std::vector<std::string> codes(const std::vector<PreflightIssue>& issues, std::string_view only = {}) {
    std::vector<std::string> out;
    for (const PreflightIssue& issue : issues)
        if (only.empty() || issue.code == only)
            out.push_back(issue.code + "@" + issue.row_id.value_or("-") + ":" + issue.detail);
    return out;
}

// GoogleTest makes a new fixture for each test, so sources registered in one are not seen by
// another.
struct Preflight : ::testing::Test {
    SourceRegistry sources;
    std::vector<PreflightIssue> check(const AnnexInput& input, bool check_blank = false) {
        return annex_preflight_checks(input, {sources, system_fonts(), check_blank});
    }
};

TEST_F(Preflight, FindsEachProblemOnItsRowInOrder) {
    test::add_source(sources, dark_bottom(), "a");
    test::add_source(sources, dark_bottom(), "same");  // the same file under another id
    AnnexInput input;
    // The missing source is used by two pages but is expected once, since the issue is per row and
    // source.
    input.docs.emplace("d1", doc("d1", {page_of("a"), page_of("gone"), page_of("gone")}));
    input.docs.emplace("d2", doc("d2", {page_of("same")}, " "));
    input.docs.emplace("d3", doc("d3", {page_of("a")}));

    AnnexRow excluded_missing = row("x", AnnexRowKind::File, "nowhere");
    excluded_missing.include = false;
    excluded_missing.title = "Lost";
    AnnexRow untitled = row("u", AnnexRowKind::File, "d2");
    untitled.title = "\xE2\x80\x83";  // an em space only
    AnnexRow empty_range = row("e", AnnexRowKind::File, "d3");
    empty_range.page_ranges = " 7 ";
    AnnexRow same_label = row("s", AnnexRowKind::File, "d3");
    // Row r1 is numbered 1, so this override produces the same full label. The empty-range row
    // between them takes no number.
    same_label.label_override = "1";
    AnnexRow excluded_toc = row("t3", AnnexRowKind::Toc);
    excluded_toc.include = false;
    // Issues follow the rows, and the bundle-wide one comes last with no row. The excluded row x
    // is still checked for its document, but the excluded contents row is not counted, so
    // multipleToc says 2 rather than 3. A repeated file is reported on the later rows and not on
    // r1, which shows it first; row e is reported too, although its range selects no page.
    input.project.rows = {row("t1", AnnexRowKind::Toc),
                          excluded_missing,
                          row("r1", AnnexRowKind::File, "d1"),
                          untitled,
                          empty_range,
                          same_label,
                          row("t2", AnnexRowKind::Toc),
                          excluded_toc};
    EXPECT_EQ(codes(check(input)), (std::vector<std::string>{
                                       "missingDocument@x:Lost",
                                       "missingSource@r1:gone",
                                       "noTitle@u:",
                                       "duplicateFile@u:same.pdf",
                                       "emptyRange@e: 7 ",
                                       "duplicateFile@e:a.pdf",
                                       "duplicateLabel@s:נספח 1",
                                       "duplicateFile@s:a.pdf",
                                       "multipleToc@-:2",
                                   }));
    // The strings above leave severity out: the missing document in front is an error, the missing
    // title at index 2 just a warning.
    const auto issues = check(input);
    EXPECT_EQ(issues.front().severity, PreflightSeverity::Error);
    EXPECT_EQ(issues[2].severity, PreflightSeverity::Warning);
}

TEST_F(Preflight, WithoutDocumentsTheBundleIsReported) {
    AnnexInput input;
    input.project.rows = {row("t", AnnexRowKind::Toc)};
    const auto issues = check(input);
    ASSERT_EQ(issues.size(), 1U);
    EXPECT_EQ(issues[0], (PreflightIssue{PreflightSeverity::Error, std::nullopt, "noDocuments", ""}));
}

TEST_F(Preflight, BlankPagesOnlyWhenAsked) {
    test::add_source(sources, dark_bottom(), "dark");
    test::add_source(sources, white_page(), "white");
    PageModel marked = page_of("white");
    // One small shape on a white page is enough to make it count as not blank.
    marked.objects.push_back(Obj{"o", {10, 10, 5, 5}, 0, 1, false, std::nullopt, ShapeObject{}});
    PageModel blank_kind;
    blank_kind.id = "b";
    blank_kind.source = BlankPage{200, 200};
    AnnexInput input;
    input.docs.emplace("d", doc("d", {page_of("dark"), page_of("white"), marked, blank_kind}));
    input.project.rows = {row("r", AnnexRowKind::File, "d")};
    EXPECT_TRUE(check(input).empty());
    EXPECT_EQ(codes(check(input, true)), (std::vector<std::string>{"blankPage@r:2", "blankPage@r:4"}));
    // The detail is the page's place in its document, not in the selection: page 4 is the second
    // page chosen here and is still reported as 4.
    input.project.rows[0].page_ranges = "3-4";
    EXPECT_EQ(codes(check(input, true)), (std::vector<std::string>{"blankPage@r:4"}));
}

// A tall poster of small text inks too little of its area to count by pixels; its text is what says
// it is no blank page, so "Remove blank pages" leaves it, alone or among other pages.
TEST_F(Preflight, APageOfTextIsNeverBlank) {
    // Twelve lines of 4-point text, 5 points apart, fill about 60 of the page's 14400 points. The
    // ' operator moves down a line before it shows its string.
    std::string lines = "BT /F1 4 Tf 20 14350 Td 5 TL ";
    for (int i = 0; i < 12; ++i) lines += "(The parties agree that the term of the lease is two years.) ' ";
    lines += "ET";
    const std::string fonts = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    // The second page has an empty content stream, so the same run must report it while passing
    // over the poster.
    test::add_source(
        sources,
        test::pdf_file({"<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 14400] /Resources " + fonts +
                            " /Contents 4 0 R >>",
                        test::stream_body("", lines),
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 6 0 R >>",
                        test::stream_body("", "")}),
        "poster");
    const auto ratio = page_ink_ratio(sources, {"poster", 0});
    ASSERT_TRUE(ratio);
    // Guards the premise of the test: with more ink, the poster could pass on its pixels and its
    // text would no longer be what is tested.
    ASSERT_LT(*ratio, 0.0008) << "the poster no longer shows the fault it stands for";
    AnnexInput input;
    input.docs.emplace("d", doc("d", {page_of("poster", 0), page_of("poster", 1)}));
    input.project.rows = {row("r", AnnexRowKind::File, "d")};
    EXPECT_EQ(codes(check(input, true)), (std::vector<std::string>{"blankPage@r:2"}));
}

TEST_F(Preflight, StampLooksAtThePageAsExported) {
    test::add_source(sources, dark_bottom(), "dark");
    AnnexInput input;
    input.project.settings.stamp = true;
    input.project.settings.stamp_mode = StampMode::Overlay;
    PageModel upright = page_of("dark");
    PageModel turned = page_of("dark");
    turned.rotation = 180;  // the dark band now stands at the top
    PageModel cut = page_of("dark");
    // Crop y runs down from the top, so 150 to 200 keeps the bottom of the page. Its dark band
    // then starts 30 points below the new top edge, instead of 180 as on the upright page.
    cut.crop = CropSpec{{0, 150, 200, 50}, false};  // only the bottom 50 points are left
    input.docs.emplace("up", doc("up", {upright}));
    input.docs.emplace("turned", doc("turned", {turned}));
    input.docs.emplace("cut", doc("cut", {cut}));
    // Shows the same turned page as row b, so the row's own stamp switch is the one reason it is
    // not reported.
    AnnexRow unstamped = row("off", AnnexRowKind::File, "turned");
    unstamped.stamp = false;
    input.project.rows = {row("a", AnnexRowKind::File, "up"), row("b", AnnexRowKind::File, "turned"),
                          row("c", AnnexRowKind::File, "cut"), unstamped};
    // The filter is needed because the rows share one file, which raises duplicateFile as well.
    // The detail is the label that would be stamped.
    EXPECT_EQ(codes(check(input), "stampOverlap"),
              (std::vector<std::string>{"stampOverlap@b:נספח 2", "stampOverlap@c:נספח 3"}));

    // The same rows raise nothing in the other modes, so the overlap is a matter for Overlay
    // alone.
    for (const StampMode mode : {StampMode::Auto, StampMode::Shrink, StampMode::Extend}) {
        input.project.settings.stamp_mode = mode;
        EXPECT_TRUE(codes(check(input), "stampOverlap").empty());
    }
}

TEST_F(Preflight, ObjectsInTheBandCoverIt) {
    AnnexInput input;
    input.project.settings.stamp = true;
    input.project.settings.stamp_mode = StampMode::Overlay;
    input.project.settings.stamp_size = 16;  // a band of 16 × 1.25 + 26 = 46 points
    // Object y is measured from the top of the page. A shape at 45 reaches one point into the
    // 46-point band, while one at 46 merely touches its edge and is not an overlap.
    const auto at = [](float y) {
        PageModel page;
        page.id = "p";
        page.source = BlankPage{200, 200};
        page.objects.push_back(Obj{"o", {10, y, 5, 5}, 0, 1, false, std::nullopt, ShapeObject{}});
        return page;
    };
    input.docs.emplace("in", doc("in", {at(45)}));
    input.docs.emplace("edge", doc("edge", {at(46)}));
    input.project.rows = {row("in", AnnexRowKind::File, "in"), row("edge", AnnexRowKind::File, "edge")};
    EXPECT_EQ(codes(check(input)), (std::vector<std::string>{"stampOverlap@in:נספח 1"}));
}

// A receipt of 60 × 40 points has no room for its stamp or its number, which the export would cut at
// its edge or leave off it; a page of its own size fitted to A4, or a wide enough one, has.
TEST_F(Preflight, APageTooSmallForItsStampOrNumberIsNamed) {
    const auto blank = [](float w, float h) {
        PageModel page;
        page.id = "p";
        page.source = BlankPage{w, h};
        return page;
    };
    AnnexInput input;
    // The small page stands second, after one with ample room, so the expected detail 2 shows that
    // pages beyond a row's first are checked, and that the detail is a page position.
    input.docs.emplace("tiny", doc("tiny", {blank(300, 300), blank(60, 40)}));
    input.docs.emplace("wide", doc("wide", {blank(200, 80)}));
    input.project.rows = {row("tiny", AnnexRowKind::File, "tiny"), row("wide", AnnexRowKind::File, "wide")};
    EXPECT_EQ(codes(check(input), "pageTooSmall"), (std::vector<std::string>{"pageTooSmall@tiny:2"}));
    // With its stamp, the wide page's first page is too low for the stamp above the number.
    input.project.settings.stamp = true;
    // By the band formula of the test above, size 30 takes 30 × 1.25 + 26 = 63.5 of the wide
    // page's 80 points, leaving 16.5 for the number.
    input.project.settings.stamp_size = 30;
    EXPECT_EQ(codes(check(input), "pageTooSmall"),
              (std::vector<std::string>{"pageTooSmall@tiny:2", "pageTooSmall@wide:1"}));
    // Stamp and size stay as set, so fitting to A4 is what clears both rows, the 60 × 40 page
    // included.
    input.project.settings.fit_to_a4 = true;
    EXPECT_EQ(codes(check(input), "pageTooSmall"), std::vector<std::string>{});
}

}  // namespace
}  // namespace qv
