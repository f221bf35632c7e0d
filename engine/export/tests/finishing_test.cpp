// The whole-file finishing of an export, read back with qpdf and Poppler: gray pages, strong
// compression and PDF/A.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "export/export_document.hpp"
#include "export/tests/support.hpp"

namespace qv {
namespace {

using namespace qv::testing;

// The page drawn by Poppler in colour, 3 bytes a pixel.
struct ColourPicture {
    // Both stay 0 when the page could not be drawn, which callers check before they probe pixels.
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    const std::uint8_t* at(int x, int y) const {
        // Rows follow one another without padding: in a picture 100 wide, pixel (2, 2) starts at
        // byte (2 * 100 + 2) * 3 = 606. The pointer is good only while the picture lives.
        return &pixels.at((static_cast<std::size_t>(y) * width + x) * 3);
    }
};

ColourPicture colour_picture(const std::filesystem::path& path, int dpi) {
    // Without an output name pdftoppm writes the picture to its standard output, which run() hands
    // back; only the first page is asked for.
    const std::string ppm = run("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 " + quoted(path));
    ColourPicture p;
    int max = 0, consumed = 0;
    // %n stores how many characters were read but is not counted in the result, so a good header
    // gives 3.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &max, &consumed) != 3) return {};
    // One whitespace character parts the header from the samples, hence the + 1: after "P6", "100
    // 50" and "255", each on its own line, consumed is 13 and the samples start at byte 14.
    p.pixels.assign(ppm.begin() + consumed + 1, ppm.end());
    return p;
}

// The mean difference of two gray pictures of one size, in levels of 255.
double mean_difference(const Picture& a, const Picture& b) {
    // Pictures that cannot be compared get the largest difference there is, so a failed drawing
    // can never pass an upper limit.
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 255;
    double total = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) total += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    return total / static_cast<double>(a.pixels.size());
}

// w × h RGB samples of a smooth, many-coloured picture, as photographs are.
std::string photo_samples(int w, int h) {
    std::string samples;
    samples.reserve(static_cast<std::size_t>(w) * h * 3);
    // The levels must fit a byte before the cast. The waves run from 8 to 248 and the ramp stays
    // below 255, at about 251 in the last corner of a 64 × 64 picture.
    const auto byte = [](double level) {
        return static_cast<char>(static_cast<unsigned char>(std::lround(level)));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The waves are long, about 571 pixels across for red and 370 rows for green, so
            // neighbouring samples hardly differ; that lets JPEG shrink the picture a lot with
            // little visible loss.
            samples += byte(128 + 120 * std::sin(x * 0.011 + y * 0.003));
            samples += byte(128 + 120 * std::cos(y * 0.017));
            samples += byte((x + y) * 255.0 / (w + h));
        }
    return samples;
}

// The second value puts both annotations on the page: one that is hidden though it has an
// appearance, and one that is visible but has none.
enum class Notes { None, HiddenAndWithoutAppearance };

// A 200 × 100 page: a red square on the left, a colour picture on the right, white paper between and
// around them, and perhaps two annotations: a hidden one, and one without an appearance.
Bytes colour_page(int image_w, int image_h, Notes notes = Notes::None) {
    // The annotation objects are in the file either way; only this entry makes them part of the
    // page.
    const std::string annots = notes == Notes::None ? "" : "/Annots [6 0 R 8 0 R]";
    // The square covers x 10 to 90 and the picture x 110 to 190, which leaves 20 points of bare
    // paper around the page centre for the white check.
    const std::string content = "1 0 0 rg 10 10 80 80 re f q 80 0 0 80 110 10 cm /Im1 Do Q";
    // An object's number is its place in this list, counted from 1, and the references rely on it:
    // a new object belongs at the end, or every "N 0 R" after it has to change.
    return fixture::pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /XObject << /Im1 5 0 R >> >> "
        "/Contents 4 0 R " +
            annots + " >>",
        fixture::stream("", content),
        fixture::stream("/Type /XObject /Subtype /Image /Width " + std::to_string(image_w) + " /Height " +
                            std::to_string(image_h) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                        photo_samples(image_w, image_h)),
        "<< /Type /Annot /Subtype /Square /Rect [0 0 5 5] /F 2 /AP << /N 7 0 R >> >>",
        fixture::stream("/Type /XObject /Subtype /Form /BBox [0 0 5 5]", "0 0 1 rg 0 0 5 5 re f"),
        "<< /Type /Annot /Subtype /Text /Rect [190 90 200 100] /Contents (note) >>",
    });
}

