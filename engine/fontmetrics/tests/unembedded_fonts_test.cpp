/*
 * Small PDF files are assembled from object bodies and run through find_unembedded_fonts, page
 * after page, with one FontCheck for the whole document. References such as `5 0 R` count the
 * strings in the list from 1, so adding or moving an entry means renumbering them. The cases cover
 * names repeated across pages, strict mode, composite and damaged fonts, and fonts reached only
 * through forms or patterns.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <qpdf/QPDF.hh>

#include "fontmetrics/unembedded_fonts.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

// Walks every page of `objects` (object 2 is the page tree) as the output check does.
std::vector<FontFinding> findings(const std::vector<std::string>& objects, bool strict) {
    // qpdf reads from this buffer without copying it, so it is declared before `pdf` and outlives
    // it.
    const Bytes file = test::pdf_file(objects);
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("fonts.pdf", as_chars(file).data(), file.size());
    // A new check for each call: names and forms seen in one test run must not silence findings in
    // the next.
    FontCheck check;
    check.strict = strict;
    std::uint64_t index = 0;
    for (QPDFObjectHandle page : pdf.getAllPages())
        find_unembedded_fonts(pdf, page.getKey("/Resources"), index++, check);
    return check.findings;
}

std::string page_with_fonts(const std::string& fonts) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << " + fonts +
           " >> >> >>";
}

TEST(UnembeddedFonts, AFontWithoutProgramIsReportedOnceOnItsFirstPage) {
    // Objects 5 and 8 carry different subset prefixes but both come down to "Calibri", so the
    // second page adds nothing. Object 7 counts as embedded because its descriptor has a
    // /FontFile2 entry; the stream behind it, object 9, may be empty since only the key's presence
    // is tested.
    const auto issues = findings(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
         page_with_fonts("/F1 5 0 R /F2 7 0 R"), page_with_fonts("/F1 5 0 R /F3 8 0 R"),
         "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Calibri /FontDescriptor 6 0 R >>",
         "<< /Type /FontDescriptor /FontName /Calibri >>",
         "<< /Type /Font /Subtype /TrueType /BaseFont /Embedded /FontDescriptor << /FontFile2 9 0 R >> >>",
         "<< /Type /Font /Subtype /TrueType /BaseFont /GHIJKL+Calibri >>", test::stream_body("", "")},
        false);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].page, 0u);
    EXPECT_EQ(issues[0].name, "Calibri");
}

TEST(UnembeddedFonts, StandardFontsOnlyInStrictMode) {
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page_with_fonts("/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
                        "/F2 << /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >>")};
    EXPECT_TRUE(findings(objects, false).empty());
    // Strict mode reports Helvetica, yet only once: the prefixed and the plain font share a name
    // after the prefix is cut.
    const auto strict = findings(objects, true);
    ASSERT_EQ(strict.size(), 1u);
    EXPECT_EQ(strict[0].name, "Helvetica");
}

TEST(UnembeddedFonts, CompositeType3UnnamedAndBrokenDescriptors) {
    // C1 has its program on the descendant's descriptor, C2 has no descendant to draw with, and T3
    // is skipped by subtype. That leaves U, without a /BaseFont, and M, whose descriptor points to
    // an object that does not exist and so resolves to null.
    const auto issues = findings(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         page_with_fonts(
             "/C1 << /Subtype /Type0 /BaseFont /Embedded /DescendantFonts [<< /Subtype /CIDFontType2 "
             "/FontDescriptor << /FontFile2 4 0 R >> >>] >> "
             "/C2 << /Subtype /Type0 /BaseFont /Empty /DescendantFonts [] >> "
             "/T3 << /Subtype /Type3 /BaseFont /Drawn >> "
             "/U << /Subtype /TrueType >> "
             "/M << /Subtype /TrueType /BaseFont /Missing /FontDescriptor 99 0 R >>"),
         test::stream_body("", "")},
        false);
    std::vector<std::string> details;
    for (const auto& issue : issues) details.push_back(issue.name);
    // Sorted so that the test does not rest on the order of the font dictionary; "(" sorts before
    // "M".
    std::ranges::sort(details);
    EXPECT_EQ(details, (std::vector<std::string>{"(unnamed font)", "Missing"}));
}

TEST(UnembeddedFonts, FontsInsideFormsCountAndSelfReferenceEnds) {
    // Object 4 names itself as /Me. The first visit records its object number and reports Inner,
    // and the second is turned away, so the walk ends. The finding keeps the page index 0 that was
    // handed down through the form.
    const auto issues = findings(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /X 4 0 R >> >> >>",
         test::stream_body(
             "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Me 4 0 R >> "
             "/Font << /F << /Subtype /TrueType /BaseFont /Inner >> >> >>",
             "")},
        false);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].name, "Inner");
    EXPECT_EQ(issues[0].page, 0u);
}

TEST(UnembeddedFonts, AFontDrawnOnlyThroughATilingPatternIsReported) {
    // P is a stream with resources of its own and is entered; S, a shading pattern, is a plain
    // dictionary and is passed over. The font is found through the pattern's /Resources, not by
    // reading its drawing operators.
    const auto issues = findings(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Pattern << /P 4 0 R "
         "/S 5 0 R >> >> >>",
         test::stream_body("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                           "/Resources << /Font << /F << /Subtype /TrueType /BaseFont /Tiled >> >> >>",
                           "BT /F 5 Tf (x) Tj ET"),
         "<< /PatternType 2 /Shading << /ShadingType 2 >> >>"},
        false);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].name, "Tiled");
}

}  // namespace
}  // namespace qv
