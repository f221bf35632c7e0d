// Secure redaction: the page becomes one picture with the areas black, read back with Poppler.
#include <gtest/gtest.h>

#include <qpdf/QPDFWriter.hh>

#include <string>

#include "pdf/document.hpp"
#include "redact/secure.hpp"
#include "redact/verify.hpp"
#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/programs.hpp"
#include "writer/new_object.hpp"

namespace qv {
namespace {

// Helvetica words on a page of the output, the page tree and catalog around it.
struct SecureTest : test::OutputTest {
    // The output lives in an optional so that `renew` can destroy it and build another within one
    // test.
    std::optional<OutputDocument> held{output()};
    // Declared after `held` because members are initialised in that order and this pointer looks
    // into it.
    OutputDocument* out = &*held;

    // Gives a test a fresh output, and with it an empty export report. Object ids, handles and the
    // `ocr_recognizer` pointer set on the old output do not carry over, so add the page and set
    // the recogniser again afterwards.
    void renew() {
        held.reset();
        held.emplace(output());
        out = &*held;
    }

    // The page, its content drawing `content` with font F1, its media box when given, and annotations.
    ObjectId add_page(const std::string& content, const std::string& media_box = "[0 0 300 200]",
                      const std::string& annots = "[<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>]") {
        QPDF& doc = *out->document;
        // The media box and, below, the resources sit on the page tree node, so the page has them
        // by inheritance alone. An empty `media_box` leaves the page with none at all.
        QPDFObjectHandle pages = doc.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Pages /Count 1" + (media_box.empty() ? "" : " /MediaBox " + media_box) + " >>"));
        QPDFObjectHandle page = doc.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /Group << /S /Transparency >> /Annots " + annots + " >>"));
        page.replaceKey("/Parent", pages);
        page.replaceKey("/Contents", new_plain_stream(doc, to_bytes(content)));
        pages.replaceKey(
            "/Resources",
            QPDFObjectHandle::parse("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                    "/Encoding /WinAnsiEncoding >> >> >>"));
        pages.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{page}));
        QPDFObjectHandle catalog = doc.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Catalog >>"));
        catalog.replaceKey("/Pages", pages);
        doc.getTrailer().replaceKey("/Root", catalog);
        return page.getObjGen();
    }

    // Writes the document as it now stands to memory and copies the bytes to a scratch file.
    // QPDFWriter by default drops objects that the trailer does not reach, so a search of the file
    // covers what is still referenced.
    std::filesystem::path saved(const std::string& name) {
        out->document->getTrailer().replaceKey("/Size", QPDFObjectHandle::newInteger(0));
        QPDFWriter writer(*out->document);
        writer.setOutputMemory();
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return test::scratch_file(name, Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize()));
    }
};

// The second Td is relative to the start of the first line, so SECRETWORD has its baseline at 150
// - 100 = 50, inside the area, while Public stays at 150, well above it.
constexpr const char* kTwoWords = "BT /F1 30 Tf 20 150 Td (Public) Tj 0 -100 Td (SECRETWORD) Tj ET";
// The second word's line: y 50 to 72 or so.
constexpr RedactionArea kOverSecret{10, 40, 290, 90};

TEST_F(SecureTest, PageBecomesOnePictureWithTheAreaBlackAndNoText) {
    const ObjectId page = add_page(kTwoWords);
    // The 0 is the page's index as the report names it; the page itself is found by its object id.
    // The false says that the page has no text layer of its own to serve in place of recognition.
    const auto result = secure_redact_page(*out, page, 0, std::vector{kOverSecret}, false);
    ASSERT_TRUE(result) << result.error();
    ASSERT_TRUE(result->redaction.raster);
    EXPECT_EQ(result->redaction.raster->width, 833u) << "300 points at 200 dots per inch";
    EXPECT_EQ(result->redaction.media_box, (RectCorners{0, 0, 300, 200}));

    QPDFObjectHandle dict = out->document->getObject(page);
    // The page now has its own resources in place of the inherited ones, and the font is no longer
    // among them.
    EXPECT_EQ(dict.getKey("/Resources").getKey("/XObject").getKeys(), std::set<std::string>{"/QvRaster"});
    EXPECT_EQ(dict.getKey("/Resources").getKeys(), std::set<std::string>{"/XObject"});
    EXPECT_FALSE(dict.hasKey("/Group"));
    EXPECT_EQ(dict.getKey("/Annots").getArrayNItems(), 1) << "annotations stay on the page";
    const auto data = dict.getKey("/Contents").getArrayItem(0).getStreamData();
    // An image fills the unit square, so the matrix stretches it to the 300 × 200 points of the
    // media box.
    EXPECT_EQ(std::string(data->getBuffer(), data->getBuffer() + data->getSize()),
              "q 300 0 0 200 0 0 cm /QvRaster Do Q");

    const auto file = saved("secure.pdf");
    EXPECT_TRUE(test::qpdf_accepts(file));
    EXPECT_EQ(test::page_text(file, 0).find_first_not_of(" \n\f"), std::string::npos) << "no text is left";
    EXPECT_EQ(test::uncompressed_text(test::read_bytes(file)).find("SECRETWORD"), std::string::npos);
    // At 72 dots per inch one pixel is one point, so pixel columns can be compared with page
    // coordinates directly.
    const test::Picture drawn = test::picture(file, 0, 72);
    int light_in_area = 0, dark_above = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            // Picture rows run down from the top and PDF's y runs up, so the row is flipped; the
            // half takes the pixel's centre. Row 0 is y 199.5.
            const float py = 200 - (static_cast<float>(y) + 0.5f);
            // The bounds stay a point inside the area, which spans 10 to 290 and 40 to 90, so that
            // blending at its edges is not counted as light.
            if (x >= 11 && x < 289 && py > 41 && py < 89) light_in_area += drawn.at(x, y) > 40;
            if (py > 140) dark_above += drawn.at(x, y) < 100;
        }
    EXPECT_EQ(light_in_area, 0);
    EXPECT_GT(dark_above, 100) << "the word outside the area is still drawn";

