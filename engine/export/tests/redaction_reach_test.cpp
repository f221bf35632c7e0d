// How far a redaction area reaches: what it covers goes, what lies visibly outside it stays, and where
// the file does not say where its glyphs stand, the page is not guessed at. Read back with Poppler.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "export/tests/support.hpp"

namespace qv {
namespace {

using namespace qv::testing;

constexpr float kPageHeight = 792;

// A redaction area over the page's user-space box x0, y0, x1, y1.
Obj area_over(double x0, double y0, double x1, double y1, const char* id = "r") {
    Obj area;
    area.id = id;
    area.box = {float(x0), float(kPageHeight - y1), float(x1 - x0), float(y1 - y0)};
    area.body = RedactionObject{};
    return area;
}

// The Hebrew letters of a text, in order of code point: Poppler orders right-to-left lines its own
// way and marks them with embedding controls, and what counts here is which letters are left.
std::u32string letters(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (c >= U'\u05D0' && c <= U'\u05EA') out.push_back(c);
    }
    std::ranges::sort(out);
    return out;
}

class RedactionReach : public ExportTest {
  protected:
    // The file exported with the areas on its first page, and what the export found.
    ExportedFile redact(const Bytes& source, std::vector<Obj> areas, RedactionMode mode,
                        const std::string& name) {
        const std::string src = add_source(registry, source, name);
        DocumentModel document = document_of({source_page(src, 0)});
        document.pages[0].objects = std::move(areas);
        ExportOptions options;
        options.redaction_mode = mode;
        const std::filesystem::path target = scratch(name + ".pdf");
        std::filesystem::remove(target);
        Result<ExportedFile> exported = export_document_file(document, options, target, {registry, assets});
        EXPECT_TRUE(exported.has_value()) << exported.error();
        EXPECT_TRUE(qpdf_accepts(target));
        return exported ? std::move(*exported) : ExportedFile{};
    }
};

// Three lines of Hebrew set solid in a font whose glyph boxes are one em high (ascent 0.8, descent
// -0.2) at 10 points, lines 10 points apart: each line's boxes touch those of the next. Codes A to Z
// read as the letters from alef on. `turn` is drawn first: a page's matrix that turns the lines.
Bytes solid_hebrew_file(const std::string& turn = "") {
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Hebrew def "
        "1 begincodespacerange <00> <FF> endcodespacerange "
        "1 beginbfrange <41> <5A> <05D0> endbfrange endcmap CMapName currentdict /CMap defineresource pop "
        "end end";
    std::string widths;  // the space, below FirstChar, takes the MissingWidth
    for (int i = 0; i < 26; ++i) widths += "500 ";
    return test::pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        test::stream_body("", turn +
                                  " BT /F1 10 Tf 100 700 Td (ABCD EFGH IJKL) Tj 0 -10 Td (MNOP QRST UVWX) Tj "
                                  "0 -10 Td (YZAB CDEF GHIJ) Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /HebrewSans /FirstChar 65 /LastChar 90 /Widths [" + widths +
            "] /FontDescriptor 6 0 R /ToUnicode 7 0 R >>",
        "<< /Type /FontDescriptor /FontName /HebrewSans /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /MissingWidth 500 >>",
        test::stream_body("", cmap),
    });
}

