/*
 * Composes PDFs from small generated images and checks them from outside: page sizes with pdfinfo,
 * embedded images with pdfimages, drawn pixels with pdftoppm, and placement by reading the page
 * content through QPDF. The later tests look at the neighbouring steps in memory: upright assets,
 * image objects added to a PDF, and signatures freed of their paper. When pdfinfo or pdfimages
 * cannot run, their helpers give empty lists, which do not meet the expected sizes and rows.
 */
#include <gtest/gtest.h>

#include <qpdf/QPDFPageObjectHelper.hh>

#include <sstream>

#include "fixtures.hpp"
#include "imgcodec/decode.hpp"
#include "imgcodec/tests/oriented_files.hpp"
#include "imgcodec/transform.hpp"
#include "source/asset_image.hpp"
#include "source/image_pdf.hpp"
#include "source/source.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Takes the result without looking for an error, so it suits inputs that must compose; the failure
// cases call images_to_pdf themselves.
fs::path composed(const std::string& name, const std::vector<Bytes>& images, const ImagePdfOptions& options) {
    return write_file(name, images_to_pdf(images, options).value());
}

// pdfimages -list rows: "page num type width height color comp bpc enc ..." after two header lines.
std::vector<std::vector<std::string>> image_list(const fs::path& pdf) {
    // The tests pick columns by position: 0 is the page, 2 the type, 3 the stored width, 5 the
    // color and 8 the encoding.
    std::vector<std::vector<std::string>> rows;
    const std::optional<std::string> out = run("pdfimages -list '" + pdf.string() + "'");
    if (!out) return rows;
    std::istringstream lines(*out);
    std::string line;
    // The condition does the reading, so the body stays empty; it drops the two header lines, or
    // fewer when the output is shorter.
    for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
    }
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;) row.push_back(word);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

TEST(ImagesToPdf, ImageSizePagesTakeEachImagesSize) {
    const std::vector<Bytes> images = {
        encode_png(solid(120, 80, PixelFormat::Rgb, {1, 2, 3, 0})).value(),
        encode_jpeg(solid(50, 70, PixelFormat::Gray, {9, 0, 0, 0}), 80).value()};
    ImagePdfOptions options;
    // In this mode one pixel becomes one point, so the 120 x 80 image gives a page of 120 x 80.
    options.mode = "imageSize";
    const fs::path pdf = composed("size.pdf", images, options);
    EXPECT_EQ(pdfinfo_sizes(pdf), (std::vector<std::string>{"120 x 80", "50 x 70"}));
    const auto rows = image_list(pdf);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][8], "jpeg");  // the JPEG is stored as it was
    EXPECT_EQ(rows[1][5], "gray");
}

TEST(ImagesToPdf, FitPageFillsGridsAndTurnsPagesForLandscapeImages) {
    const Bytes wide = encode_png(solid(400, 100, PixelFormat::Rgb, {0, 0, 0, 0})).value();
    const Bytes tall = encode_png(solid(100, 400, PixelFormat::Rgb, {0, 0, 0, 0})).value();
    ImagePdfOptions options;
    // The default page is 595.276 x 841.89. The wide image swaps its sides and the tall one leaves
    // them, so two orientations can meet in one document.
    EXPECT_EQ(pdfinfo_sizes(composed("orient.pdf", {wide, tall}, options)),
              (std::vector<std::string>{"841.89 x 595.276", "595.276 x 841.89"}));
    options.auto_orient = false;
    EXPECT_EQ(pdfinfo_sizes(composed("fixed.pdf", {wide}, options)),
              (std::vector<std::string>{"595.276 x 841.89"}));

    // Five images at four to a page need two pages: rows 0 to 3 belong to page 1 and row 4 to page
    // 2.
    options.per_page = 4;
    const fs::path grid = composed("grid.pdf", {wide, tall, wide, tall, wide}, options);
    EXPECT_EQ(pdfinfo_sizes(grid).size(), 2u);
    const auto rows = image_list(grid);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3][0], "1");
    EXPECT_EQ(rows[4][0], "2");
}