    // No recogniser is set on this output, so the page is listed both as flattened and as without
    // text, and one issue tells the user.
    EXPECT_EQ(out->export_report.flattenedPages, std::vector<std::uint64_t>{0});
    EXPECT_EQ(out->export_report.flattenedWithoutText, std::vector<std::uint64_t>{0});
    ASSERT_EQ(out->export_report.issues.size(), 1u);
    EXPECT_EQ(out->export_report.issues[0].code, "notSearchable");
}

TEST_F(SecureTest, VerificationFindsNothingOnThePictureButAnAnnotationLeftOverTheArea) {
    const ObjectId page =
        add_page(kTwoWords, "[0 0 300 200]",
                 "[<< /Subtype /Square /Rect [0 0 10 10] >> << /Subtype /Text /Rect [100 60 120 80] >>]");
    ASSERT_TRUE(redact_page_secure(*out, page, std::vector{kOverSecret}));
    // The first annotation ends at y 10, below the area, and passes. The second lies wholly inside
    // it and is found, since redaction leaves annotations in place. The blackened picture itself
    // gives no finding.
    const auto findings = verify_redactions(test::read_bytes(saved("verified.pdf")),
                                            std::vector{RedactedPage{0, {kOverSecret}, {}}});
    ASSERT_TRUE(findings) << findings.error();
    ASSERT_EQ(findings->size(), 1u);
    EXPECT_EQ((*findings)[0].kind, "annotation");
}

TEST_F(SecureTest, MediaBoxIsReadNormalisedOrLetterAndWrittenInShortDecimals) {
    // The matrix carries the box's width, height and lower left corner: [-10 5.5 90 105.5] gives
    // 90 + 10 = 100 and 105.5 - 5.5 = 100, moved by -10 and 5.5. Reversed corners are put in order
    // first, and no box at all gives 612 × 792.
    const struct {
        const char* box;
        RectCorners read;
        const char* content;
    } cases[] = {
        {"", {0, 0, 612, 792}, "q 612 0 0 792 0 0 cm /QvRaster Do Q"},
        {"[612 792 0 0]", {0, 0, 612, 792}, "q 612 0 0 792 0 0 cm /QvRaster Do Q"},
        {"[0 0 595.276 841.89]", {0, 0, 595.276f, 841.89f}, "q 595.276 0 0 841.89 0 0 cm /QvRaster Do Q"},
        {"[-10 5.5 90 105.5]", {-10, 5.5f, 90, 105.5f}, "q 100 0 0 100 -10 5.5 cm /QvRaster Do Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        renew();
        const ObjectId page = add_page("0 0 1 rg 0 0 50 50 re f", c.box);
        const auto result = redact_page_secure(*out, page, std::vector<RedactionArea>{{0, 0, 1, 1}});
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->media_box, c.read);
        const auto data = out->document->getObject(page).getKey("/Contents").getArrayItem(0).getStreamData();
        // A float such as 595.276 is not exact in binary, so this also holds the number to its
        // short form without a tail of stray digits.
        EXPECT_EQ(std::string(data->getBuffer(), data->getBuffer() + data->getSize()), c.content);
    }
}