// "QRST" stands from x = 125 to 145 on the baseline 690, its boxes from 688 to 698; on the page
// turned by a quarter, x = 792 - y and y = x.
TEST_F(RedactionReach, AnAreaAPointTallerThanAWordKeepsTheLinesSetSolidAboveAndBelow) {
    const struct {
        const char* what;
        std::string turn;
        Obj area;
    } cases[] = {
        {"level", "", area_over(124, 687, 146, 699)},
        {"turned by a quarter", "0 1 -1 0 792 0 cm", area_over(93, 124, 105, 146)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes source = solid_hebrew_file(c.turn);
        const std::filesystem::path before = test::scratch_file("solid-before.pdf", source);
        const std::string original = page_text(before, 0);
        const ExportedFile out = redact(source, {c.area}, RedactionMode::Precise, "solid-hebrew");
        EXPECT_TRUE(out.verify.empty()) << out.verify.front().detail;
        EXPECT_TRUE(out.report.flattenedPages.empty());
        std::u32string expected = letters(original);
        for (const char32_t gone : {U'\u05E0', U'\u05E1', U'\u05E2', U'\u05E3'})  // Q R S T
            expected.erase(expected.find(gone), 1);
        EXPECT_EQ(letters(page_text(scratch("solid-hebrew.pdf"), 0)), expected);
    }
}

// An area that crosses a word thinly, over the middle of its glyphs, still takes them; that most of
// each lies outside it is reported, never called verified.
TEST_F(RedactionReach, GlyphsRemovedThoughMostlyOutsideTheAreasAreReported) {
    const Bytes source = solid_hebrew_file();
    const ExportedFile out =
        redact(source, {area_over(124, 692, 146, 694)}, RedactionMode::Precise, "solid-thin");
    const std::string left = page_text(scratch("solid-thin.pdf"), 0);
    EXPECT_EQ(left.find("\u05E0"), std::string::npos) << left;  // Q
    ASSERT_EQ(out.verify.size(), 1u) << "one finding for the run of glyphs";
    EXPECT_EQ(out.verify[0].kind, "removed");
    EXPECT_NE(out.verify[0].detail.find("\u05E0\u05E1\u05E2\u05E3"), std::string::npos)
        << out.verify[0].detail;
}

// A glyph turned neither level nor by a quarter has bounds that hold room its shape leaves empty:
// an "l" turned by 53 degrees runs from the lower right corner of its bounds, (236, 288) to
// (331, 368), to the upper left one. Areas over the other two corners that miss its shape keep it;
// two that reach four points past the middle cover more than half of its bounds and about a
// quarter of its shape, and take it, which is reported.
TEST_F(RedactionReach, ATurnedGlyphGoesByItsShapeAndIsReportedWhenMostlyOutside) {
    const Bytes source = test::pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        test::stream_body("", "q 0.6 0.8 -0.8 0.6 300 300 cm BT /F1 100 Tf (l) Tj ET Q"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Bar /FirstChar 108 /LastChar 108 /Widths [250] "
        "/FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /Bar /Flags 32 /FontBBox [0 -200 250 800] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>",
    });
    const ExportedFile missed =
        redact(source, {area_over(295, 335, 351, 388, "a"), area_over(216, 268, 272, 321, "b")},
               RedactionMode::Precise, "turned-glyph");
    EXPECT_TRUE(missed.verify.empty()) << missed.verify.front().detail;
    EXPECT_NE(page_text(scratch("turned-glyph.pdf"), 0).find('l'), std::string::npos);

    const ExportedFile crossed =
        redact(source, {area_over(279.5, 324, 351, 388, "a"), area_over(216, 268, 287.5, 332, "b")},
               RedactionMode::Precise, "turned-glyph");
    EXPECT_EQ(page_text(scratch("turned-glyph.pdf"), 0).find('l'), std::string::npos);
    ASSERT_EQ(crossed.verify.size(), 1u);
    EXPECT_EQ(crossed.verify[0].kind, "removed");
    EXPECT_NE(crossed.verify[0].detail.find("'l'"), std::string::npos) << crossed.verify[0].detail;
}

