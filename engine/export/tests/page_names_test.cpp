// A page's own names (fonts, glyphs) are data, not structure: whatever they are called, the export
// keeps what they draw.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/assemble.hpp"
#include "export/page_export.hpp"
#include "export/tests/support.hpp"

namespace qv {
namespace {

using namespace qv::testing;

class PageNames : public ::testing::Test {
  protected:
    SourceRegistry registry;
    AssetStore assets;

    // The first page of the file exported alone, as a plain export does it, written for Poppler.
    std::filesystem::path exported(Bytes file, const std::string& name) {
        const std::string src = add_source(registry, std::move(file), name);
        OutputDocument output = begin_output(registry, assets, {});
        const DocumentModel document = document_of({source_page(src, 0)});
        EXPECT_TRUE(export_page(output, document, 0, 0, 1).has_value());
        Result<AssembledExport> assembled = assemble_export(std::move(output));
        EXPECT_TRUE(assembled.has_value());
        const std::filesystem::path path = scratch(name + ".pdf");
        if (assembled) write_file(path, assembled->bytes);
        return path;
    }
};

// A court filing's generated font names run /F1, /FB ... /FT; other generators pick names that are
// keys of form fields (/T, /Kids, /Parent), of annotations (/Subtype, /Rect, /P) or of the structure
// tree (/StructParent).
TEST_F(PageNames, TextDrawnWithFontsOfAnyNameKeepsItsText) {
    const std::vector<std::vector<std::string>> name_sets = {{"F1", "FB", "FT"},
                                                             {"T", "Kids", "Parent"},
                                                             {"Subtype", "Rect", "P"},
                                                             {"StructParent", "StructParents", "F2"}};
    for (const auto& names : name_sets) {
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "", ""};
        std::string fonts, content;
        for (std::size_t i = 0; i < names.size(); ++i) {
            fonts += "/" + names[i] + " " + std::to_string(6 + i) + " 0 R ";
            content += "BT /" + names[i] + " 20 Tf 72 " + std::to_string(700 - 40 * i) + " Td (word" +
                       names[i] + ") Tj ET\n";
        }
        objects[2] =
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font 5 0 R >> "
            "/Contents 4 0 R >>";
        objects[3] = test::stream_body("", content);
        objects.push_back("<< " + fonts + ">>");
        for (std::size_t i = 0; i < names.size(); ++i)
            objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");

        const auto out = exported(test::pdf_file(objects), "names" + names.back());
        const std::string text = page_text(out, 0);
        for (const std::string& name : names) EXPECT_NE(text.find("word" + name), std::string::npos) << text;
    }
}

// Type 3 glyphs are named after their characters; a glyph named /T drew nothing once exported.
TEST_F(PageNames, Type3GlyphsNamedLikeFieldKeysStillDraw) {
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /G 5 0 R >> >> "
        "/Contents 4 0 R >>",
        test::stream_body("", "BT /G 100 Tf 100 100 Td (TP) Tj ET"),
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs 6 0 R /Encoding << /Type /Encoding /Differences [80 /P 84 /T] >> /FirstChar 80 "
        "/LastChar 84 /Widths [1000 0 0 0 1000] /Resources << >> >>",
        "<< /T 7 0 R /P 7 0 R /Kids 7 0 R /Parent 7 0 R >>",
        test::stream_body("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"),
    };
    const Picture page = picture(exported(test::pdf_file(objects), "type3"), 0, 72);
    ASSERT_EQ(page.width, 612);
    // Each glyph is a 100-point square: "T" at x 100 to 200, "P" after it, y 592 to 692 from the top.
    EXPECT_LT(page.at(150, 642), 100);
    EXPECT_LT(page.at(250, 642), 100);
    EXPECT_GT(page.at(350, 642), 200);
}

}  // namespace
}  // namespace qv
