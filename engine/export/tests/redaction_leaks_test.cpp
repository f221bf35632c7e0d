// One word hidden in each place of a file where it can outlive its redaction, exported in both modes,
// and looked for in every decoded byte of the written file and in what Poppler reads from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "export/tests/support.hpp"
#include "imgcodec/encode.hpp"
#include "pdf/streams.hpp"
#include "redact/tests/image_fixtures.hpp"

namespace qv {
namespace {

using namespace qv::testing;
using test::stream_body;

// Page 0 (612 × 792) shows each word in the top 300 points, which the area covers, and keeps
// "Visible" below it. Page 1 draws the shared form without an area; page 2 is left out.
std::vector<std::string> source_objects() {
    // Each of these words is drawn under the area and also stands in a second place that no
    // drawing of page 0 reaches, such as the info dictionary, the XMP metadata, a bookmark or the
    // page left out. Removing the drawing alone therefore leaves the other copy to be found.
    const std::string words = "Infoword Xmpword Bookword Noteword Fieldword Linkword Destword Leftword";
    // Area and content use opposite directions: the area's y 0 to 300, counted down, is 792 to 492
    // in these coordinates. The lines from 760 to 600 lie inside it and "Visible" at 300 outside.
    // The lines cover text split by kerning, text in the invisible rendering mode, a form nested
    // in a form, a form page 1 shares, replacement text inline and by name, and a Type 3 glyph.
    const std::string content0 =
        "BT /F1 12 Tf 20 760 Td [(Kern) -300 (elpha)] TJ ET\n"
        "BT /F1 12 Tf 3 Tr 20 740 Td (Ghostword) Tj ET\n"
        "q 1 0 0 1 20 700 cm /FmA Do Q\n"
        "q 1 0 0 1 20 680 cm /FmS Do Q\n"
        "BT /F1 12 Tf 20 660 Td /Span << /ActualText (Replaceword) >> BDC (zz) Tj EMC ET\n"
        "BT /F1 12 Tf 20 640 Td /Span /P0 BDC (yy) Tj EMC ET\n"
        "BT /F1 12 Tf 20 620 Td (" +
        words +
        ") Tj ET\n"
        "BT /T3 12 Tf 20 600 Td (a) Tj ET\n"
        "BT /F1 12 Tf 20 300 Td (Visible) Tj ET\n";
    const std::string text_form =
        "/Type /XObject /Subtype /Form /BBox [0 0 200 20] "
        "/Resources << /Font << /F1 9 0 R >> >>";
    // Each object is one string, however many lines it takes.
    const std::string catalog =
        "<< /Type /Catalog /Pages 2 0 R /Outlines 19 0 R /Metadata 22 0 R /AcroForm << /Fields [16 0 R] >> "
        "/Names << /Dests << /Names [(Destword) [3 0 R /XYZ 0 792 0]] >> >> >>";
    // The replacement text P0 stands in the resources, not in the content, so taking the marked
    // text out of the content stream does not by itself take Namedword out of the file.
    const std::string first_page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Annots [15 0 R 16 0 R 17 0 R "
        "18 0 R] /Resources << /Font << /F1 9 0 R /T3 13 0 R >> /XObject << /FmA 10 0 R /FmS 12 0 R >> "
        "/Properties << /P0 << /ActualText (Namedword) >> >> >> >>";
    const std::string second_page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R "
        "/Resources << /Font << /F1 9 0 R /T3 13 0 R >> /XObject << /FmS 12 0 R >> >> >>";
    const std::string third_page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 8 0 R "
        "/Resources << /Font << /F1 9 0 R >> >> >>";
    // Both glyphs belong to one font that pages 0 and 1 share: page 0 shows code 97 (a), page 1
    // code 98 (b). At size 12 the width 5000 comes to 5000 × 0.001 × 12 = 60 points, and the text
    // of size 800 inside the glyph to 9.6 points.
    const std::string type3_font =
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /a 14 0 R /b 23 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> "
        "/FirstChar 97 /LastChar 98 /Widths [5000 5000] /Resources << /Font << /F1 9 0 R >> >> >>";
    // The widget sits at y 50 to 70, far below the area, as do the note and the links. Their place
    // on the page gives no reason to remove them; only the words they carry connect them with what
    // was redacted.
    const std::string field =
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (field1) /Rect [60 50 160 70] /V (Fieldword value) "
        "/DA (/Helv 10 Tf 0 g) >>";
    const std::string uri_link =
        "<< /Type /Annot /Subtype /Link /Rect [200 50 260 70] /A << /S /URI /URI "
        "(http://example.com/Linkword) >> >>";
    // The position in this list is the object number, counted from 1: the catalog is 1, the first
    // page 3, its content 6, the info dictionary 21. An entry added anywhere but at the end shifts
    // every later number, and the references written in the strings above must follow.
    return {
        catalog,
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        first_page,
        second_page,
        third_page,
        stream_body("", content0),
        stream_body("",
                    "q 1 0 0 1 20 680 cm /FmS Do Q BT /F1 12 Tf 20 300 Td (Other) Tj ET "
                    "BT /T3 12 Tf 20 500 Td (b) Tj ET"),
        stream_body("", "BT /F1 12 Tf 20 700 Td (Leftword alone) Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream_body(
            "/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /XObject << /FmB 11 0 R >> >>",
            "/FmB Do"),
        stream_body(text_form, "BT /F1 12 Tf 0 2 Td (Nestword) Tj ET"),
        stream_body(text_form, "BT /F1 12 Tf 0 2 Td (Shareword) Tj ET"),
        type3_font,
        stream_body("", "5000 0 d0 BT /F1 800 Tf 0 100 Td (Glyphword) Tj ET"),
        "<< /Type /Annot /Subtype /Text /Rect [20 50 40 70] /Contents (Noteword remark) >>",
        field,
        uri_link,
        "<< /Type /Annot /Subtype /Link /Rect [300 50 360 70] /Dest (Destword) >>",
        "<< /Type /Outlines /First 20 0 R /Last 20 0 R /Count 1 >>",
        "<< /Title (Bookword chapter) /Parent 19 0 R /Dest [3 0 R /XYZ 0 792 0] >>",
        "<< /Title (Infoword report) /Author (Nobody) >>",
        stream_body("/Type /Metadata /Subtype /XML", "<x:xmpmeta><dc:title>Xmpword</dc:title></x:xmpmeta>"),
        stream_body("", "5000 0 d0 BT /F1 800 Tf 0 100 Td (Keptglyph) Tj ET"),
    };
}

std::string lower(std::string text) {
    // The parameter is an unsigned char because tolower is undefined for negative values, and the
    // text passed here can be a whole PDF file with bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The word as qpdf writes it inside a UTF-16 string: hexadecimal, two bytes a character.
std::string utf16_hex(const std::string& word) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : lower(word)) {
        out += "00";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The parameter is the redaction mode, so each test body runs once per mode. GoogleTest builds a
// new fixture for each run, which gives it an empty registry and asset store.
class RedactionLeaks : public ::testing::TestWithParam<RedactionMode> {
  protected:
    SourceRegistry registry;
    AssetStore assets;
};

// The words that must stay are asserted before the search for those that must go, since an empty
// or unreadable output would pass every check for absence.
TEST_P(RedactionLeaks, NoRedactedWordSurvivesAnywhereInTheFile) {
    // The info dictionary, object 21, is named by no other object; this trailer entry is what
    // makes it part of the source.
    const std::string src = add_source(registry, test::pdf_file(source_objects(), "/Info 21 0 R"));
    DocumentModel document = document_of({source_page(src, 0), source_page(src, 1)});
    Obj area;
    area.id = "r";
    area.box = {0, 0, 612, 300};
    area.body = RedactionObject{};
    document.pages[0].objects.push_back(area);
    ExportOptions options;
    options.redaction_mode = GetParam();
    const std::filesystem::path target = scratch("leaks.pdf");
    const Result<ExportedFile> exported = export_document_file(document, options, target, {registry, assets});
    ASSERT_TRUE(exported.has_value()) << exported.error();
    EXPECT_TRUE(exported->verify.empty());
    EXPECT_EQ(exported->report.redactedPages, std::vector<std::uint64_t>{0});

    const std::string bytes = lower(test::uncompressed_text(read_file(target)));
    // Nothing can be found in an empty string, so without this stop the searches below would all
    // succeed for a file that was not read.
    ASSERT_FALSE(bytes.empty());
    const std::string shown = lower(run("pdftotext " + quoted(target) + " -"));
    // A page turned into a picture without a recogniser has no text to read.
    if (GetParam() == RedactionMode::Precise) {
        ASSERT_NE(shown.find("visible"), std::string::npos);
    }
    // Page 1 has no area and keeps its text in both modes, so this also shows in secure mode that
    // pdftotext ran and read the file.
    ASSERT_NE(shown.find("other"), std::string::npos);
    ASSERT_NE(shown.find("shareword"), std::string::npos);  // page 1 still draws the shared form
    // A glyph that page 1 shows stays in the font the area removed another glyph of.
    ASSERT_NE(bytes.find("keptglyph"), std::string::npos);
    // Kern is searched for on its own because the source holds "Kern" and "elpha" as separate
    // strings: the joined word can appear in extracted text but not in those content bytes.
    // Shareword is missing from the list because page 1 rightly keeps it.
    for (const char* word :
         {"Kernelpha", "Kern", "Ghostword", "Nestword", "Replaceword", "Namedword", "Infoword", "Xmpword",
          "Bookword", "Noteword", "Fieldword", "Linkword", "Destword", "Leftword", "Glyphword"}) {
        EXPECT_EQ(bytes.find(lower(word)), std::string::npos) << word << " in the file's bytes";
        EXPECT_EQ(bytes.find(utf16_hex(word)), std::string::npos) << word << " in a text string";
        EXPECT_EQ(shown.find(lower(word)), std::string::npos) << word << " read by Poppler";
    }
    // Only page 0 is read here, as the whole file still contains the word through page 1. It shows
    // that the shared form was emptied for one page and not for the other.
    EXPECT_EQ(lower(page_text(target, 0)).find("shareword"), std::string::npos);
}

// An image under the right half of the area in each encoding a file may carry it in, and soft masks:
// the rows of the lossless ones spell a word where the area lies.
struct HiddenImage {
    HiddenImage(const char* what_, std::string entries_, Bytes data_, std::string soft_mask_ = {},
                int tolerance_ = 6)
        : what(what_),
          entries(std::move(entries_)),
          data(std::move(data_)),
          soft_mask(std::move(soft_mask_)),
          tolerance(tolerance_) {}
    const char* what;
    std::string entries;
    Bytes data;
    std::string soft_mask;  // object 6, when /SMask names it
    int tolerance;          // how far lossy codecs may move a sample
};

// The pattern on the left, "Pixelword" repeated on the right.
Bytes worded_samples() {
    const std::string word = "Pixelword";
    Bytes out;
    // The right halves carry the word on from row to row: row 0 ends at index 39 and row 1 begins
    // its half at 1 × 20 + 20 = 40. The 20 samples of a half always include one whole "Pixelword"
    // of 9 letters, so a single surviving row is enough to be found.
    for (int y = 0; y < test::kSide; ++y)
        for (int x = 0; x < test::kSide; ++x)
            out.push_back(x < test::kSide / 2 ? static_cast<std::uint8_t>(test::pattern_at(x, y))
                                              : static_cast<std::uint8_t>(word[(y * 20 + x) % word.size()]));
    return out;
}

std::vector<HiddenImage> hidden_images() {
    const std::string gray = "/Width 40 /Height 40 /ColorSpace /DeviceGray /BitsPerComponent 8";
    const std::string bilevel = "/Width 40 /Height 40 /ColorSpace /DeviceGray /BitsPerComponent 1";
    const Bytes group4 = test::pattern_converted("group4", true);
    const std::string mask_dict = "/Type /XObject /Subtype /Image " + gray;
    // The colour is the same in every sample, so whatever shows in these two cases comes from the
    // soft mask. The test then passes over the colour image as flat and judges the mask.
    const Bytes flat_dark = test::pattern_samples([](Bytes& out, int) {
        out.insert(out.end(), {20, 40, 90});
    });
    const Bytes mask = test::pattern_packed(8, true);
    // At 2 bits a sample, 4 samples share a byte and a row of 40 takes 10 bytes. The bytes must
    // start at zero because the loop only sets bits.
    Bytes indexed(10 * test::kSide, 0);
    for (int y = 0; y < test::kSide; ++y)
        for (int x = 0; x < test::kSide; ++x) {
            const int v = test::pattern_at(x, y);
            // The indices point into the palette of the "indexed" entry below: 0 is white, 2 black
            // and 3 red. Index 1, the light gray, is used by no sample.
            const unsigned index = v == 0 ? 2 : v == 128 ? 3 : 0;
            // The leftmost sample takes the highest bits. For x = 5 the byte is 5 / 4 = 1 and the
            // shift 6 - 2 × 1 = 4, so index 3 sets 0x30.
            indexed[y * 10 + x / 4] |= static_cast<std::uint8_t>(index << (6 - 2 * (x % 4)));
        }
    // A soft mask must be named as 6 0 R, because the test appends the image as object 5 and the
    // mask right after it. The empty string in some entries only fills the mask's place so that a
    // tolerance can follow.
    return {
        {"raw", gray, worded_samples()},
        {"flate", gray + " /Filter /FlateDecode", flate_compress(worded_samples()).value()},
        {"1 bit", bilevel, test::pattern_packed(1)},
        {"indexed",
         "/Width 40 /Height 40 /ColorSpace [/Indexed /DeviceRGB 3 <FFFFFFC0C0C0000000FF0000>] "
         "/BitsPerComponent 2",
         indexed},
        {"dct", gray + " /Filter /DCTDecode", encode_jpeg(test::pattern_image(PixelFormat::Gray), 95).value(),
         "", 40},
        {"ccitt", bilevel + " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 40 >>", group4},
        {"jbig2", bilevel + " /Filter /JBIG2Decode", test::jbig2_of_group4(group4)},
        {"jpeg 2000", "/Width 40 /Height 40 /ColorSpace /DeviceGray /Filter /JPXDecode",
         test::pattern_converted("jp2", false, "-quality 0"), "", 40},
        {"soft mask", "/Width 40 /Height 40 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R",
         flat_dark, test::image_body(mask_dict, mask)},
        {"dct soft mask", "/Width 40 /Height 40 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R",
         flat_dark,
         test::image_body(mask_dict + " /Filter /DCTDecode",
                          encode_jpeg(Image{test::kSide, test::kSide, PixelFormat::Gray, mask}, 95).value()),
         40},
    };
}

// Every image of the file of 40 × 40 samples as Poppler extracts it, in gray, in the file's order.
std::vector<Bytes> extracted_images(const std::filesystem::path& file, const std::string& name) {
    const std::filesystem::path folder = scratch(name);
    // The same folder name comes back for every encoding, and pictures left from the one before
    // would be counted with the new ones.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(test::run_command("pdfimages -png " + quoted(file) + " " + quoted(folder / "i")).status, 0);
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path());
    // A directory is listed in no fixed order. pdfimages numbers its files, so sorting by name
    // restores the order in the PDF, which the caller needs to compare images before and after by
    // index.
    std::sort(found.begin(), found.end());
    std::vector<Bytes> images;
    for (const auto& path : found) {
        const std::string size = test::run_command("identify -format '%w %h' " + quoted(path)).out;
        // A picture of a whole page has another size and is dropped here, which is why the caller
        // expects an empty list for a flattened page.
        if (size != "40 40") continue;
        images.push_back(
            to_bytes(test::run_command("convert " + quoted(path) + " -colorspace gray -depth 8 gray:-").out));
    }
    return images;
}

// The spread of the samples of the columns from `first` to `last` of a 40 × 40 image.
int spread(const Bytes& samples, int first, int last) {
    // The limits start at the wrong ends so that the first sample sets both. A flat image gives 0,
    // whatever its value; samples of 0 and 128 alone give 128.
    int low = 255, high = 0;
    for (int y = 0; y < test::kSide; ++y)
        for (int x = first; x <= last; ++x) {
            low = std::min<int>(low, samples.at(y * test::kSide + x));
            high = std::max<int>(high, samples.at(y * test::kSide + x));
        }
    return high - low;
}

TEST_P(RedactionLeaks, NothingOfAnImageUnderTheAreaSurvivesInAnyEncoding) {
    for (const HiddenImage& image : hidden_images()) {
        SCOPED_TRACE(image.what);
        // The image's 40 columns span 160 points from x = 20, 4 points each, so column 20 starts
        // at 20 + 20 × 4 = 100, exactly on the area's left edge.
        std::vector<std::string> bodies =
            test::one_page("q 160 0 0 160 20 20 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>");
        bodies.push_back(test::image_body(image.entries, image.data));
        if (!image.soft_mask.empty()) bodies.push_back(image.soft_mask);
        const Bytes source = test::pdf_file(bodies);
        // The source is written out too, so that the same tools read the image before and after
        // and their conversion to gray affects both sides alike.
        const std::filesystem::path before_file = test::scratch_file("image-before.pdf", source);
        const std::string src = add_source(registry, source, std::string("img-") + image.what);
        DocumentModel document = document_of({source_page(src, 0)});
        Obj area;
        area.id = "r";
        area.box = {100, 0, 100, 200};  // the page's right half: columns 20 to 39 of the image
        area.body = RedactionObject{};
        document.pages[0].objects.push_back(area);
        ExportOptions options;
        options.redaction_mode = GetParam();
        const std::filesystem::path target = scratch("image-leak.pdf");
        const Result<ExportedFile> exported =
            export_document_file(document, options, target, {registry, assets});
        ASSERT_TRUE(exported.has_value()) << exported.error();
        EXPECT_TRUE(exported->verify.empty());

        const std::string_view what = image.what;
        if (what == "raw" || what == "flate") {
            // This confirms that the word can be found in the decoded source. The other encodings
            // hold the pattern without the word, so for them the comparison of samples below has
            // to decide.
            ASSERT_NE(lower(test::uncompressed_text(source)).find("pixelword"), std::string::npos);
        }
        EXPECT_EQ(lower(test::uncompressed_text(read_file(target))).find("pixelword"), std::string::npos);
        const std::vector<Bytes> before = extracted_images(before_file, "images-before");
        const std::vector<Bytes> after = extracted_images(target, "images-after");
        // Every encoding here is read and written again in place.
        if (GetParam() == RedactionMode::Precise) {
            EXPECT_TRUE(exported->report.flattenedPages.empty());
        }
        if (GetParam() == RedactionMode::Secure || !exported->report.flattenedPages.empty()) {
            EXPECT_TRUE(after.empty()) << "the image is still in a page turned into a picture";
            continue;
        }
        // The redacted copy and its mask, alone: the original is gone with what only it drew.
        ASSERT_EQ(after.size(), before.size());
        bool shown = false;
        for (std::size_t i = 0; i < after.size(); ++i) {
            ASSERT_EQ(after[i].size(), 1600U);
            // An image that was already flat under the area proves nothing and is skipped: with
            // tolerance 6 its spread must exceed 12, with 40 it must exceed 80. Columns 19 and 20
            // meet at the area's edge and are left out of both this check and the one for the left
            // side.
            if (spread(before[i], 21, 39) <= 2 * image.tolerance) continue;
            shown = true;
            // Only evenness is asked for, not a certain fill value: one value in all samples, give
            // or take the codec's error, carries nothing of the old content.
            EXPECT_LE(spread(after[i], 21, 39), image.tolerance)
                << "image " << i << " still shows under the area";
            // Counts the samples left of the edge that differ by more than the tolerance. The
            // subtraction is done in int, so a darker sample gives a negative difference and does
            // not wrap around.
            int moved = 0;
            for (int y = 0; y < test::kSide; ++y)
                for (int x = 0; x < 19; ++x)
                    moved += std::abs(after[i][y * test::kSide + x] - before[i][y * test::kSide + x]) >
                             image.tolerance;
            EXPECT_EQ(moved, 0) << "image " << i << " changed outside the area";
        }
        // Without this, an encoding whose images were all skipped as flat would pass with nothing
        // compared.
        EXPECT_TRUE(shown) << "the area held something to redact";
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, RedactionLeaks,
                         ::testing::Values(RedactionMode::Precise, RedactionMode::Secure),
                         [](const auto& mode) {
                             // The returned text becomes part of the test's name, so it must be
                             // unique for each mode and may hold only letters, digits and
                             // underscores.
                             return mode.param == RedactionMode::Precise ? "Precise" : "Secure";
                         });

}  // namespace
}  // namespace qv
