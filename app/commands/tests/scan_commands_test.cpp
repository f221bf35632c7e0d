/*
 * Checks text recognition and page straightening from picture to reply, using Hebrew text drawn on
 * the spot. `hebrew_scan` draws the picture, `scan_pdf` wraps it in a one-page PDF, and the result
 * is registered as a source under an id that the commands then name. Word placement is also tested
 * alone with fixed numbers, so that an error in the geometry can be told from one in recognition.
 * The last test follows a redacted scan through the export and reads the written file back. The
 * tests rely on pango-view, the DejaVu Sans font and Hebrew recognition being available.
 */
#include <gtest/gtest.h>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <fstream>
#include <nlohmann/json.hpp>

#include "commands/scan_commands.hpp"
#include "commands/tests/test_support.hpp"
#include "deskew/deskew.hpp"
#include "imgcodec/decode.hpp"
#include "imgcodec/encode.hpp"
#include "imgcodec/transform.hpp"
#include "pdf/document.hpp"
#include "source/image_pdf.hpp"
#include "source/registry.hpp"
#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

using namespace testing_support;
using nlohmann::json;

// Gives errors the same shape as results: "error: " is seven characters, so substr(7) leaves the
// bare text under the key `error`. Other text has to be JSON, or the parse throws and the test
// fails there.
json call(AppState& state, const std::string& name, const std::string& arguments) {
    const std::string shown = show(answer(state, json_call(name, arguments)));
    if (shown.starts_with("error: ")) return json{{"error", shown.substr(7)}};
    return json::parse(shown);
}

// Two short Hebrew lines drawn by Pango at 150 dpi, as RGB.
Image hebrew_scan() {
    const auto png = test::scratch("scan.png"), text = test::scratch("scan.txt");
    // The temporary stream closes at the end of this statement, so the text is complete on disk
    // before pango-view is started.
    std::ofstream(text) << "שלום עולם ומלואו\nחוזה שכירות לדירה";
    EXPECT_EQ(test::run_command("pango-view -q --rtl --dpi=150 --margin=80 --font='DejaVu Sans 18' -o " +
                                test::quoted(png) + " " + test::quoted(text))
                  .status,
              0);
    Result<Image> image = decode_image(test::read_bytes(png));
    EXPECT_TRUE(image);
    // Whatever pixel format the PNG decodes to, the callers get Rgb.
    return convert_image(*image, PixelFormat::Rgb);
}

// A one-page PDF of the picture at 150 dpi, the page shown turned by `rotate`.
Bytes scan_pdf(const Image& image, int rotate = 0) {
    Result<Bytes> png = encode_png(image);
    EXPECT_TRUE(png);
    ImagePdfOptions options;
    options.mode = "imageSize";
    // The rotation test hands in pictures that are deliberately turned; they must be stored as
    // they are, with only the page's /Rotate to bring them upright.
    options.auto_orient = false;
    Result<Bytes> pdf = images_to_pdf(std::span(&*png, 1), options);
    EXPECT_TRUE(pdf);
    if (rotate == 0) return *pdf;
    auto doc = open_document(*pdf, "scan");
    QPDFObjectHandle page = QPDFPageDocumentHelper(**doc).getAllPages().at(0).getObjectHandle();
    // Only the page's dictionary changes; the picture in it stays as stored, and a viewer turns
    // the page by this many degrees clockwise when showing it.
    page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotate));
    QPDFWriter writer(**doc);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    // The two pointers select the range constructor, which copies the bytes out while `buffer`
    // still owns them.
    return {buffer->getBuffer(), buffer->getBuffer() + buffer->getSize()};
}

// Keeps the order of the reply, so comparing the result checks reading order as well as spelling.
// An error reply has no `text` inside it, and at() then throws rather than yielding an empty list.
std::vector<std::string> texts(const json& words) {
    std::vector<std::string> out;
    for (const json& word : words) out.push_back(word.at("text"));
    return out;
}