// Exports one source page with given options and keeps the source on disk as well, so that Poppler
// can draw the page before and after finishing.
class Finishing : public ::testing::Test {
  protected:
    SourceRegistry registry;
    AssetStore assets;
    // Holds the source of the latest export only, since exported() overwrites it; compare against
    // it before exporting another page.
    std::filesystem::path source_file = scratch("source.pdf");

    std::filesystem::path exported(const std::string& name, const ExportOptions& options, Bytes source) {
        // Has to come before add_source, which takes the bytes by move.
        write_file(source_file, source);
        const std::string id = add_source(registry, std::move(source), name);
        // The name picks both the source's entry and the target file, so two exports compared in
        // one test need two names.
        const std::filesystem::path target = scratch(name + ".pdf");
        auto result =
            export_document_file(document_of({source_page(id, 0)}), options, target, {registry, assets});
        // The helper returns a path, and ASSERT macros work only in functions that return void; a
        // failure is therefore recorded and the test goes on.
        EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().detail);
        EXPECT_TRUE(qpdf_accepts(target));
        return target;
    }
};

TEST_F(Finishing, GrayPagesHaveNoColourKeepTheirPictureAndWhitePaper) {
    ExportOptions gray;
    gray.grayscale = true;
    const auto target = exported("gray", gray, colour_page(64, 64));
    // At 36 dpi the page is 100 × 50 pixels. The centre pixel lies in the gap between square and
    // picture, and (2, 2) lies outside the square, which starts 10 points in.
    const ColourPicture drawn = colour_picture(target, 36);
    ASSERT_GT(drawn.width, 0);
    int most_colour = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            const std::uint8_t* p = drawn.at(x, y);
            // Gray means three equal samples, so the largest step between neighbouring channels
            // measures the colour left; the limit of 2 allows for rounding.
            most_colour = std::max({most_colour, std::abs(p[0] - p[1]), std::abs(p[1] - p[2])});
        }
    EXPECT_LE(most_colour, 2);
    // Between the square and the picture, and above them, the paper stays white.
    EXPECT_GE(drawn.at(drawn.width / 2, drawn.height / 2)[0], 250);
    EXPECT_GE(drawn.at(2, 2)[0], 250);
    // Both files are compared as gray pictures, so the limit holds the export's grays to the
    // brightness the source's colours had.
    EXPECT_LE(mean_difference(picture(target, 0, 36), picture(source_file, 0, 36)), 3.0);
    // The image itself is gray in the file, not only under the overlay.
    EXPECT_NE(run("pdfimages -list " + quoted(target)).find(" gray "), std::string::npos);
}

TEST_F(Finishing, StrongCompressionIsSmallerAndThePictureSurvives) {
    ExportOptions standard;
    // 1600 samples across 80 points are 1440 to the inch, far more than the page shows at 72 dpi,
    // so there is plenty to save without a visible change.
    const auto plain = exported("standard", standard, colour_page(1600, 1600));
    ExportOptions strong;
    strong.compression = {CompressionLevel::Strong, 300, 75};
    const auto small = exported("strong", strong, colour_page(1600, 1600));
    // The strong file must be under a quarter of the standard one; multiplying keeps the
    // comparison in whole numbers.
    EXPECT_LT(std::filesystem::file_size(small) * 4, std::filesystem::file_size(plain));
    const std::string images = run("pdfimages -list " + quoted(small));
    EXPECT_NE(images.find("jpeg"), std::string::npos) << images;
    EXPECT_LE(mean_difference(picture(small, 0, 72), picture(plain, 0, 72)), 2.0);
}

