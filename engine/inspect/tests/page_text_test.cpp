/*
 * Checks the text pieces read from a page, one for each glyph, and where they are placed. The
 * tests write a small PDF as a list of object bodies, open it and read its first page, mostly
 * through first_page_text; texts then joins the pieces so that their order can be compared as one
 * string. Expected positions are worked out from the text operators, matrices and glyph widths.
 * The last test uses read_page_text, which answers with an error when a reading goes over its
 * bound.
 */
#include "inspect/page_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

constexpr const char* kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// The bar after each piece shows where pieces end: Hi read glyph by glyph gives H|i|, read as one
// piece Hi|.
std::string texts(const std::vector<PlacedText>& pieces) {
    std::string out;
    for (const PlacedText& piece : pieces) out += piece.text + "|";
    return out;
}

std::vector<PlacedText> first_page_text(test::TestDocument& doc) {
    return extract_page_text(*doc, doc->getAllPages().at(0).getObjGen());
}

TEST(PageText, FontsInheritedFromThePageTreeAreRead) {
    // The page has no /Resources of its own, so /F1 has to be found through its parent, object 2.
    auto doc = test::open_objects(
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 5 0 R >> >> >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Rotate 90 /Contents 4 0 R >>",
         test::stream_body("", "BT /F1 10 Tf 20 30 Td (Hi) Tj ET"), kFont});
    const std::vector<PlacedText> pieces = first_page_text(doc);
    ASSERT_EQ(texts(pieces), "H|i|");
    // The glyph's cell in user space, the page's rotation not applied: H starts at the text origin.
    EXPECT_FLOAT_EQ(pieces[0].box.x0, 20);
    // The cell reaches below the baseline at 30 and well above it for a 10 point font, so these
    // two are bounds and not exact figures.
    EXPECT_LT(pieces[0].box.y0, 30);
    EXPECT_GT(pieces[0].box.y1, 36);
    EXPECT_NEAR(pieces[1].box.x0, 20 + 7.22f, 0.01f);  // after H's width, 722/1000 of 10 points
}

TEST(PageText, FormTextIsListedWhereTheFormIsDrawnInPageSpace) {
    auto again = test::open_objects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> /XObject "
         "<< /X 6 0 R >> >> /Contents 4 0 R >>",
         test::stream_body(
             "", "BT /F1 10 Tf 5 5 Td (a) Tj ET q 1 0 0 1 100 50 cm /X Do Q BT /F1 10 Tf 5 5 Td (c) Tj ET"),
         kFont,
         test::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [1 0 0 1 2 3] /Resources "
                           "<< /Font << /F1 5 0 R >> >>",
                           "BT /F1 10 Tf 0 0 Td (b) Tj ET")});
    const std::vector<PlacedText> pieces = first_page_text(again);
    // The form is drawn between a and c, so its b comes second. Its x is 0 in the text, plus 2
    // from /Matrix, plus 100 from cm.
    ASSERT_EQ(texts(pieces), "a|b|c|");
    EXPECT_FLOAT_EQ(pieces[1].box.x0, 102);  // cm then the form's matrix
}

TEST(PageText, UnreadableContentGivesNothing) {
    // A string left open, no content at all, and operators without text: all three give an empty
    // list.
    for (const char* content : {"BT /F1 10 Tf (never closed", "", "q Q"}) {
        auto doc = test::open_objects(test::one_page(
            content, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"));
        EXPECT_TRUE(first_page_text(doc).empty()) << content;
    }
    // A page whose content is not a stream.
    auto doc =
        test::open_objects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 42 >>"});
    EXPECT_TRUE(first_page_text(doc).empty());
}

TEST(PageText, AReadingStopsAtItsBoundOfGlyphs) {
    // Drawn by the page's own operations, or by one small form drawn again and again.
    std::string many, form, draws;
    // The page draws 210,000 glyphs itself, or 250 × 1,000 = 250,000 through the form, both past
    // the 200,000 that the error names.
    for (int i = 0; i < 210'000; ++i) many += "(a) Tj ";
    for (int i = 0; i < 1'000; ++i) form += "(b) Tj ";
    for (int i = 0; i < 250; ++i) draws += "/X Do ";
    const std::string resources = "<< /Font << /F1 5 0 R >> /XObject << /X 6 0 R >> >>";
    const std::string form_object = test::stream_body(
        "/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /Font << /F1 5 0 R >> >>",
        "BT /F1 10 Tf " + form + "ET");
    struct Case {
        std::string content;
        bool within;
    };
    for (const Case& c : {Case{"BT /F1 10 Tf " + many + "ET", false}, Case{draws, false},
                          Case{"BT /F1 10 Tf (ab) Tj ET /X Do", true}}) {
        auto doc = test::open_objects({"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " +
                                           resources + " /Contents 4 0 R >>",
                                       test::stream_body("", c.content), kFont, form_object});
        const Result<std::vector<PlacedText>> read =
            read_page_text(*doc, doc->getAllPages().at(0).getObjGen());
        ASSERT_EQ(read.has_value(), c.within) << c.content.substr(0, 40);
        if (c.within) {
            // Two glyphs from ab and 1,000 from the form drawn once. Within the bound both ways of
            // reading must agree.
            EXPECT_EQ(read->size(), 1002U);
            EXPECT_EQ(texts(*read), texts(first_page_text(doc)));
        } else {
            EXPECT_NE(read.error().detail.find("more than 200000 characters"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace qv
