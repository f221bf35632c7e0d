#include <gtest/gtest.h>

#include "export/export_document.hpp"
#include "export/tests/support.hpp"
#include "imgcodec/encode.hpp"

namespace qv {
namespace {

using namespace qv::testing;

constexpr const char* sans = "liberationsans-regular.ttf#0";
constexpr const char* david = "davidclm-medium.otf#0";

DecorationStyle style_of(const char* font, float size = 14) {
    return {font, size, "#000000", 20};
}

using DecorationsExport = ExportTest;

// Dark pixels in the band of rows [top, bottom) of the page, as fractions of its height.
int dark_in_rows(const Picture& p, float top, float bottom) {
    int dark = 0;
    for (int y = static_cast<int>(top * p.height); y < static_cast<int>(bottom * p.height); ++y)
        for (int x = 0; x < p.width; ++x) dark += p.at(x, y) < 128;
    return dark;
}

TEST_F(DecorationsExport, HeadersNumbersAndWatermarksAreDrawnOnTheirPagesWithEachFontEmbeddedOnce) {
    const std::string src =
        add_source(registry, test::pdf_file(text_page_objects({"", "", "", ""}, 400, 300)));
    std::vector<PageModel> pages;
    for (std::uint64_t i = 0; i < 4; ++i) pages.push_back(source_page(src, i));
    pages[1].rotation = 90;
    pages[2].crop = CropSpec{{0, 0, 200, 150}, false};
    pages[3].resize = PageResize{612, 792};
    DocumentModel document = document_of(pages);
    document.name = "Appeal";
    document.decorations.header = HeaderFooter{"", "בית המשפט {name}", "", "", style_of(david)};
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
    std::size_t cid = 0;
    for (std::size_t at = fonts.find("CID"); at != std::string::npos; at = fonts.find("CID", at + 1)) ++cid;
    EXPECT_EQ(cid, 2u) << fonts;  // "CID TrueType" and "CID Type 0C" lines, one a face
}

TEST_F(DecorationsExport, AWatermarkImageIsCentredAndTurned) {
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
    Picture level = picture(path, 0, 72);
    EXPECT_LT(level.at(200, 200), 128);
    EXPECT_LT(level.at(55, 130), 128);
    EXPECT_GT(level.at(45, 200), 200);
    EXPECT_GT(level.at(200, 120), 200);
    EXPECT_GT(picture(path, 1, 72).at(200, 200), 200);  // not on the second page

    document.decorations.watermark->angle = 90;
    path = exported(document, "logo-turned.pdf");
    const Picture turned = picture(path, 0, 72);
    EXPECT_LT(turned.at(200, 55), 128);
    EXPECT_GT(turned.at(100, 200), 200);

    document.decorations.watermark->image_asset_id = "missing";
    const auto missing = export_document_file(document, {}, scratch("none.pdf"), {registry, assets});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), EngineError::unknown_asset("missing"));
}

}  // namespace
}  // namespace qv
