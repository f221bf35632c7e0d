#include "raster/raster_document.hpp"

#include <random>

#include <gtest/gtest.h>
#include <qpdf/QPDFWriter.hh>

#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

using test::pdf_file;
using test::stream_body;

// Pages of the given boxes and content, in one file.
struct TestPage {
    std::string box_entries;  // "/MediaBox [...]" and perhaps /CropBox, /Rotate
    std::string content;
};

Bytes pages_file(const std::vector<TestPage>& pages, long long claimed_count = -1) {
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (const TestPage& page : pages) {
        const int page_id = int(bodies.size()) + 1;
        kids += std::to_string(page_id) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R " + page.box_entries + " /Contents " +
                         std::to_string(page_id + 1) + " 0 R >>");
        bodies.push_back(stream_body("", page.content));
    }
    const long long count = claimed_count < 0 ? (long long)pages.size() : claimed_count;
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
    return pdf_file(bodies);
}

std::array<std::uint8_t, 4> pixel(const PageRaster& raster, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t(y) * raster.width + x) * 4;
    return {raster.rgba[at], raster.rgba[at + 1], raster.rgba[at + 2], raster.rgba[at + 3]};
}

constexpr std::array<std::uint8_t, 4> kRed{255, 0, 0, 255};
constexpr std::array<std::uint8_t, 4> kWhite{255, 255, 255, 255};

TEST(RenderPageRaster, DrawsThePageOnWhiteWithRowsFromTheTop) {
    const Bytes pdf = pages_file({{"/MediaBox [0 0 200 100]", "1 0 0 rg 0 0 100 50 re f"}});
    const auto raster = render_page_raster(pdf, 0, 1);
    ASSERT_TRUE(raster.has_value());
    EXPECT_EQ(raster->width, 200u);
    EXPECT_EQ(raster->height, 100u);
    EXPECT_EQ(raster->rgba.size(), 200u * 100u * 4u);
    EXPECT_EQ(pixel(*raster, 50, 75), kRed);  // the lower half of the page is the bottom of the raster
    EXPECT_EQ(pixel(*raster, 50, 25), kWhite);
    EXPECT_EQ(pixel(*raster, 150, 75), kWhite);

    const auto doubled = render_page_raster(pdf, 0, 2);
    ASSERT_TRUE(doubled.has_value());
    EXPECT_EQ(doubled->width, 400u);
}

TEST(RenderPageRaster, TurnsByRotateCropsAndCapsTheSide) {
    const Bytes pdf = pages_file({{"/MediaBox [0 0 200 100] /Rotate 90", "1 0 0 rg 0 0 50 50 re f"},
                                  {"/MediaBox [0 0 200 100] /CropBox [50 0 300 80]", ""},
                                  {"/MediaBox [0 0 12000 300]", ""},
                                  {"/MediaBox [0 0 0 0]", ""},
                                  {"/MediaBox [0 0 100 100] /CropBox [10 10 10 90] /Rotate -270", ""}});
    auto doc = RasterDocument::open(share(pdf));
    ASSERT_TRUE(doc.has_value());
    ASSERT_EQ(doc->page_count(), 5u);
    const auto turned = doc->render(0, 1);
    ASSERT_TRUE(turned.has_value());
    EXPECT_EQ(turned->width, 100u);
    EXPECT_EQ(turned->height, 200u);
    // Turned a quarter clockwise, the lower left corner of the page is at the top left.
    EXPECT_EQ(pixel(*turned, 25, 25), kRed);
    EXPECT_EQ(pixel(*turned, 75, 175), kWhite);
    const auto cropped = doc->render(1, 1);
    ASSERT_TRUE(cropped.has_value());
    EXPECT_EQ(cropped->width, 150u);
    EXPECT_EQ(cropped->height, 80u);
    const auto wide = doc->render(2, 1);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->width, 6000u);
    EXPECT_EQ(wide->height, 150u);
    // Boxes without a size are drawn as A4.
    for (std::size_t empty : {3, 4}) {
        const auto a4 = doc->render(empty, 1);
        ASSERT_TRUE(a4.has_value());
        EXPECT_EQ(a4->width, 595u);
        EXPECT_EQ(a4->height, 842u);
        EXPECT_TRUE(doc->page_renders(empty));
    }
}