// A placed box is given as it lies before its rotation, which turns it about its centre; that is
// how x can be negative. For 90 degrees: pixels (200, 100, 400, 40) halve to (100, 50, 200, 20),
// with centre (200, 60) on a shown page 800 wide. On the unturned page that centre is (60, 800 -
// 200) = (60, 600), and taking off half of 200 x 20 gives (-40, 590).
TEST(ScanCommands, WordsArePlacedOnTheUnturnedPageUnderEveryRotation) {
    // A page of 600 x 800 points drawn at 2 pixels a point; the word at (100, 50) as shown, 200 x 20.
    struct Case {
        std::int32_t rotate;
        float x, y;
        float rotation;
    };
    for (const Case& c :
         {Case{0, 100, 50, 0}, Case{90, -40, 590, 270}, Case{180, 300, 730, 180}, Case{270, 440, 190, 90}}) {
        // The picture is of the page as shown, so a quarter turn swaps its sides to 1600 x 1200,
        // while the page size passed in stays the unturned 600 x 800.
        const bool turned = c.rotate == 90 || c.rotate == 270;
        const std::vector<OcrWord> placed = place_recognized_words(
            {{"word", 200, 100, 400, 40}}, turned ? 1600 : 1200, turned ? 1200 : 1600, 600, 800, c.rotate);
        ASSERT_EQ(placed.size(), 1U);
        EXPECT_EQ(placed[0].text, "word");
        EXPECT_FLOAT_EQ(placed[0].x, c.x) << c.rotate;
        EXPECT_FLOAT_EQ(placed[0].y, c.y) << c.rotate;
        EXPECT_FLOAT_EQ(placed[0].w, 200) << c.rotate;
        EXPECT_FLOAT_EQ(placed[0].h, 20) << c.rotate;
        EXPECT_EQ(placed[0].rotation, c.rotation) << c.rotate;
    }
    // A word the recogniser found turned, in a scan fed sideways, keeps its turn on top of the page's.
    for (const auto& [rotate, rotation] :
         {std::pair{0, 90.0F}, std::pair{90, 0.0F}, std::pair{270, 180.0F}}) {
        // The two turns add up modulo 360: the word's own 90 plus 360 less the page's. For a page
        // at 270 that is 90 + 90 = 180, and for one at 90 it is 90 + 270 = 360, so 0.
        const bool turned = rotate == 90 || rotate == 270;
        const std::vector<OcrWord> placed = place_recognized_words(
            {{"word", 200, 100, 400, 40, 90}}, turned ? 1600 : 1200, turned ? 1200 : 1600, 600, 800, rotate);
        ASSERT_EQ(placed.size(), 1U);
        EXPECT_EQ(placed[0].rotation, rotation) << rotate;
        EXPECT_FLOAT_EQ(placed[0].w, 200) << rotate;
    }
}

TEST(ScanCommands, AHebrewScanIsReadInOrderAtEveryPageRotation) {
    AppState state("", {});
    const Image upright = hebrew_scan();
    // Logical order, the first line's words before the second's; in a right-to-left line the first
    // word is the rightmost.
    const std::vector<std::string> expected = {"שלום", "עולם", "ומלואו", "חוזה", "שכירות", "לדירה"};
    test::add_source(state.shared()->sources, scan_pdf(upright), "upright");
    const json plain = call(state, "ocr_page", R"({"sourceId":"upright","pageIndex":0,"lang":"he-IL"})");
    // An ASSERT, because these words and their boxes are the reference the turned pages are
    // measured against.
    ASSERT_EQ(texts(plain), expected) << plain.dump();

    // The same picture stored turned and shown upright by the page's /Rotate: the same words, and
    // each word's centre lies where the turn of the page puts the upright one's.
    const SourceInfo::Page shown =
        source_registry_get(state.shared()->sources, "upright").value()->info.pages.at(0);
    // The turned pages are shown at this same size, so these two numbers serve for mapping all
    // three of them back.
    const float width = shown.width, height = shown.height;
    struct Case {
        int rotate, orientation;
    };
    // Each orientation turns the picture the opposite way to the page. EXIF value 8 is undone by a
    // quarter turn anticlockwise, which /Rotate 90 then reverses; 6 is a quarter turn clockwise,
    // reversed by 270; 3 is a half turn, reversed by 180.
    for (const Case c : {Case{90, 8}, Case{180, 3}, Case{270, 6}}) {
        const std::string id = "turned" + std::to_string(c.rotate);
        test::add_source(state.shared()->sources,
                         scan_pdf(apply_exif_orientation(upright, c.orientation), c.rotate), id);
        const json words =
            call(state, "ocr_page", R"({"sourceId":")" + id + R"(","pageIndex":0,"lang":"he-IL"})");
        ASSERT_EQ(texts(words), expected) << c.rotate << words.dump();
        // Pairing by index is sound because the texts have just been found equal and in the same
        // order.
        for (std::size_t i = 0; i < words.size(); ++i) {
            const json& w = words[i];
            const json& p = plain[i];
            // Centres are compared, not corners: a word's box is stated before its rotation, and
            // turning about the centre leaves only that point in place.
            const float cx = float(p["x"]) + float(p["w"]) / 2, cy = float(p["y"]) + float(p["h"]) / 2;
            const float tx = float(w["x"]) + float(w["w"]) / 2, ty = float(w["y"]) + float(w["h"]) / 2;
            // The unturned page of a page turned by 90 or 270 is `height` wide.
            float ex = cx, ey = cy;
            // The comma joins both assignments into the one statement governed by the `if`.
            if (c.rotate == 90) ex = cy, ey = width - cx;
            if (c.rotate == 180) ex = width - cx, ey = height - cy;
            if (c.rotate == 270) ex = height - cy, ey = cx;
            // Each page is rendered and recognised separately, so the boxes may differ slightly; 3
            // points are allowed.
            EXPECT_NEAR(tx, ex, 3) << c.rotate << " " << i;
            EXPECT_NEAR(ty, ey, 3) << c.rotate << " " << i;
            EXPECT_EQ(w["rotation"], (360 - c.rotate) % 360);
        }
    }
}