// The stream data of object "N G R" as qpdf decodes it.
Bytes object_data(const std::filesystem::path& file, const std::string& reference) {
    // qpdf wants the bare object number, so "12 0 R" becomes "12".
    const std::string number = reference.substr(0, reference.find(' '));
    const std::string data = run("qpdf --show-object=" + number + " --filtered-stream-data " + quoted(file));
    return Bytes(data.begin(), data.end());
}

TEST_F(Finishing, PdfaCarriesMetadataAgreeingWithTheInformationAndAProfileLittleCmsTakes) {
    ExportOptions archive;
    archive.pdfa = true;
    // The title holds characters that XML reserves, so a packet written without escaping would
    // fail both the XML check and the search for the escaped title below.
    archive.metadata = MetadataEdit{"Bundle & <exhibits>", "Dana", std::nullopt, std::nullopt};
    const auto target = exported("archive", archive, colour_page(64, 64, Notes::HiddenAndWithoutAppearance));
    const QpdfView view = qpdf_view(target);
    const nlohmann::json& catalog = view.follow(view.objects.at("trailer").at("value").at("/Root"));
    const std::string metadata = catalog.at("/Metadata");

    const std::filesystem::path xmp = scratch("packet.xml");
    const Bytes packet = object_data(target, metadata);
    write_file(xmp, packet);
    // Starts as a failure, so the check cannot pass unless run() really reports a status of 0.
    int status = -1;
    run("xmllint --noout " + quoted(xmp), &status);
    EXPECT_EQ(status, 0) << "the packet is not well-formed XML";
    // The packet is stored without a filter, so that tools that know nothing of PDF streams can
    // find it by scanning the file.
    EXPECT_FALSE(view.object(metadata).contains("/Filter"));
    const std::string text(packet.begin(), packet.end());
    const std::string info = pdfinfo(target, 0);
    // The same title is read from both places: plain in the document information here, escaped in
    // the packet below. PDF/A wants the two to agree.
    EXPECT_NE(info.find("Title:           Bundle & <exhibits>"), std::string::npos) << info;
    EXPECT_NE(text.find("Bundle &amp; &lt;exhibits&gt;"), std::string::npos);
    EXPECT_NE(text.find("<rdf:li>Dana</rdf:li>"), std::string::npos);
    EXPECT_NE(text.find("<pdf:Producer>Quirevale</pdf:Producer>"), std::string::npos);
    EXPECT_NE(text.find("<pdfaid:part>2</pdfaid:part>"), std::string::npos);
    EXPECT_EQ(run("pdfinfo -meta " + quoted(target)).find("pdfaid:conformance>B<") == std::string::npos,
              false);

    const nlohmann::json& intent = view.follow(catalog.at("/OutputIntents").at(0));
    const Bytes profile = object_data(target, intent.at("/DestOutputProfile"));
    // Opening gives null for bytes Little CMS cannot take as a profile, and unique_ptr does not
    // call its deleter on null, so the assertion below can fail cleanly.
    std::unique_ptr<void, decltype(&cmsCloseProfile)> opened(
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())), cmsCloseProfile);
    ASSERT_TRUE(opened);
    EXPECT_EQ(cmsGetColorSpace(opened.get()), cmsSigRgbData);

    // The writer renews the second half of the id on every write, as for a changed file; the first
    // is the one the conversion made.
    const nlohmann::json& id = view.objects.at("trailer").at("value").at("/ID");
    ASSERT_EQ(id.size(), 2u);
    // qpdf's JSON writes a binary string as "b:" and two hex digits a byte, so 16 bytes make 2 +
    // 32 characters.
    EXPECT_EQ(id.at(0).get<std::string>().size(), 2 + 32u);
    // The hidden square and the note without an appearance are gone; nothing else was there to print.
    EXPECT_FALSE(view.page(0).contains("/Annots"));
    EXPECT_EQ(catalog.contains("/Names"), false);
}