TEST(ImagesToPdf, PlacesEachImageInsideTheMarginWithItsProportions) {
    ImagePdfOptions options;
    options.per_page = 2;
    options.margin = 20;
    const Bytes square = encode_png(solid(10, 10, PixelFormat::Rgb, {0, 0, 0, 0})).value();
    const Bytes pdf_bytes = images_to_pdf(std::vector<Bytes>{square, square}, options).value();
    QPDF pdf;
    // QPDF reads from this memory without copying it, so pdf_bytes has to outlive `pdf`.
    pdf.processMemoryFile("grid", reinterpret_cast<const char*>(pdf_bytes.data()), pdf_bytes.size());
    QPDFPageObjectHelper page(pdf.getAllPages().at(0));
    // getStreamData undoes the stream's filters, so the operators can be searched as text even if
    // the content is compressed.
    auto data = page.getObjectHandle().getKey("/Contents").getStreamData();
    const std::string content(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    // Two stacked cells of (595.276 - 40) x (841.89 - 60) / 2 = 390.945: squares 390.945 wide,
    // centred across, the first in the upper cell.
    EXPECT_NE(content.find("390.945 0 0 390.945 102.1655 430.945 cm /Im1 Do"), std::string::npos) << content;
    // The lower square rests on the bottom margin at 20. The upper one starts a cell and a gap of
    // one margin higher: 20 + 390.945 + 20 = 430.945. Across, (595.276 - 390.945) / 2 = 102.1655
    // for both.
    EXPECT_NE(content.find("390.945 0 0 390.945 102.1655 20 cm /Im2 Do"), std::string::npos) << content;
}

TEST(ImagesToPdf, PhotosStandUprightByTheirCameraData) {
    // Stored 30 x 80 with orientation 8: upright it is landscape, so its page is too, and the JPEG
    // is kept as it was and turned by its placement.
    const Bytes photo = jpeg_with_orientation(30, 80, 8);
    ImagePdfOptions options;
    const fs::path pdf = composed("photo.pdf", {photo}, options);
    EXPECT_EQ(pdfinfo_sizes(pdf), (std::vector<std::string>{"841.89 x 595.276"}));
    const auto rows = image_list(pdf);
    ASSERT_EQ(rows.size(), 1u);
    // A stored width of 30 shows that the pixels were not turned; upright, the picture is 80 wide.
    EXPECT_EQ(rows[0][3], "30");
    EXPECT_EQ(rows[0][8], "jpeg");
    // Without auto_orient the page stays portrait, although the upright photo is landscape.
    options.auto_orient = false;
    EXPECT_EQ(pdfinfo_sizes(composed("stored.pdf", {photo}, options)),
              (std::vector<std::string>{"595.276 x 841.89"}));
}

// Pixel (x, y) of page 1 rendered by Poppler at 72 dpi, as RGB.
std::optional<std::array<int, 3>> rendered_pixel(const fs::path& pdf, int x, int y) {
    // At 72 dpi a pixel is a point, so x and y count points from the top left corner. Given no
    // output name, pdftoppm writes the image to standard output.
    const std::optional<std::string> ppm = run("pdftoppm -r 72 -f 1 -l 1 '" + pdf.string() + "'");
    if (!ppm) return std::nullopt;
    std::istringstream header(*ppm);
    std::string magic;
    int width = 0, height = 0, max = 0;
    header >> magic >> width >> height >> max;
    // After `max` the stream stands on the single whitespace byte that ends the header, hence the
    // + 1. Pixels follow row by row at 3 bytes each: on a page 20 wide, (10, 5) lies (5 * 20 + 10)
    // * 3 = 330 bytes into them.
    const auto offset = static_cast<std::size_t>(header.tellg()) + 1 + (std::size_t(y) * width + x) * 3;
    // Another format, or a pixel beyond the end of the data, counts as no rendering.
    if (magic != "P6" || offset + 3 > ppm->size()) return std::nullopt;
    // A char may be signed; going through uint8_t keeps a byte such as 255 from turning into -1.
    return std::array<int, 3>{std::uint8_t((*ppm)[offset]), std::uint8_t((*ppm)[offset + 1]),
                              std::uint8_t((*ppm)[offset + 2])};
}

TEST(ImagesToPdf, EveryCameraOrientationIsDrawnUpright) {
    // Stored upright as red above blue, then turned as each tag says: the PDF must undo the turn.
    Image upright{20, 40, PixelFormat::Rgb, {}};
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            upright.pixels.insert(upright.pixels.end(),
                                  {std::uint8_t(y < 20 ? 255 : 0), 0, std::uint8_t(y < 20 ? 0 : 255)});
    // The stored picture for tag t is the upright one turned by the inverse of t.
    const int inverse[9] = {0, 1, 2, 3, 4, 5, 8, 7, 6};
    for (const ImageFormat format :
         {ImageFormat::Jpeg, ImageFormat::Png, ImageFormat::Tiff, ImageFormat::Webp}) {
        for (int tag = 1; tag <= 8; ++tag) {
            SCOPED_TRACE(std::string(image_format_name(format)) + " " + std::to_string(tag));
            // For tag 6 the picture is turned by 8 and then labelled 6, so it is stored 40 x 20
            // and a reader that follows the tag gets the 20 x 40 original back.
            const Bytes photo =
                test::file_with_orientation(format, apply_exif_orientation(upright, inverse[tag]), tag);
            ImagePdfOptions options;
            options.mode = "imageSize";
            const fs::path pdf = composed("tag.pdf", {photo}, options);
            EXPECT_EQ(pdfinfo_sizes(pdf), (std::vector<std::string>{"20 x 40"}));
            // Both samples lie 5 points from an edge, well away from the change of colour at 20,
            // where scaling or JPEG could mix red and blue.
            const auto top = rendered_pixel(pdf, 10, 5), bottom = rendered_pixel(pdf, 10, 35);
            if (!top || !bottom) GTEST_SKIP() << "Poppler's pdftoppm is not available";
            // The bounds leave room for the losses of JPEG, which need not give back exactly 255
            // and 0.
            EXPECT_GT((*top)[0], 200);
            EXPECT_LT((*top)[2], 60);
            EXPECT_GT((*bottom)[2], 200);
            EXPECT_LT((*bottom)[0], 60);
        }
    }
}

// An asset is what the editor shows and the export draws: a sideways photo stays sideways forever.
TEST(AssetImage, PhotosAreKeptUprightWhateverTheirFormat) {
    const Image sideways = solid(30, 80, PixelFormat::Rgb, {0, 0, 0, 0});
    for (const ImageFormat format :
         {ImageFormat::Jpeg, ImageFormat::Png, ImageFormat::Tiff, ImageFormat::Webp}) {
        SCOPED_TRACE(std::string(image_format_name(format)));
        // Tag 6 turns the 30 x 80 picture by a quarter, so the asset must report 80 x 30 for all
        // four formats.
        const AssetImage asset =
            asset_image(test::file_with_orientation(format, sideways, 6), Background::Keep).value();
        EXPECT_EQ(asset.width, 80u);
        EXPECT_EQ(asset.height, 30u);
        const Image stored = decode_image(asset.bytes).value();  // the stored file needs no turning
        EXPECT_EQ(stored.width, 80u);
    }
}

TEST(ImagesToPdf, TransparencyBecomesASoftMask) {
    Image half = solid(8, 8, PixelFormat::Rgba, {255, 0, 0, 128});
    const fs::path pdf = composed("alpha.pdf", {encode_png(half).value()}, {});
    const auto rows = image_list(pdf);
    // pdfimages lists the mask as a row of its own after its image, so one picture gives two rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2], "image");
    EXPECT_EQ(rows[1][2], "smask");
    // The format still has an alpha channel here, but with 255 throughout no mask is written: the
    // pixel values decide, not the format.
    const Image opaque = solid(8, 8, PixelFormat::Rgba, {255, 0, 0, 255});
    EXPECT_EQ(image_list(composed("opaque.pdf", {encode_png(opaque).value()}, {})).size(), 1u);
}

TEST(ImagesToPdf, Failures) {
    const Result<Bytes> broken = images_to_pdf(std::vector<Bytes>{to_bytes("not an image")}, {});
    EXPECT_EQ(broken.error(), EngineError::image("unrecognised image format"));
    ImagePdfOptions zero;
    // A page without width is refused as bad input, not as an image error, since the image itself
    // is fine.
    zero.page_width = 0;
    const Bytes png = encode_png(solid(2, 2, PixelFormat::Gray, {0, 0, 0, 0})).value();
    EXPECT_EQ(images_to_pdf(std::vector<Bytes>{png}, zero).error().kind, ErrorKind::InvalidInput);
    ImagePdfOptions huge_margin;
    huge_margin.margin = 5000;  // the images shrink to a point, they do not vanish
    EXPECT_EQ(image_list(composed("margin.pdf", {png}, huge_margin)).size(), 1u);
}

TEST(ImageSource, AJpegWithoutImageDataIsRefusedWhenOpened) {
    const Bytes jpeg = encode_jpeg(solid(16, 9, PixelFormat::Rgb, {10, 20, 30, 0}), 70).value();
    // The segments before the scan, then the end of the image; and the scan's header with no data.
    std::size_t scan = 2;
    while (jpeg[scan + 1] != 0xDA) scan += 2 + (std::size_t{jpeg[scan + 2]} << 8 | jpeg[scan + 3]);
    // `scan` now stands on the marker that starts the scan. The loop began after the two-byte
    // start marker and stepped over whole segments: 2 bytes of marker plus a big-endian length
    // that counts its own two bytes. A length of 0x00 0x10 moves it on by 2 + 16 = 18.
    Bytes headers(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(scan));
    Bytes empty_scan(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(
                                                      scan + 2 + (jpeg[scan + 2] << 8 | jpeg[scan + 3])));
    // The end marker closes both cuts, so that they differ from a finished JPEG by the lack of
    // picture data.
    for (Bytes* cut : {&headers, &empty_scan}) cut->insert(cut->end(), {0xFF, 0xD9});
    const auto open = [](const Bytes& bytes) {
        return load_source({"img", "photo.jpg", std::nullopt, bytes, std::nullopt});
    };
    // The uncut file must open through the same call, which ties the refusals below to the cut.
    ASSERT_TRUE(open(jpeg)) << open(jpeg).error();
    for (const Bytes& cut : {headers, empty_scan}) {
        const Result<Source> opened = open(cut);
        ASSERT_FALSE(opened.has_value()) << cut.size();
        EXPECT_EQ(opened.error().kind, ErrorKind::Image);
    }
}

TEST(ImageXObject, KeepsBaselineJpegsAndDecodesTheRest) {
    QPDF pdf;
    pdf.emptyPDF();
    const Bytes jpeg = encode_jpeg(solid(16, 9, PixelFormat::Rgb, {10, 20, 30, 0}), 70).value();
    const ImageXObject kept = image_xobject_from_bytes(pdf, jpeg).value();
    EXPECT_EQ(kept.width, 16u);
    EXPECT_EQ(kept.height, 9u);
    QPDFObjectHandle stream = pdf.getObject(kept.object);
    EXPECT_EQ(stream.getDict().getKey("/Filter").getName(), "/DCTDecode");
    EXPECT_EQ(stream.getDict().getKey("/ColorSpace").getName(), "/DeviceRGB");
    // The raw data is what the stream holds before its filter is undone, so equality means the
    // JPEG went in byte for byte, with no second loss of quality.
    auto raw = stream.getRawStreamData();
    EXPECT_EQ(Bytes(raw->getBuffer(), raw->getBuffer() + raw->getSize()), jpeg);

    const Bytes gray_png = encode_png(solid(3, 2, PixelFormat::Gray, {77, 0, 0, 0})).value();
    const ImageXObject decoded = image_xobject_from_bytes(pdf, gray_png).value();
    QPDFObjectHandle flate = pdf.getObject(decoded.object);
    EXPECT_EQ(flate.getDict().getKey("/Filter").getName(), "/FlateDecode");
    EXPECT_EQ(flate.getDict().getKey("/ColorSpace").getName(), "/DeviceGray");
    // This level undoes general filters such as Flate. The 3 x 2 gray picture has one byte per
    // pixel, hence six bytes of 77.
    auto pixels = flate.getStreamData(qpdf_dl_generalized);
    EXPECT_EQ(Bytes(pixels->getBuffer(), pixels->getBuffer() + pixels->getSize()), Bytes(6, 77));

    EXPECT_EQ(image_xobject_from_bytes(pdf, to_bytes("GIF89a")).error().kind, ErrorKind::Image);
}

TEST(SignatureTransparency, PaperVanishesAndInkStays) {
    // Four pixels in a row, 3 bytes each, so pixel i starts at byte 3 * i. Pixel 0 keeps the pure
    // white; the next lines fill 1 to 3.
    Image scan = solid(4, 1, PixelFormat::Rgb, {255, 255, 255, 0});
    scan.pixels[3] = 20, scan.pixels[4] = 20, scan.pixels[5] = 120;      // blue ink
    scan.pixels[6] = 245, scan.pixels[7] = 243, scan.pixels[8] = 235;    // off-white paper
    scan.pixels[9] = 208, scan.pixels[10] = 208, scan.pixels[11] = 208;  // the edge of a stroke
    const Bytes png = make_signature_transparent(encode_jpeg(scan, 100).value()).value();
    const Image out = decode_image(png).value();
    ASSERT_EQ(out.format, PixelFormat::Rgba);
    // The result has 4 bytes per pixel, with the alpha of pixel i at 4 * i + 3: 3 and 11 are
    // paper, 7 is ink and 15 the stroke's edge.
    EXPECT_EQ(out.pixels[3], 0);
    EXPECT_EQ(out.pixels[7], 255);
    EXPECT_EQ(out.pixels[11], 0);
    // The edge has to come out partly transparent, so that strokes keep soft borders. A range is
    // checked because the scan went through JPEG first.
    EXPECT_GT(out.pixels[15], 40);
    EXPECT_LT(out.pixels[15], 220);
    EXPECT_EQ(make_signature_transparent(to_bytes("nothing")).error().kind, ErrorKind::Image);
}

}  // namespace
}  // namespace qv