TEST(ScanCommands, RecognitionErrors) {
    AppState state("", {});
    // A blank white page of 50 x 40 pixels, three bytes each. Finding no words is a result, an
    // empty array, and not an error. The source gets the id "src" that the calls below use.
    test::add_source(state.shared()->sources,
                     scan_pdf(Image{50, 40, PixelFormat::Rgb, Bytes(50 * 40 * 3, 255)}));
    EXPECT_EQ(call(state, "ocr_page", R"({"sourceId":"src","pageIndex":0,"lang":"he-IL"})"), json::array());
    // Page indexes count from 0, so index 1 is already past the end of a one-page source.
    EXPECT_EQ(call(state, "ocr_page", R"({"sourceId":"src","pageIndex":1,"lang":"he-IL"})")["error"],
              "page out of range");
    EXPECT_EQ(call(state, "ocr_page", R"({"sourceId":"no","pageIndex":0,"lang":"he-IL"})")["error"],
              "unknown source: no");
    EXPECT_EQ(call(state, "ocr_page", R"({"sourceId":"src","pageIndex":0,"lang":"xx"})")["error"],
              "OCR language not installed: xx");
    // Without `lang` the command must refuse rather than pick a language; only the presence of an
    // error is checked, not its wording.
    EXPECT_TRUE(call(state, "ocr_page", R"({"sourceId":"src","pageIndex":0})").contains("error"));
    const json languages = call(state, "ocr_languages", "{}");
    ASSERT_EQ(languages.size(), 2U);
    EXPECT_EQ(languages[0], (json{{"tag", "he-IL"}, {"name", "עברית"}}));
    EXPECT_EQ(call(state, "install_ocr_language", R"({"tag":""})")["error"], "unknown OCR language: ");
}

// Straightening leaves the source it was given in place and answers with the angle and a new
// source. That one is registered under an id of its own, so it can be read by `ocr_page` at once.
TEST(ScanCommands, ATiltedScanIsStraightenedIntoANewSourceThatReadsWell) {
    AppState state("", {});
    const Image tilted = rotate_image(hebrew_scan(), -3.4F);  // lines rising by 3.4°
    const Bytes pdf = scan_pdf(tilted);
    test::add_source(state.shared()->sources, pdf, "scan");
    const json reply = call(state, "straighten_page", R"({"sourceId":"scan","pageIndex":0})");
    ASSERT_TRUE(reply.contains("angle")) << reply.dump();
    // The angle reported is the correction, so its sign is opposite to the -3.4 the picture was
    // turned by. It is an estimate from the picture, hence the 0.15 degrees of tolerance.
    EXPECT_NEAR(float(reply["angle"]), 3.4F, 0.15F);
    const json& source = reply["source"];
    EXPECT_EQ(source["pages"].size(), 1U);
    EXPECT_EQ(source["name"], "scan.pdf (1)");
    const std::string id = source["id"];
    EXPECT_NE(id, "scan");
    EXPECT_TRUE(source_registry_get(state.shared()->sources, id));
    const json words =
        call(state, "ocr_page", R"({"sourceId":")" + id + R"(","pageIndex":0,"lang":"he-IL"})");
    EXPECT_EQ(texts(words), (std::vector<std::string>{"שלום", "עולם", "ומלואו", "חוזה", "שכירות", "לדירה"}));

    // Level already, past the last page, unknown.
    EXPECT_TRUE(call(state, "straighten_page", R"({"sourceId":")" + id + R"(","pageIndex":0})").is_null());
    // `straighten_page` words a page index past the end differently from `ocr_page`, which answers
    // "page out of range".
    EXPECT_EQ(call(state, "straighten_page", R"({"sourceId":"scan","pageIndex":1})")["error"],
              "invalid input: page could not be rendered");
    EXPECT_EQ(call(state, "straighten_page", R"({"sourceId":"no","pageIndex":0})")["error"],
              "unknown source: no");
}