// A page in Helvetica and Times-Bold, neither carried, and in Symbol, which nothing here stands in for;
// a link that runs a script, an attachment and an action on opening the page.
Bytes page_with_unembedded_fonts_and_scripts() {
    // The three words are set 40 points apart, one to a font, so each font is really used. The
    // scripts sit in two places, the page's /AA and the link's action, and the attachment hangs on
    // an annotation, so each needs its own removal.
    return fixture::pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Annots [7 0 R 8 0 R] "
        "/AA << /O << /S /JavaScript /JS (app.alert(1)) >> >> /Resources << /Font << /H 5 0 R "
        "/T << /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >> /S 6 0 R >> >> >>",
        fixture::stream("",
                        "BT /H 24 Tf 20 150 Td (Plainly) Tj /T 24 Tf 0 -40 Td (Boldly) Tj "
                        "/S 24 Tf 0 -40 Td (abc) Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
        "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /A << /S /JavaScript /JS (app.alert(2)) >> >>",
        "<< /Type /Annot /Subtype /FileAttachment /Rect [60 0 80 20] /FS << /Type /Filespec /F (a.txt) "
        "/EF << /F 9 0 R >> >> >>",
        fixture::stream("/Type /EmbeddedFile", "attached"),
    });
}

TEST_F(Finishing, PdfaEmbedsStandardFontsReportsTheRestAndCarriesNoScriptsOrAttachments) {
    ExportOptions archive;
    archive.pdfa = true;
    Bytes source = page_with_unembedded_fonts_and_scripts();
    // Done by hand instead of through exported(), which returns only the path: this test also
    // needs the report.
    write_file(source_file, source);
    const std::string id = add_source(registry, source, "fonts");
    const std::filesystem::path target = scratch("fonts.pdf");
    auto result =
        export_document_file(document_of({source_page(id, 0)}), archive, target, {registry, assets});
    ASSERT_TRUE(result.has_value()) << result.error().detail;
    ASSERT_TRUE(qpdf_accepts(target));

    const std::string fonts = run("pdffonts " + quoted(target));
    // Gives the rest of the font's row, or an empty string when the font is not listed, in which
    // case the searches below fail and print the whole table.
    const auto line_of = [&](const std::string& name) {
        const std::size_t at = fonts.find(name);
        return at == std::string::npos ? std::string() : fonts.substr(at, fonts.find('\n', at) - at);
    };
    // The space after the name keeps other faces of the family, such as a bold one, from matching.
    EXPECT_NE(line_of("LiberationSans ").find(" yes "), std::string::npos) << fonts;
    EXPECT_NE(line_of("LiberationSerif-Bold").find(" yes "), std::string::npos) << fonts;
    EXPECT_NE(line_of("Symbol").find(" no "), std::string::npos) << fonts;
    const std::vector<ExportIssue>& issues = result->report.issues;
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].code, "font");
    EXPECT_EQ(issues[0].detail, "Symbol");
    EXPECT_EQ(issues[0].page, 0u);
    const std::string text = page_text(target, 0);
    EXPECT_NE(text.find("Plainly"), std::string::npos) << text;
    EXPECT_NE(text.find("Boldly"), std::string::npos) << text;
    // The Liberation faces have the same character widths as the fonts they replace, so the words
    // stay in place and the picture hardly changes.
    EXPECT_LE(mean_difference(picture(target, 0, 72), picture(source_file, 0, 72)), 2.0);

    // Names can sit inside compressed streams, where a search of the raw bytes would miss them, so
    // the file is expanded first.
    const std::string everything = test::uncompressed_text(read_file(target));
    for (const char* gone : {"/JavaScript", "app.alert", "/EmbeddedFile", "/FileAttachment", "/AA"})
        EXPECT_EQ(everything.find(gone), std::string::npos) << gone;
    const QpdfView view = qpdf_view(target);
    const nlohmann::json& annots = view.page(0).at("/Annots");
    ASSERT_EQ(annots.size(), 1u) << "the link stays, without its script, marked for printing";
    // 4 is the print flag alone. The source's link has no /F, so the value comes from the export.
    EXPECT_EQ(view.follow(annots.at(0)).at("/F"), 4);
}

}  // namespace
}  // namespace qv
