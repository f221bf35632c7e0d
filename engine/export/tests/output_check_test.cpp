#include <gtest/gtest.h>

#include <string>

#include "export/output_check.hpp"
#include "export/tests/support.hpp"

namespace qv {
namespace {

using namespace qv::testing;

TEST(OutputCheck, CountsAndUnreadableContent) {
    const SharedBytes two = share(test::pdf_file(text_page_objects({"one", "two"})));
    auto mismatch = validate_output(two, {.check_page_count = true, .expected_pages = 3});
    ASSERT_FALSE(mismatch.has_value());
    EXPECT_EQ(mismatch.error(), EngineError::invalid_input("page count mismatch: expected 3, got 2"));
    EXPECT_TRUE(validate_output(two, {.check_page_count = false, .expected_pages = 3}).has_value());

    // A tree that names its one page twice: one page to the source's walk, two to the PDF library.
    std::vector<std::string> twice = text_page_objects({"one"});
    twice[1] = "<< /Type /Pages /Kids [4 0 R 4 0 R] /Count 2 >>";
    EXPECT_EQ(validate_output(share(test::pdf_file(twice)), {.expected_pages = 1}).error(),
              EngineError::invalid_input("page count mismatch: expected 1, got 2"));

    std::vector<std::string> objects = text_page_objects({"one", "two"});
    objects[6] = test::stream_body("", "BT /F1 24 Tf [ (broken) Tj ET");
    auto issues = validate_output(share(test::pdf_file(objects)), {.expected_pages = 2});
    ASSERT_TRUE(issues.has_value());
    ASSERT_FALSE(issues->empty());
    EXPECT_EQ((*issues)[0].page, 1u);
    EXPECT_EQ((*issues)[0].code, "content");
    EXPECT_EQ((*issues)[0].detail, "page content could not be read");
}

TEST(OutputCheck, StandardFontsAreFindingsOnlyWhenStrict) {
    const SharedBytes two = share(test::pdf_file(text_page_objects({"one", "two"})));
    EXPECT_TRUE(validate_output(two, {.expected_pages = 2})->empty());
    auto strict = validate_output(two, {.expected_pages = 2, .strict_fonts = true});
    ASSERT_EQ(strict->size(), 1u);
    EXPECT_EQ((*strict)[0].page, 0u);
    EXPECT_EQ((*strict)[0].detail, "Helvetica");
}

// A stamp whose appearance writes in a font the file does not carry: a viewer draws it with the page,
// so a file that must carry every font has to be told about it as about the page's own fonts.
TEST(OutputCheck, FontsOfAnnotationAppearancesAreFindingsToo) {
    const SharedBytes page = share(test::pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Annots [5 0 R] >>",
        test::stream_body("", "0 0 1 rg 10 10 50 50 re f"),
        "<< /Type /Annot /Subtype /Stamp /Rect [100 100 200 140] /F 4 /AP << /N 6 0 R >> >>",
        test::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 100 40] /Resources << /Font << /S << "
                          "/Type /Font /Subtype /Type1 /BaseFont /Symbol >> >> >>",
                          "BT /S 12 Tf 5 10 Td (abc) Tj ET"),
    }));
    auto issues = validate_output(page, {.expected_pages = 1, .strict_fonts = true});
    ASSERT_TRUE(issues.has_value());
    ASSERT_EQ(issues->size(), 1u);
    EXPECT_EQ((*issues)[0].code, "font");
    EXPECT_EQ((*issues)[0].detail, "Symbol");
}

// Over more pages than one thread examines, each missing font is reported once, at the first page that
// misses it, wherever the threads' stretches of pages begin.
TEST(OutputCheck, AMissingFontIsReportedAtTheFirstPageThatMissesIt) {
    constexpr int kPages = 200;
    std::string kids;
    for (int i = 0; i < kPages; ++i) kids += std::to_string(5 + 2 * i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
    };
    for (int i = 0; i < kPages; ++i) {
        const bool courier = i == 150 || i == 10, symbol = i == 199 || i == 100 || i == 150;
        std::string fonts = std::string(courier ? "/C 3 0 R " : "") + (symbol ? "/S 4 0 R " : "");
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << " +
                          fonts + ">> >> /Contents " + std::to_string(6 + 2 * i) + " 0 R >>");
        objects.push_back(test::stream_body("", "0 0 10 10 re f"));
    }
    auto issues =
        validate_output(share(test::pdf_file(objects)), {.expected_pages = kPages, .strict_fonts = true});
    ASSERT_TRUE(issues.has_value());
    ASSERT_EQ(issues->size(), 2u);
    EXPECT_EQ((*issues)[0].page, 10u);
    EXPECT_EQ((*issues)[0].detail, "Courier");
    EXPECT_EQ((*issues)[1].page, 100u);
    EXPECT_EQ((*issues)[1].detail, "Symbol");
}

// The redactions verified on the examining threads are found as the verification alone finds them, in
// the order of the entries, over more pages than one thread examines, with a page that does not
// parse among them and one whose word only the second reader puts under its area (a cm of seven
// numbers, whose first six the renderer takes).
TEST(OutputCheck, RedactionsVerifiedWhileExaminingAreFoundAsTheVerificationFindsThem) {
    std::vector<std::string> texts;
    for (int i = 0; i < 80; ++i) texts.push_back("page" + std::to_string(i));
    std::vector<std::string> objects = text_page_objects(texts);
    objects[4 + 2 * 45] = test::stream_body("", "BT /F1 24 Tf [ (broken) Tj ET");
    objects[4 + 2 * 33] = test::stream_body("", "1 0 0 1 0 -60 160 cm BT /F1 20 Tf 60 160 Td (HIDDEN) Tj ET");
    const SharedBytes file = share(test::pdf_file(objects));
    const RedactionArea over_text{60, 700, 300, 760}, elsewhere{60, 100, 300, 160};
    const std::vector<RedactedPage> redacted = {{70, {elsewhere, over_text}, {}},
                                                {3, {over_text}, {}},
                                                {45, {elsewhere}, {}},
                                                {33, {elsewhere}, {}},
                                                {90, {over_text}, {}}};

    const auto examined = examine_output(file, {.expected_pages = 80, .redacted = redacted});
    ASSERT_TRUE(examined.has_value()) << examined.error();
    const auto alone = verify_redactions(*file, redacted);
    ASSERT_TRUE(alone.has_value()) << alone.error();
    EXPECT_EQ(examined->redaction, *alone);
    ASSERT_EQ(examined->redaction.size(), 18u)
        << "a finding for each glyph of page70, page3 and HIDDEN, and one parse";
    EXPECT_EQ(examined->redaction.front(),
              (RedactionFinding{70, "text", "text 'p' remains inside a redacted area"}));
    EXPECT_EQ(examined->redaction[11], (RedactionFinding{45, "parse", "page content could not be parsed"}));
    EXPECT_EQ(examined->redaction.back(),
              (RedactionFinding{33, "text",
                                "text 'N' remains inside a redacted area, as a second reader finds it"}));

    const auto issues = validate_output(file, {.expected_pages = 80});
    ASSERT_TRUE(issues.has_value());
    ASSERT_EQ(examined->issues.size(), issues->size());
    for (std::size_t i = 0; i < issues->size(); ++i) {
        EXPECT_EQ(examined->issues[i].page, (*issues)[i].page);
        EXPECT_EQ(examined->issues[i].code, (*issues)[i].code);
    }
}

}  // namespace
}  // namespace qv