TEST(RenderPageRaster, FailuresGiveNothing) {
    const Bytes pdf = pages_file({{"/MediaBox [0 0 100 100]", ""}});
    EXPECT_FALSE(render_page_raster(to_bytes("not a pdf"), 0, 1).has_value());
    EXPECT_FALSE(render_page_raster(pdf, 1, 1).has_value());
    for (float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(render_page_raster(pdf, 0, scale).has_value());
    EXPECT_TRUE(render_page_raster(pdf, 0, 1).has_value());
}

TEST(RasterDocument, APageStillDrawingPastTheLimitIsAborted) {
    RasterLimits limits;
    limits.time_limit = std::chrono::milliseconds(0);
    auto doc =
        RasterDocument::open(share(pages_file({{"/MediaBox [0 0 100 100]", "0 0 10 10 re f"}})), limits);
    ASSERT_TRUE(doc.has_value());
    EXPECT_FALSE(doc->render(0, 1).has_value());
    EXPECT_FALSE(doc->page_renders(0));
}

TEST(RasterDocument, AMemoryLimitStopsTheRendererWithoutACrash) {
    RasterLimits limits;
    limits.memory_limit = 4 << 20;
    auto doc =
        RasterDocument::open(share(pages_file({{"/MediaBox [0 0 5000 5000]", "0 0 10 10 re f"}})), limits);
    ASSERT_TRUE(doc.has_value());
    EXPECT_FALSE(doc->render(0, 1).has_value());  // 5000 × 5000 × 4 bytes do not fit
    EXPECT_TRUE(doc->page_renders(0));            // a thumbnail does
}

// A page drawn at 5000 × 5000 pixels needs 100 MB; a page may take only its share of the renderer's
// memory, and the pages after it draw with the rest.
TEST(RasterDocument, AHostilePageFailsWithinItsShareAndThePagesAfterItDraw) {
    const SharedBytes file = share(pages_file(
        {{"/MediaBox [0 0 5000 5000]", "0 0 10 10 re f"}, {"/MediaBox [0 0 100 100]", "0 0 10 10 re f"}}));
    RasterLimits limits;
    limits.memory_limit = std::size_t{1} << 30;
    limits.page_memory_limit = std::size_t{64} << 20;
    auto doc = RasterDocument::open(file, limits);
    ASSERT_TRUE(doc.has_value());
    EXPECT_FALSE(doc->render(0, 1).has_value());
    EXPECT_TRUE(doc->render(1, 1).has_value());
    limits.page_memory_limit = limits.memory_limit;
    EXPECT_TRUE(RasterDocument::open(file, limits)->render(0, 1).has_value());
}

TEST(CheckPagesRender, FindsThePagesThatDoNotDrawAcrossThreads) {
    std::vector<TestPage> pages(40, TestPage{"/MediaBox [0 0 300 400]", "0 0 1 rg 10 10 100 100 re f"});
    pages[7].box_entries = "/MediaBox [0 0 0 0] /CropBox [0 0 0 0]";
    // The page tree claims two pages more than it holds: the renderer cannot load those.
    const auto check = check_pages_render(share(pages_file(pages, 42)), 42, 4);
    EXPECT_TRUE(check.opened);
    EXPECT_EQ(check.failed, (std::vector<std::size_t>{40, 41}));
    // A page tree that claims ten billion pages is checked only as far as asked.
    const auto claimed = check_pages_render(share(pages_file({pages[0]}, 9'999'999'999)), 1, 2);
    EXPECT_TRUE(claimed.failed.empty());

    const auto garbage = check_pages_render(share(to_bytes("%PDF-1.7 garbage")), 2, 2);
    EXPECT_FALSE(garbage.opened);
}

// Text in the standard fonts and images on every page, so that each thread's renderer loads fonts,
// caches glyphs and decodes images while the others do the same.
Bytes busy_pages_file(std::size_t count) {
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                    "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
                                    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
                                    stream_body("/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                                "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                                std::string(12, '\x7f'))};
    std::string kids;
    for (std::size_t k = 0; k < count; ++k) {
        const int page_id = int(bodies.size()) + 1;
        kids += std::to_string(page_id) + " 0 R ";
        bodies.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
            "/F1 3 0 R /F2 4 0 R >> /XObject << /I 5 0 R >> >> /Contents " +
            std::to_string(page_id + 1) + " 0 R >>");
        const std::string size = std::to_string(8 + k % 40);
        bodies.push_back(stream_body("", "BT /F1 " + size + " Tf 20 700 Td (Page " + std::to_string(k) +
                                             " of many, drawn at once) Tj /F2 " + size +
                                             " Tf 0 -40 Td (AVWAY fi fl) Tj ET q 100 0 0 100 50 50 cm "
                                             "/I Do Q"));
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
    return pdf_file(bodies);
}

TEST(CheckPagesRender, ManyThreadsDrawOneFileAgainAndAgain) {
    const SharedBytes pdf = share(busy_pages_file(300));
    RasterLimits limits;
    limits.memory_limit = std::size_t{16} << 30;  // lets every thread asked for run
    for (int round = 0; round < 6; ++round) {
        const auto check = check_pages_render(pdf, 300, 16, limits);
        EXPECT_TRUE(check.opened);
        EXPECT_TRUE(check.failed.empty());
    }
}

Bytes encrypted(const Bytes& pdf, const char* user_password) {
    auto doc = test::open_test_document(pdf);
    QPDFWriter writer(*doc);
    writer.setOutputMemory();
    writer.setR6EncryptionParameters(user_password, "owner", true, true, true, true, true, true,
                                     qpdf_r3p_full, true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

// The glyphs come back in the page's own user space whatever crop and rotation the page is shown
// with, and the pages asked for are read by the check that draws them.
TEST(RasterDocument, GlyphsAreReadInThePagesUserSpace) {
    const std::string font =
        "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
        "/Encoding /WinAnsiEncoding >> >> >>";
    const std::string content = "BT /F1 20 Tf 50 40 Td (Ab) Tj 3 Tr 0 30 Td (c) Tj ET";
    const auto pdf =
        share(pages_file({{"/MediaBox [0 0 200 100] " + font, "q Q"},
                          {"/MediaBox [0 0 200 100] /CropBox [10 10 190 90] /Rotate 90 " + font, content},
                          {"/MediaBox [0 0 200 100] " + font, content}}));
    auto doc = RasterDocument::open(pdf);
    ASSERT_TRUE(doc.has_value());
    for (const std::size_t page : {1, 2}) {
        SCOPED_TRACE(page);
        const auto glyphs = doc->page_glyphs(page);
        ASSERT_TRUE(glyphs.has_value());
        ASSERT_EQ(glyphs->size(), 3u) << "invisible text is read too";
        EXPECT_EQ((*glyphs)[0].text, "A");
        EXPECT_NEAR((*glyphs)[0].x0, 50, 0.5);
        EXPECT_NEAR((*glyphs)[0].x1, 50 + 0.667 * 20, 0.5);  // Helvetica's A
        EXPECT_LT((*glyphs)[0].y0, 40);
        EXPECT_GT((*glyphs)[0].y1, 55);
        EXPECT_LT((*glyphs)[0].y1, 62);
        EXPECT_EQ((*glyphs)[2].text, "c");
        EXPECT_NEAR((*glyphs)[2].x0, 50, 0.5);
        EXPECT_GT((*glyphs)[2].y1, 85);
    }
    EXPECT_TRUE(doc->page_glyphs(0).value().empty());
    EXPECT_FALSE(doc->page_glyphs(3).has_value());

    const std::vector<std::size_t> asked = {2, 0, 7};
    const RenderCheck check = check_pages_render(pdf, 3, 2, {}, asked);
    ASSERT_EQ(check.glyphs.size(), 3u);
    ASSERT_TRUE(check.glyphs[0].has_value());
    EXPECT_EQ(check.glyphs[0]->size(), 3u);
    ASSERT_TRUE(check.glyphs[1].has_value());
    EXPECT_TRUE(check.glyphs[1]->empty());
    EXPECT_FALSE(check.glyphs[2].has_value()) << "a page past the end is not read";

    // Only the glyphs that the filter takes are held, each asked page filtered by its own place.
    const RenderCheck kept = check_pages_render(
        pdf, 3, 2, {}, asked, [](std::size_t at, const PageGlyph& g) { return at == 0 && g.text == "c"; });
    ASSERT_TRUE(kept.glyphs[0].has_value());
    ASSERT_EQ(kept.glyphs[0]->size(), 1u);
    EXPECT_EQ((*kept.glyphs[0])[0].text, "c");
    ASSERT_TRUE(kept.glyphs[1].has_value()) << "a page read stays read, however little is kept";
}

// The check skips the pictures of glyphs from font programs; a picture asked for afterwards, from
// the same document and its caches, still has them. Type 3 glyphs and clipping by text are drawn
// in the check, the clip popped with the text object.
TEST(RasterDocument, TheCheckLeavesTheGlyphsOfLaterPicturesWhole) {
    const std::string fonts =
        "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> "
        "/T3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /box 3 0 R >> /Encoding << /Differences [65 /box] >> /FirstChar 65 /LastChar 65 "
        "/Widths [1000] >> >> >>";
    std::vector<std::string> bodies{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        stream_body("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] " + fonts + " /Contents 5 0 R >>",
        stream_body("",
                    "BT /F1 90 Tf 5 10 Td (W) Tj ET BT 7 Tr /T3 20 Tf 0 80 Td "
                    "(A) Tj ET 0 0 1 rg 0 0 100 100 re f")};
    auto doc = RasterDocument::open(share(pdf_file(bodies)));
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(doc->page_renders(0));
    const auto raster = doc->render(0, 1);
    ASSERT_TRUE(raster.has_value());
    // The blue fill shows only inside the clip of the Type 3 box, top left; the W stays black.
    EXPECT_EQ(pixel(*raster, 10, 10), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(*raster, 60, 10), kWhite);
    std::size_t dark = 0;
    for (std::uint32_t y = 30; y < 100; ++y)
        for (std::uint32_t x = 0; x < 100; ++x) dark += pixel(*raster, x, y)[0] < 64;
    EXPECT_GT(dark, 500u) << "the W is drawn";
}

TEST(RasterDocument, BytesThatNeedAPasswordDoNotOpen) {
    const Bytes pdf = pages_file({{"/MediaBox [0 0 100 100]", "1 0 0 rg 0 0 100 100 re f"}});
    EXPECT_FALSE(RasterDocument::open(share(encrypted(pdf, "secret"))).has_value());
    // Restrictions alone (an owner password) leave the page drawable.
    const auto restricted = render_page_raster(encrypted(pdf, ""), 0, 0.1f);
    ASSERT_TRUE(restricted.has_value());
    EXPECT_EQ(pixel(*restricted, 5, 5), kRed);
}

// Damaged bytes reach the renderer too: it must answer, never crash.
TEST(RenderPageRaster, MutatedFilesNeverCrash) {
    const Bytes sample = pages_file(
        {{"/MediaBox [0 0 100 100] /Rotate 90", "q 1 0 0 rg 0 0 50 50 re f Q BT /F1 9 Tf (a) Tj ET"},
         {"/MediaBox [0 0 100 100]", "0 0 m 100 100 l S"}});
    std::mt19937 random(31337);
    int rendered = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes mutated = sample;
        for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
            const std::size_t at = random() % mutated.size();
            if (random() % 2)
                mutated[at] = std::uint8_t(random());
            else
                mutated.erase(mutated.begin() + long(at),
                              mutated.begin() + long(std::min(mutated.size(), at + 8)));
        }
        if (auto raster = render_page_raster(mutated, random() % 2, 0.5f)) {
            EXPECT_EQ(raster->rgba.size(), std::size_t(raster->width) * raster->height * 4);
            ++rendered;
        }
    }
    EXPECT_GT(rendered, 0);
}

}  // namespace
}  // namespace qv
