/*
 * Exports small documents through the whole export path, then judges the written PDF by what other
 * programs make of it: drawn pixels, extracted words and the list of fonts. A test fills the
 * decorations of a DocumentModel, exports it to a file and reads that file back, so layout, font
 * embedding and page geometry are checked together. Sources and assets must be in the fixture's
 * registry and asset store before the export that names them. Page ranges in the decorations count
 * from one, while the page indices given to the reading helpers count from zero.
 */
#include <gtest/gtest.h>

#include "export/export_document.hpp"
#include "export/tests/support.hpp"
#include "imgcodec/encode.hpp"
#include "testing/programs.hpp"

#include <algorithm>
#include <sstream>

namespace qv {
namespace {

using namespace qv::testing;

// The writer labels below tell the two apart: sans is the TrueType face and david the CFF one, so
// using both covers both kinds of font embedding.
constexpr const char* sans = "liberationsans-regular.ttf#0";
constexpr const char* david = "davidclm-medium.otf#0";

// Black, so that drawn glyphs fall under the threshold of 128 in dark_in_rows; the last value is
// the margin from the page edge.
DecorationStyle style_of(const char* font, float size = 14) {
    return {font, size, "#000000", 20};
}

using DecorationsExport = ExportTest;

// Dark pixels in the band of rows [top, bottom) of the page, as fractions of its height.
int dark_in_rows(const Picture& p, float top, float bottom) {
    int dark = 0;
    // Both limits round down and the lower one is excluded: on a picture 150 rows high, the band
    // from 0 to 0.15 is rows 0 to 21.
    for (int y = static_cast<int>(top * p.height); y < static_cast<int>(bottom * p.height); ++y)
        for (int x = 0; x < p.width; ++x) dark += p.at(x, y) < 128;
    return dark;
}

TEST_F(DecorationsExport, HeadersNumbersAndWatermarksAreDrawnOnTheirPagesWithEachFontEmbeddedOnce) {
    const std::string src =
        add_source(registry, test::pdf_file(text_page_objects({"", "", "", ""}, 400, 300)));
    std::vector<PageModel> pages;
    // Page 0 keeps its geometry; the next three are turned, cropped and resized in turn, so each
    // case has a page of its own and a failure's trace number tells which one broke.
    for (std::uint64_t i = 0; i < 4; ++i) pages.push_back(source_page(src, i));
    pages[1].rotation = 90;
    pages[2].crop = CropSpec{{0, 0, 200, 150}, false};
    pages[3].resize = PageResize{612, 792};
    DocumentModel document = document_of(pages);
    document.name = "Appeal";
    document.decorations.header = HeaderFooter{"", "בית המשפט {name}", "", "", style_of(david)};
    // The texts are the left, centre and right slots, followed by the page range. "2-" is open at
    // its end, so index 0 gets no exhibit line and indices 1 to 3 read "Exhibit 2" to "Exhibit 4".
    document.decorations.footer = HeaderFooter{"", "", "Exhibit {page}", "2-", style_of(sans, 10)};
    PageNumbering numbers;
    numbers.format = "עמוד {n} מתוך {total}";
    numbers.position = NumberPosition::BottomLeft;
    numbers.text = style_of(sans, 10);
    document.decorations.page_numbers = numbers;
    Watermark mark;
    mark.text = "DRAFT";
    mark.font_id = sans;
    mark.opacity = 1;
    mark.color = "#000000";
    document.decorations.watermark = mark;

    const auto path = exported(document, "decorated.pdf");
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string text = page_text(path, i);
        EXPECT_NE(text.find("DRAFT"), std::string::npos) << text;
        EXPECT_TRUE(text.find("Appeal") != std::string::npos) << text;
        EXPECT_EQ(text.find("Exhibit " + std::to_string(i + 1)) != std::string::npos, i >= 1) << text;
        EXPECT_TRUE(text.find("4") != std::string::npos) << text;  // "of 4"
        // Upright whatever the page's turn: the header is at the top of the page as shown.
        const Picture shown = picture(path, i, 36, test::PageArea::CropBox);
        EXPECT_GT(dark_in_rows(shown, 0, 0.15F), 0);
        EXPECT_GT(dark_in_rows(shown, 0.85F, 1), 0);
    }
    // Each face is one font of the file, however many pages drew with it.
    const std::string fonts = run("pdffonts " + quoted(path));
    // Three of the decorations share sans and the header alone uses david, so four pages of
    // drawing must still come to two fonts.
    std::size_t cid = 0;
    for (std::size_t at = fonts.find("CID"); at != std::string::npos; at = fonts.find("CID", at + 1)) ++cid;
    EXPECT_EQ(cid, 2u) << fonts;  // "CID TrueType" and "CID Type 0C" lines, one a face
}

// A right-to-left line of Hebrew with a number, a Latin name and a second number, as each writer of
// text puts it into an export: every reader, whether it sorts glyphs by position (Poppler) or takes
// them as they come (MuPDF), finds its words in reading order.
TEST_F(DecorationsExport, HebrewOfEveryWriterIsReadInReadingOrder) {
    const std::string line = "בית המשפט 2024 של David Cohen נגד 15 אחרים";
    std::vector<std::string> line_words;
    // The line must not end in a space: reading the last word has to reach the end of the stream,
    // or one more, empty word would be added and no reader could match it.
    for (std::istringstream in(line); !in.eof();) in >> line_words.emplace_back();
    const auto page = [](std::vector<Obj> objects = {}) {
        PageModel p;
        p.id = "p";
        p.source = BlankPage{595, 842};
        p.objects = std::move(objects);
        return p;
    };
    const auto box = [&](const char* font, float rotation) {
        TextObject body;
        body.props.text = line;
        body.props.style.font_id = font;
        body.props.style.font_size = 16;
        Obj o;
        o.id = "t";
        o.box = {40, 300, 515, 40};
        o.rotation = rotation;
        o.body = body;
        return o;
    };
    // The recognised words where a scan shows them: from the right, the Latin name left to right.
    PageModel recognised = page();
    std::vector<OcrWord> words;
    // 555 is the right edge of the text boxes above, 40 + 515, and the words are laid leftwards
    // from there.
    float right = 555;
    for (const std::string word : {"בית", "המשפט", "2024", "של", "Cohen", "David", "נגד", "15", "אחרים"}) {
        // size() counts UTF-8 bytes, two to a Hebrew letter, so a Hebrew letter gets 11 points and
        // a digit or Latin letter 5.5. The first word has 6 bytes and is 33 wide; with the gap of
        // 6 the next one ends at 516.
        const float w = 11.0F * static_cast<float>(word.size()) / 2;
        words.push_back({word, right - w, 100, w, 16, 0});
        right -= w + 6;
    }
    // Puts the words back into reading order without moving their boxes: David comes before Cohen
    // again though it stands to the left. The words of the line are all different, so each has one
    // place to be sorted to.
    std::ranges::stable_sort(words, {}, [&](const OcrWord& w) {
        return std::ranges::find(line_words, w.text) - line_words.begin();
    });
    recognised.ocr = words;
    DocumentModel decorated = document_of({page()});
    decorated.decorations.header = HeaderFooter{"", line, "", "", style_of(david, 12)};
    Watermark mark;
    mark.text = "טיוטה 2 של Cohen";
    mark.font_id = sans;
    mark.angle = 0;
    decorated.decorations.watermark = mark;

    const std::vector<std::pair<std::string, DocumentModel>> writers = {
        {"text box in a TrueType face", document_of({page({box(sans, 0)})})},
        {"text box in a CFF face", document_of({page({box(david, 0)})})},
        {"text box turned a quarter", document_of({page({box(sans, 90)})})},
        {"text layer", document_of({recognised})},
        {"header and watermark", decorated},
    };
    for (const auto& [writer, document] : writers) {
        const auto path = exported(document, "hebrew-readers.pdf");
        for (const test::TextReader reader : {test::TextReader::Poppler, test::TextReader::MuPdf}) {
            SCOPED_TRACE(writer + (reader == test::TextReader::Poppler ? ", poppler" : ", mupdf"));
            const std::vector<std::string> read = test::extracted_words(path, reader);
            // The search wants the words as one unbroken run, so a word out of order, split or
            // joined to its neighbour fails even when all the letters were extracted.
            EXPECT_NE(std::ranges::search(read, line_words).begin(), read.end())
                << ::testing::PrintToString(read);
            if (&document == &decorated) {
                const std::vector<std::string> watermark{"טיוטה", "2", "של", "Cohen"};
                EXPECT_NE(std::ranges::search(read, watermark).begin(), read.end())
                    << ::testing::PrintToString(read);
            }
        }
    }
}

TEST_F(DecorationsExport, AWatermarkImageIsCentredAndTurned) {
    // Zeroed samples make the logo solid black, so one dark pixel is enough to show that it covers
    // a point.
    Image image{200, 100, PixelFormat::Rgb, Bytes(200 * 100 * 3, 0)};
    asset_store_insert(assets, "logo", *encode_png(image));
    PageModel page;
    page.id = "b";
    page.source = BlankPage{400, 400};
    DocumentModel document = document_of({page, page});
    Watermark mark;
    mark.font_id = sans;
    mark.image_asset_id = "logo";
    mark.image_scale = 0.75F;  // 300 wide, so 150 high
    mark.opacity = 1;
    mark.angle = 0;
    mark.pages = "1";
    document.decorations.watermark = mark;
    auto path = exported(document, "logo.pdf");
    // At 72 dpi a pixel is a point. The 300 × 150 logo centred on a 400 × 400 page covers x 50 to
    // 350 and y 125 to 275, and the probes lie 5 points to either side of those edges.
    Picture level = picture(path, 0, 72);
    EXPECT_LT(level.at(200, 200), 128);
    EXPECT_LT(level.at(55, 130), 128);
    EXPECT_GT(level.at(45, 200), 200);
    EXPECT_GT(level.at(200, 120), 200);
    EXPECT_GT(picture(path, 1, 72).at(200, 200), 200);  // not on the second page

    document.decorations.watermark->angle = 90;
    path = exported(document, "logo-turned.pdf");
    const Picture turned = picture(path, 0, 72);
    // A quarter turn swaps the extents to x 125 to 275 and y 50 to 350: the first probe is now
    // inside, the second outside.
    EXPECT_LT(turned.at(200, 55), 128);
    EXPECT_GT(turned.at(100, 200), 200);

    // An image id that the asset store does not hold fails the whole export, with the id in the
    // error, instead of dropping the watermark.
    document.decorations.watermark->image_asset_id = "missing";
    const auto missing = export_document_file(document, {}, scratch("none.pdf"), {registry, assets});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), EngineError::unknown_asset("missing"));
}

}  // namespace
}  // namespace qv
