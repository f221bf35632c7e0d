/*
 * Exports small PDF sources, built in memory, through export_document_file and checks the written
 * file with outside readers: qpdf for the page dictionaries, pdfinfo for size and rotation,
 * pdftotext for the words. A test registers a source, describes its pages as page models, and
 * hands them to the fixture, which writes to a scratch path and returns that path. The models
 * count y downwards from the top of the page while the PDF boxes count it upwards, so expected
 * boxes are flipped by the page height.
 */
#include <gtest/gtest.h>

#include <string>

#include "export/export_document.hpp"
#include "export/tests/support.hpp"

namespace qv {
namespace {

using namespace qv::testing;

class PageExport : public ::testing::Test {
  protected:
    // A page model names its source only by the string add_source returned, so the export must be
    // given the same registry the source was added to.
    SourceRegistry registry;
    AssetStore assets;

    // Exports the pages and answers the written file; fails the test on an error.
    std::filesystem::path exported(std::vector<PageModel> pages, ExportOptions options = {},
                                   const std::string& name = "out.pdf") {
        const std::filesystem::path path = scratch(name);
        // A file left by an earlier run would otherwise pass for the output of an export that
        // wrote nothing.
        std::filesystem::remove(path);
        auto result = export_document_file(document_of(std::move(pages)), options, path, {registry, assets});
        EXPECT_TRUE(result.has_value()) << result.error();
        if (result) {
            // The path is all the caller gets back, so the report and the validated flag are kept
            // here. After a failed export it holds its defaults.
            last = *result;
            EXPECT_TRUE(qpdf_accepts(path));
        }
        return path;
    }
    ExportedFile last;
};

TEST_F(PageExport, PagesComeOutReorderedAndDuplicated) {
    const std::string src = add_source(registry, test::pdf_file(text_page_objects({"one", "two", "three"})));
    ExportOptions options;
    // The indexes count from 0 and refer to the pages of the document, so {2, 0, 2} gives "three",
    // "one", "three".
    options.pages = std::vector<std::uint64_t>{2, 0, 2};
    const auto out = exported({source_page(src, 0), source_page(src, 1), source_page(src, 2)}, options);
    const QpdfView view = qpdf_view(out);
    ASSERT_EQ(view.pages.size(), 3u);
    EXPECT_NE(view.pages[0], view.pages[2]);  // the duplicate is a page of its own
    EXPECT_NE(page_text(out, 0).find("three"), std::string::npos);
    EXPECT_NE(page_text(out, 1).find("one"), std::string::npos);
    EXPECT_NE(page_text(out, 2).find("three"), std::string::npos);
    EXPECT_EQ(last.report.pageCount, 3u);
    EXPECT_TRUE(last.validated);
}

TEST_F(PageExport, RotationAddsToTheSourcePagesOwn) {
    std::vector<std::string> objects = text_page_objects({"turned"});
    // The page dictionary ends in the two characters >>, so inserting two before the end puts the
    // key inside the dictionary.
    objects[3].insert(objects[3].size() - 2, " /Rotate 90");
    const std::string src = add_source(registry, test::pdf_file(objects));
    PageModel back = source_page(src, 0), more = source_page(src, 0);
    // The model's rotation is relative to the source's 90: 90 - 90 gives 0, and 90 + 180 gives
    // 270.
    back.rotation = -90;
    more.rotation = 180;
    const auto out = exported({back, more});
    EXPECT_NE(pdfinfo(out, 0).find("rot:   0\n"), std::string::npos) << pdfinfo(out, 0);
    EXPECT_NE(pdfinfo(out, 1).find("rot:   270\n"), std::string::npos) << pdfinfo(out, 1);
}

TEST_F(PageExport, CropBecomesTheCropBoxWithinTheMediaBox) {
    const std::string src = add_source(registry, test::pdf_file(text_page_objects({"cropped"})));
    PageModel page = source_page(src, 0);
    page.crop = CropSpec{{600, 100, -100, 200}, false};  // drawn backwards: 500..600 across, 100..300 down
    PageModel wide = source_page(src, 0);
    wide.crop = CropSpec{{500, -50, 300, 100}, false};  // past the right and top edges
    const auto out = exported({page, wide});
    const QpdfView view = qpdf_view(out);
    // Flipped by the height of 792, 100..300 down becomes 792 - 300 = 492 to 792 - 100 = 692.
    EXPECT_EQ(view.page(0).at("/CropBox"), nlohmann::json::parse("[500, 492, 600, 692]"));
    // The box runs 500..800 across and -50..50 down. Cut to the page it is 500..612 and 0..50,
    // which flips to 742..792.
    EXPECT_EQ(view.page(1).at("/CropBox"), nlohmann::json::parse("[500, 742, 612, 792]"));
    EXPECT_EQ(view.page(0).at("/MediaBox"), nlohmann::json::parse("[0, 0, 612, 792]"));
}

TEST_F(PageExport, ResizeFitsTheContentIntoTheNewSizeCentred) {
    const std::string src = add_source(registry, test::pdf_file(text_page_objects({"fitted"}, 300, 300)));
    PageModel page = source_page(src, 0);
    // The scale that fits 300 × 300 into 600 × 300 is 1, which leaves 300 points of width, 150 on
    // either side.
    page.resize = PageResize{600, 300};
    const auto out = exported({page});
    const QpdfView view = qpdf_view(out);
    EXPECT_EQ(view.page(0).at("/MediaBox"), nlohmann::json::parse("[0, 0, 600, 300]"));
    EXPECT_FALSE(view.page(0).contains("/CropBox"));
    EXPECT_FALSE(view.page(0).contains("/Rotate"));
    // The text drawn at x 72 of a 300-point page lands at 150 + 72 on the 600-point page.
    const std::string words = run("pdftotext -bbox " + quoted(out) + " -");
    const auto at = words.find("xMin=\"");
    ASSERT_NE(at, std::string::npos) << words;
    // The offset of 6 skips xMin=" itself, and stod stops at the closing quote.
    EXPECT_NEAR(std::stod(words.substr(at + 6)), 222, 1.0);
}

TEST_F(PageExport, RotatedAndResizedPageStandsUpright) {
    std::vector<std::string> objects = text_page_objects({"upright"}, 400, 200);
    objects[3].insert(objects[3].size() - 2, " /Rotate 180");
    const std::string src = add_source(registry, test::pdf_file(objects));
    PageModel page = source_page(src, 0);
    // The size equals the source's, so the scale is 1 and only the half turn moves the word.
    page.resize = PageResize{400, 200};
    const auto out = exported({page});
    const QpdfView view = qpdf_view(out);
    // The turn has to be in the content now; a /Rotate kept as well would turn the page twice.
    EXPECT_FALSE(view.page(0).contains("/Rotate"));
    // Turned by half a circle, the word that stood near the top left now stands near the bottom right.
    const std::string words = run("pdftotext -bbox " + quoted(out) + " -");
    const auto at = words.find("xMin=\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::stod(words.substr(at + 6)), 200);
}

TEST_F(PageExport, BlankPagesHaveTheirSize) {
    const auto out = exported({blank_page(200, 300), blank_page(595.276F, 841.89F)});
    const QpdfView view = qpdf_view(out);
    EXPECT_EQ(view.page(0).at("/MediaBox"), nlohmann::json::parse("[0, 0, 200, 300]"));
    // The fractional size shows that page sizes are not rounded to whole points.
    EXPECT_NE(pdfinfo(out, 1).find("size:  595.276 x 841.89 pts"), std::string::npos) << pdfinfo(out, 1);
}

}  // namespace
}  // namespace qv