// A page that a secure redaction turns into a picture is read again, so that the export stays
// searchable where nothing was hidden.
TEST(ScanCommands, ASecurelyRedactedScanIsSearchableInTheExport) {
    AppState state("", {});
    test::add_source(state.shared()->sources, scan_pdf(hebrew_scan()), "scan");
    // The area is derived from the page's own size: it spans the full width and runs from 0.6 of
    // the height down to 0.6 + 0.4 = 1.0, the bottom edge.
    const SourceInfo::Page page =
        source_registry_get(state.shared()->sources, "scan").value()->info.pages.at(0);
    // The lower part, the second line, is hidden.
    const std::string area = R"({"id":"r","type":"redaction","x":0,"y":)" +
                             std::to_string(page.height * 0.6F) + R"(,"w":)" + std::to_string(page.width) +
                             R"(,"h":)" + std::to_string(page.height * 0.4F) + "}";
    const auto target = test::scratch("searchable.pdf");
    std::vector<std::string> progress;
    // The sink has to be in place before the export starts, or its first progress payloads would
    // be missed.
    state.shared()->events.set_sink(
        [&](std::string_view, const std::string& payload) { progress.push_back(payload); });
    const json reply =
        call(state, "export_document",
             R"({"doc":{"id":"d","name":"d","pages":[{"id":"p","source":{"kind":"pdf","sourceId":"scan",)"
             R"("pageIndex":0},"objects":[)" +
                 area +
                 R"(]}]},"options":{"redactionMode":"secure"},)"
                 R"("path":")" +
                 target.string() + R"("})");
    ASSERT_TRUE(reply.contains("report")) << reply.dump();
    // The secure mode turned page 0 into a picture. The empty list checked next says that no
    // flattened page was left without a text layer.
    EXPECT_EQ(reply["report"]["flattenedPages"], json::array({0}));
    EXPECT_EQ(reply["report"]["flattenedWithoutText"], json::array());
    // The picture is read beside the composition, so its reading is told before or after the page is.
    const std::vector<std::string> early = {R"({"done":0,"total":1,"reading":1})", R"({"done":1,"total":1})"};
    // `done` counts composed pages, so the payload with `reading` carries 0 when it comes first
    // and 1 when it comes second. No other sequence is accepted.
    const std::vector<std::string> late = {R"({"done":1,"total":1})", R"({"done":1,"total":1,"reading":1})"};
    EXPECT_TRUE(progress == early || progress == late) << ::testing::PrintToString(progress);
    // The letters of a Hebrew word in the text layer come out of pdftotext in either order, as for
    // any Hebrew text the export writes; the words must be there, and the hidden ones must not.
    const std::string text = test::page_text(target, 0);
    // Accepts the word in logical order or with its letters reversed, and so, where it is used to
    // deny a word, excludes both forms.
    const auto has = [&text](const std::string& word, const std::string& reversed) {
        return text.find(word) != std::string::npos || text.find(reversed) != std::string::npos;
    };
    EXPECT_TRUE(has("שלום", "םולש")) << text;
    EXPECT_TRUE(has("עולם", "םלוע")) << text;
    EXPECT_TRUE(has("ומלואו", "ואולמו")) << text;
    // Both words belong to the second line, under the redaction; finding either would mean the
    // hidden text survived in the text layer.
    EXPECT_FALSE(has("לדירה", "הרידל")) << text;
    EXPECT_FALSE(has("חוזה", "הזוח")) << text;
}

}  // namespace
}  // namespace qv