TEST_F(SecureTest, TurnedAndCroppedPagesAreDrawnAsTheirWholeMediaBoxUpright) {
    const ObjectId page = add_page(kTwoWords);
    QPDFObjectHandle dict = out->document->getObject(page);
    dict.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
    dict.replaceKey("/CropBox", QPDFObjectHandle::parse("[50 50 150 150]"));
    const auto result = redact_page_secure(*out, page, std::vector{kOverSecret});
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->raster);
    // The 300 × 200 media box gives 833 × 556 pixels. Applying the turn would swap the two, and
    // drawing the crop box alone would give about 278 × 278. Areas are in unturned page
    // coordinates, so the picture has to be too.
    EXPECT_EQ(result->raster->width, 833u);
    EXPECT_EQ(result->raster->height, 556u);
    EXPECT_EQ(dict.getKey("/Rotate").getIntValue(), 90) << "the page keeps how it is shown";
    EXPECT_TRUE(dict.hasKey("/CropBox"));
}

// A renderer that records what it was given and draws a white page of 100 × 50 pixels.
struct Recorder {
    Bytes seen;
    bool fails = false;
    // The returned function holds a pointer to this recorder, which must outlive it. The bytes are
    // copied before the failure check, so they are recorded even when drawing fails.
    PageRenderer renderer() {
        return [this](ByteView pdf, std::size_t, float) -> std::optional<PageRaster> {
            seen.assign(pdf.begin(), pdf.end());
            if (fails) return std::nullopt;
            // The size is fixed whatever page or resolution is asked for; four bytes of 255 per
            // pixel make opaque white.
            return PageRaster{100, 50, Bytes(100 * 50 * 4, 255)};
        };
    }
};

TEST_F(SecureTest, AreasPaintEveryPixelTheyTouchAndNothingBesideThePage) {
    const ObjectId page = add_page("", "[0 0 200 100]");
    Recorder recorder;
    // Half a pixel is 1 point: the first area's edges fall inside pixels 5 and 14.
    const std::vector<RedactionArea> areas = {{11, 79, 27.5f, 91}, {190, -50, 400, 10}, {-100, 0, -1, 100}};
    // The 200 × 100 point page on 100 × 50 pixels makes a pixel 2 points wide. The first area
    // spans 11 / 2 = 5.5 to 27.5 / 2 = 13.75 across, and (100 - 91) / 2 = 4.5 to (100 - 79) / 2 =
    // 10.5 down.
    const auto result = redact_page_secure(*out, page, areas, recorder.renderer());
    ASSERT_TRUE(result);
    const PageRaster& raster = *result->raster;
    // Reads the red byte alone, which is enough where pixels are either white or painted black.
    const auto black = [&](std::uint32_t x, std::uint32_t y) { return raster.rgba[(y * 100 + x) * 4] == 0; };
    int painted = 0;
    for (std::uint32_t y = 0; y < 50; ++y)
        for (std::uint32_t x = 0; x < 100; ++x) painted += black(x, y);
    // The first area covers columns 5 to 13 and rows 4 to 10. The second is cut at the page's
    // edges to columns 95 to 99 and rows 45 to 49. The third ends half a pixel left of the page
    // and adds nothing, although rounding towards zero would bring it into column 0.
    EXPECT_EQ(painted, 9 * 7 + 5 * 5);
    EXPECT_TRUE(black(5, 4) && black(13, 10) && !black(4, 4) && !black(14, 4) && !black(5, 3) &&
                !black(5, 11));
    EXPECT_TRUE(black(99, 49) && black(95, 45) && !black(94, 45));
}

TEST_F(SecureTest, OnlyWhatThePageReachesIsWrittenForDrawing) {
    const ObjectId page = add_page(kTwoWords);
    QPDFObjectHandle other = out->document->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page >>"));
    other.replaceKey("/Contents", new_plain_stream(*out->document, to_bytes("% OTHERPAGEMARK\n0 0 m")));
    // The second page hangs on the same parent, so a copy that followed /Parent and then /Kids
    // would bring it along.
    QPDFObjectHandle pages = out->document->getObject(page).getKey("/Parent");
    pages.getKey("/Kids").appendItem(other);
    pages.replaceKey("/Count", QPDFObjectHandle::newInteger(2));
    Recorder recorder;
    ASSERT_TRUE(redact_page_secure(*out, page, std::vector{kOverSecret}, recorder.renderer()));
    const std::string seen = test::uncompressed_text(recorder.seen);
    // The renderer needs the unredacted content; the black is painted on the picture it returns.
    EXPECT_NE(seen.find("SECRETWORD"), std::string::npos);
    EXPECT_EQ(seen.find("OTHERPAGEMARK"), std::string::npos);
    EXPECT_EQ(seen.find("/Square"), std::string::npos) << "annotations are not drawn into the picture";
    const auto copy = open_document(recorder.seen, "drawn");
    ASSERT_TRUE(copy);
    EXPECT_EQ((*copy)->getAllPages().size(), 1u);
    QPDFObjectHandle drawn_page = (*copy)->getAllPages().at(0);
    // `getKey` does not look at parents, so the font must have been put on the copied page itself.
    EXPECT_TRUE(drawn_page.getKey("/Resources").getKey("/Font").hasKey("/F1"))
        << "inherited resources come along";
}