// An unembedded Helvetica with neither an encoding nor widths: viewers draw its apostrophes, code 39
// of StandardEncoding, as quoteright, 0.222 em wide. Read as the average 0.6 em, nine of them would
// put "Barcelona" 41 points to the right of where it is drawn.
Bytes helvetica_file(const std::string& line) {
    return test::pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        test::stream_body("", "BT /F1 12 Tf 40 700 Td (" + line + ") Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

class EstimatedWidths : public RedactionReach, public ::testing::WithParamInterface<RedactionMode> {};

TEST_P(EstimatedWidths, TheSecretGoesAndTheWordsBesideItStay) {
    const struct {
        const char* what;
        std::string line;
        bool picture;  // in precise mode: the widths before the secret are not known
    } cases[] = {
        {"apostrophes", R"(''''''''' The word Barcelona is here)", false},
        {"glyphs of unknown width", "\\341\\341\\341\\341\\341 The word Barcelona is here", true},
    };
    const bool precise = GetParam() == RedactionMode::Precise;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes source = helvetica_file(c.line);
        const std::filesystem::path before = test::scratch_file("estimated-before.pdf", source);
        test::PageWord secret;
        for (const test::PageWord& word : test::page_words(before, 0))
            if (word.text == "Barcelona") secret = word;
        ASSERT_EQ(secret.text, "Barcelona");
        const ExportedFile out =
            redact(source, {area_over(secret.x0, secret.y0, secret.x1, secret.y1)}, GetParam(), "estimated");
        EXPECT_TRUE(out.verify.empty()) << out.verify.front().detail;

        const std::filesystem::path target = scratch("estimated.pdf");
        const std::string bytes = test::uncompressed_text(read_file(target));
        const std::string shown = page_text(target, 0);
        for (const char* piece : {"Barcelona", "rcelona", "Barc", "celo"}) {
            EXPECT_EQ(bytes.find(piece), std::string::npos) << piece << " in the file's bytes";
            EXPECT_EQ(shown.find(piece), std::string::npos) << piece << " read by Poppler";
        }
        if (precise && !c.picture) {
            EXPECT_TRUE(out.report.flattenedPages.empty());
            EXPECT_NE(shown.find("The word"), std::string::npos) << shown;
            EXPECT_NE(shown.find("is here"), std::string::npos) << shown;
        }
        if (precise && c.picture) {
            EXPECT_EQ(out.report.flattenedPages, std::vector<std::uint64_t>{0});
        }
    }
}

// A page turned into a picture gets its words back from the recogniser; those an area only touches
// keep their place in the text layer, and of a word an area covers in part, the rest stays.
TEST_F(RedactionReach, RecognisedWordsBesideAnAreaStayInTheTextLayer) {
    const Bytes source = helvetica_file("unread");
    const std::string src = add_source(registry, source, "recognised");
    DocumentModel document = document_of({source_page(src, 0)});
    // In the model's space, from the top: "Above" 12 points high at y 100; "12345-06-23" at y 150,
    // ten points a character from x 100. The first area reaches a point into "Above" from below; the
    // second covers "12345" and not quite the dash.
    document.pages[0].objects = {area_over(100, kPageHeight - 130, 200, kPageHeight - 111, "a"),
                                 area_over(95, kPageHeight - 164, 148, kPageHeight - 148, "b")};
    const OcrRecognizer recognizer =
        [](const RecognitionImage& image) -> Result<std::vector<RecognizedWord>> {
        const float k = float(image.width) / 612;  // pixels a point
        return std::vector<RecognizedWord>{{"Above", 100 * k, 100 * k, 60 * k, 12 * k},
                                           {"12345-06-23", 100 * k, 150 * k, 110 * k, 12 * k}};
    };
    ExportOptions options;
    options.redaction_mode = RedactionMode::Secure;
    ExportContext context{registry, assets};
    context.recognizer = &recognizer;
    const std::filesystem::path target = scratch("recognised.pdf");
    const auto result = export_document_file(document, options, target, context);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_TRUE(result->verify.empty()) << result->verify.front().detail;
    const std::string text = page_text(target, 0);
    EXPECT_NE(text.find("Above"), std::string::npos) << text;
    EXPECT_NE(text.find("06-23"), std::string::npos) << text;
    EXPECT_EQ(text.find("12345"), std::string::npos) << text;
    EXPECT_EQ(text.find('5'), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(BothModes, EstimatedWidths,
                         ::testing::Values(RedactionMode::Precise, RedactionMode::Secure),
                         [](const auto& mode) {
                             return mode.param == RedactionMode::Precise ? "Precise" : "Secure";
                         });

}  // namespace
}  // namespace qv
