// The check of a written file: what is left under an area is found, and what cannot be read is too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "redact/verify.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

constexpr const char* kHelvetica =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> "
    "/XObject << /Im 5 0 R >> >>";

// A page of 200 × 200 points with that content and annotations, and a white 8 × 8 image as object 5.
Bytes page_file(const std::string& content, const std::string& annots = "") {
    std::vector<std::string> bodies = test::one_page(content, kHelvetica);
    if (!annots.empty()) {
        bodies[2].insert(bodies[2].size() - 2, " /Annots " + annots);
    }
    bodies.push_back(test::stream_body(
        "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8",
        std::string(64, '\xFF')));
    return test::pdf_file(bodies);
}

std::vector<RedactedPage> areas_on_first_page(std::vector<RedactionArea> areas) {
    return {RedactedPage{0, std::move(areas), {}}};
}

std::vector<std::string> kinds(const std::vector<RedactionFinding>& findings) {
    std::vector<std::string> out;
    for (const RedactionFinding& f : findings) out.push_back(f.kind);
    return out;
}

constexpr RedactionArea kArea{50, 50, 150, 150};

TEST(Verify, FindsTextAnImageAndAnAnnotationLeftUnderAnArea) {
    const Bytes file = page_file("BT /F1 20 Tf 60 100 Td (LEFT) Tj ET q 40 0 0 40 100 60 cm /Im Do Q",
                                 "[<< /Type /Annot /Subtype /Square /Rect [140 140 190 190] >>]");
    const auto findings = verify_redactions(file, areas_on_first_page({kArea}));
    ASSERT_TRUE(findings) << findings.error();
    ASSERT_EQ(kinds(*findings),
              (std::vector<std::string>{"text", "text", "text", "text", "image", "annotation"}));
    EXPECT_EQ((*findings)[0].detail, "text 'L' remains inside a redacted area");
    EXPECT_EQ((*findings)[4].detail, "image 'Im' still shows content inside a redacted area");
    for (const RedactionFinding& f : *findings) EXPECT_EQ(f.page, 0u);

    const auto elsewhere = verify_redactions(file, areas_on_first_page({{0, 0, 30, 30}}));
    ASSERT_TRUE(elsewhere);
    EXPECT_TRUE(elsewhere->empty()) << "nothing lies under an area beside the content";
}

TEST(Verify, ContentThatCannotBeReadOrParsedIsAFindingAlone) {
    const std::string square = "[<< /Subtype /Square /Rect [60 60 70 70] >>]";
    std::vector<std::string> unreadable = test::one_page("", kHelvetica);
    unreadable[3] = test::stream_body("/Filter /FlateDecode", "this is not deflated");
    unreadable[2].insert(unreadable[2].size() - 2, " /Annots " + square);
    const struct {
        const char* what;
        Bytes file;
        const char* detail;
    } cases[] = {
        {"a stream that does not decode", test::pdf_file(unreadable), "page content could not be read"},
        {"a syntax error", page_file("BT /F1 20 Tf [(a) 10 (b) TJ ET <<", square),
         "page content could not be parsed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto findings = verify_redactions(c.file, areas_on_first_page({kArea}));
        ASSERT_TRUE(findings) << findings.error();
        ASSERT_EQ(findings->size(), 1u) << "the annotation over the area is not counted beside it";
        EXPECT_EQ((*findings)[0], (RedactionFinding{0, "parse", c.detail}));
    }
}

TEST(Verify, AnnotationsCountFromJustInsideTheAreasShrunkEdge) {
    const struct {
        const char* rect;
        bool found;
    } cases[] = {
        {"[0 0 50.75 200]", false},                                     // ends at the check area's left edge
        {"[0 0 50.85 200]", true},    {"[150 150 149.1 149.1]", true},  // corners in any order
        {"[149.3 0 200 200]", false}, {"[60 60 70]", false},            // no usable Rect
        {"(not a rect)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect);
        const Bytes file = page_file("", std::string("[<< /Subtype /Link /Rect ") + c.rect + " >> 99 0 R]");
        const auto findings = verify_redactions(file, areas_on_first_page({kArea}));
        ASSERT_TRUE(findings) << findings.error();
        EXPECT_EQ(findings->size(), c.found ? 1u : 0u);
    }
}

TEST(Verify, GlyphsCountWhenMoreThanThirtyPercentOfTheirBoxIsInside) {
    RedactionPlan plan;
    plan.areas = check_areas(std::vector<RedactionArea>{{10.75f, 0, 110, 100}, {0, 0, 300, 1.5f}});
    ASSERT_EQ(plan.areas.size(), 1u) << "an area 1.5 points high is not checked";
    EXPECT_EQ(plan.areas[0], (RedactionArea{11.5f, 0.75f, 109.25f, 99.25f}));
    // Boxes 10 points wide reaching into the check area from its left edge by 3.1 and 3 points.
    plan.collected_text = {{"a", {4.6f, 10, 14.6f, 20}},
                           {"b", {4.5f, 10, 14.5f, 20}},
                           {"c", {10.75f, 10, 11.5f, 20}},
                           {"d", {0, 0, 0, 0}}};
    plan.image_verdicts = {{"Clean", {}, ImageCheck::Clean}, {"inline", {}, ImageCheck::Unchecked}};
    const auto findings = collected_findings(4, plan);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0], (RedactionFinding{4, "text", "text 'a' remains inside a redacted area"}));
    EXPECT_EQ(findings[1],
              (RedactionFinding{4, "image", "image 'inline' inside a redacted area could not be checked"}));
}