TEST_F(SecureTest, PageThatCannotBeDrawnIsEmptiedAndReported) {
    const ObjectId page = add_page(kTwoWords);
    Recorder recorder;
    recorder.fails = true;
    // A failed drawing is still a successful result, without a raster: the page loses its content
    // rather than keeping what lay under the area. The index 3 shows up in the report although the
    // document has one page.
    const auto result =
        secure_redact_page(*out, page, 3, std::vector{kOverSecret}, false, recorder.renderer());
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->redaction.raster);
    QPDFObjectHandle dict = out->document->getObject(page);
    EXPECT_EQ(dict.getKey("/Resources").getKeys().size(), 0u);
    ASSERT_EQ(dict.getKey("/Contents").getArrayNItems(), 1);
    // The old content is replaced by one empty stream, so the page stays valid but shows nothing
    // of its own.
    EXPECT_EQ(dict.getKey("/Contents").getArrayItem(0).getStreamData()->getSize(), 0u);
    EXPECT_EQ(out->export_report.flattenedPages, std::vector<std::uint64_t>{3});
    // One issue says that the content went; the page is not told of as a picture without text.
    ASSERT_EQ(out->export_report.issues.size(), 1u);
    EXPECT_EQ(out->export_report.issues[0].code, "contentRemoved");
    EXPECT_EQ(out->export_report.issues[0].page, std::optional<std::uint64_t>{3});
    EXPECT_TRUE(out->export_report.flattenedWithoutText.empty());
    const auto file = saved("blank.pdf");
    EXPECT_EQ(test::uncompressed_text(test::read_bytes(file)).find("SECRETWORD"), std::string::npos);

    EXPECT_FALSE(redact_page_secure(*out, ObjectId(9999, 0), std::vector{kOverSecret})) << "no such page";
}

TEST_F(SecureTest, RecognitionReadsThePaintedPictureOrTheLossIsReported) {
    const ObjectId page = add_page(kTwoWords);
    int calls = 0;
    bool saw_black_area = false;
    OcrRecognizer reads = [&](const RecognitionImage& image) -> Result<std::vector<RecognizedWord>> {
        ++calls;
        // The middle of the area, in the picture's pixels.
        const std::size_t x = image.width / 2, y = image.height * 135 / 200;
        // The area's middle is y 65, which is 200 - 65 = 135 points from the top; on a picture 556
        // pixels high that is row 375.
        saw_black_area = image.rgba[(y * image.width + x) * 4] == 0;
        return std::vector<RecognizedWord>{{"Public", 50, 50, 200, 60}};
    };
    // The output keeps a plain pointer, so the recogniser must live until the redaction call is
    // done.
    out->ocr_recognizer = &reads;
    auto result = secure_redact_page(*out, page, 0, std::vector{kOverSecret}, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(saw_black_area) << "the recogniser never sees what lay under the area";
    ASSERT_EQ(result->words.size(), 1u);
    // One recognised word is enough for the page to count as having text, so neither the list nor
    // an issue mentions it.
    EXPECT_TRUE(out->export_report.flattenedWithoutText.empty());
    EXPECT_TRUE(out->export_report.issues.empty());

    renew();
    OcrRecognizer fails = [&](const RecognitionImage&) -> Result<std::vector<RecognizedWord>> {
        return fail(EngineError::invalid_input("no language data"));
    };
    out->ocr_recognizer = &fails;
    // A recogniser that fails does not fail the redaction; the page is reported as without text,
    // and the issue's detail carries the recogniser's own message.
    result = secure_redact_page(*out, add_page(kTwoWords), 1, std::vector{kOverSecret}, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(out->export_report.flattenedWithoutText, std::vector<std::uint64_t>{1});
    ASSERT_EQ(out->export_report.issues.size(), 1u);
    EXPECT_NE(out->export_report.issues[0].detail.find("no language data"), std::string::npos);

    renew();
    out->ocr_recognizer = &reads;
    calls = 0;
    // With true the recogniser is passed over even though one is set, and its absence raises no
    // issue. The page still counts as flattened.
    result = secure_redact_page(*out, add_page(kTwoWords), 0, std::vector{kOverSecret}, true);
    ASSERT_TRUE(result);
    EXPECT_EQ(calls, 0) << "the page's own text layer serves";
    EXPECT_TRUE(out->export_report.issues.empty());
    EXPECT_EQ(out->export_report.flattenedPages, std::vector<std::uint64_t>{0});
}

}  // namespace
}  // namespace qv