// The glyphs of the text findings, joined.
std::string found_text(const std::vector<RedactionFinding>& findings) {
    std::string out;
    for (const RedactionFinding& f : findings)
        if (f.kind == "text") out += f.detail.substr(6, f.detail.find('\'', 6) - 6);
    return out;
}

// The label the export writes over a box is its own and passes; text of the page inside a section of
// the same name, or a section that does not hold a label written there, is still found.
TEST(Verify, OnlyTheLabelsTheExportWroteAreLeftOut) {
    const std::string secret = "BT /F1 12 Tf 60 120 Td (SECRET) Tj ET ";
    // As the export writes it, each line of the label in a span that gives its text.
    const std::string label =
        "/QvRedactLabel BMC BT /Span << /ActualText (RE DACTED) >> BDC /F1 12 Tf 60 100 Td (RE DACTED) Tj "
        "EMC "
        "ET EMC";
    const struct {
        const char* what;
        std::string content;
        std::vector<std::string> labels;
        const char* found;
    } cases[] = {
        {"the label after the page's text", "q " + secret + "Q " + label, {"RE DACTED"}, "SECRET"},
        {"the label, nothing recorded", label, {}, "RE DACTED"},
        {"a label written in another order, as right-to-left text is", label, {" DETCADER"}, ""},
        {"a section of that name in the page's text first",
         "/QvRedactLabel BMC " + secret + "EMC " + label,
         {"RE DACTED"},
         "SECRET"},
        {"the page's own section holding the label's text",
         "/QvRedactLabel BMC " + secret + "EMC ",
         {"SECRET"},
         ""},
        {"a section with more than the label", "/QvRedactLabel BMC " + secret + "EMC ", {"SECRE"}, "SECRET"},
        {"the label inside a section the page left open",
         "/Span BMC " + secret + label,
         {"RE DACTED"},
         "SECRET"},
        {"a section of that name with properties",
         "/QvRedactLabel << >> BDC " + secret + "EMC",
         {"SECRET"},
         "SECRET"},
        {"a label that was not drawn", "q " + secret + "Q " + label, {"RE DACTED", "MISSING"}, "SECRET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RedactedPage> pages = areas_on_first_page({kArea});
        pages[0].labels = c.labels;
        const auto findings = verify_redactions(page_file(c.content), pages);
        ASSERT_TRUE(findings) << findings.error();
        EXPECT_EQ(found_text(*findings), c.found);
    }
}

// A cm of seven numbers: MuPDF takes the first six and draws the word inside the area; the walk's
// tracker reads the operation another way (as none, or from the last six, which flatten the word onto
// a line far from the area). Only the second reading can see it.
TEST(Verify, TheSecondReaderFindsTextTheWalkReadsElsewhere) {
    const Bytes file = page_file("1 0 0 1 0 -60 160 cm BT /F1 20 Tf 60 160 Td (HIDDEN) Tj ET");
    const auto findings = verify_redactions(file, areas_on_first_page({kArea}));
    ASSERT_TRUE(findings) << findings.error();
    ASSERT_FALSE(findings->empty());
    EXPECT_EQ(found_text(*findings), "HIDDEN");
    for (const RedactionFinding& f : *findings)
        EXPECT_NE(f.detail.find("as a second reader finds it"), std::string::npos) << f.detail;

    // Where both readers put the word outside, neither finds it.
    const auto outside = verify_redactions(file, areas_on_first_page({{0, 0, 40, 40}}));
    ASSERT_TRUE(outside);
    EXPECT_TRUE(outside->empty());
}

TEST(Verify, TheSecondReadingPassesWhatTheFirstAccountsForAndWhiteSpace) {
    const std::vector<PageGlyph> glyphs = {
        {"A", 60, 100, 70, 112},    // accounted for: the same text where the first reading placed it
        {"B", 60, 100, 70, 112},    // another text there
        {" ", 70, 100, 75, 112},    // white space shows nothing
        {"C", 150, 100, 160, 112},  // its box no more than 30 % inside the check area
        {"D", 140, 100, 150, 112},
    };
    const std::vector<PlacedText> accounted = {{"A", {59, 97, 71, 113}}};
    const RedactedPage entry{3, {kArea}, {}};
    const auto findings = second_reading_findings(entry, glyphs, accounted);
    EXPECT_EQ(found_text(findings), "BD");
    for (const RedactionFinding& f : findings) EXPECT_EQ(f.page, 3u);

    const auto unread = second_reading_findings(entry, std::nullopt, accounted);
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0].kind, "parse");
}

TEST(Verify, PagesPastTheEndPassAndBytesThatDoNotLoadFail) {
    const Bytes file = page_file("", "[<< /Subtype /Square /Rect [60 60 70 70] >>]");
    std::vector<RedactedPage> pages = {{1, {kArea}, {}}, {0, {kArea}, {}}};
    const auto findings = verify_redactions(file, pages);
    ASSERT_TRUE(findings);
    ASSERT_EQ(findings->size(), 1u);
    EXPECT_EQ((*findings)[0].page, 0u);

    const auto broken = verify_redactions(to_bytes("not a pdf at all"), pages);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind, ErrorKind::Pdf);
}

}  // namespace
}  // namespace qv
