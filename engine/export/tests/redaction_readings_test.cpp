// Pages whose secret only a careful reading finds under the area: operations with more operands than
// their operator takes (viewers read the last ones, one renderer the first ones) and Type 3 fonts
// whose glyphs draw away from their origin. Each is exported in both modes and the secret looked for
// in every decoded byte of the written file, in what Poppler reads from it and, for the picture of
// secure mode, in the pixels outside the area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "export/tests/support.hpp"

namespace qv {
namespace {

using namespace qv::testing;
using test::stream_body;

// The area covers the top of the page, down to y = 600. "Beside" (and, where a case draws it, a
// form's "Kept") stands just below it, inside kVisible; nothing else outside the area shows anything.
constexpr float kAreaBottom = 600;
struct Box {
    float x0, y0, x1, y1;
};
constexpr Box kVisible{60, 548, 230, 582};

struct Reading {
    const char* what;
    std::string content;             // drawn after "Beside"
    std::vector<std::string> extra;  // objects 7 on; the resources name /T3 7 0 R and /Fm 8 0 R
    std::string resources = {};
};

const char* const kHelvetica =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// A Type 3 font whose glyphs S, E, C, R and T are bars; `entries` give its FontBBox and FontMatrix.
std::vector<std::string> bar_font(const std::string& entries, const std::string& bar) {
    return {"<< /Type /Font /Subtype /Type3 " + entries +
                " /CharProcs << /S 8 0 R /E 8 0 R /C 8 0 R /R 8 0 R /T 8 0 R >> /Encoding << /Type /Encoding "
                "/Differences [67 /C 69 /E 82 /R 83 /S 84 /T] >> /FirstChar 67 /LastChar 84 "
                "/Widths [600 0 600 0 0 0 0 0 0 0 0 0 0 0 0 600 600 600] >>",
            stream_body("", "600 0 d0 " + bar + " re f")};
}

std::vector<Reading> readings() {
    return {
        // Viewers: [1 1 0 1 0 400], the line sheared up into the area. The first six: far below it.
        {"seven-operand cm", "q 1 1 1 0 1 0 400 cm BT /F1 10 Tf 72 150 Td (SECRET) Tj ET Q", {}},
        {"three-operand Td", "BT /F1 10 Tf 72 300 700 Td (SECRET) Tj ET", {}},
        {"twelve-number Tm", "BT /F1 10 Tf 1 0 0 1 72 300 1 0 0 1 300 700 Tm (SECRET) Tj ET", {}},
        {"two-string Tj", "BT /F1 10 Tf 72 700 Td (Harmless) (SECRET) Tj ET", {}},
        // Glyphs drawn three em above their origin at 550, by the matrix or by the procedure.
        {"translated Type 3 font", "BT /T3 20 Tf 300 550 Td (SECRET) Tj ET",
         bar_font("/FontBBox [0 0 600 700] /FontMatrix [0.001 0 0 0.001 0 3]", "0 0 600 700")},
        {"Type 3 font with a zero FontBBox", "BT /T3 20 Tf 300 550 Td (SECRET) Tj ET",
         bar_font("/FontBBox [0 0 0 0] /FontMatrix [0.001 0 0 0.001 0 0]", "0 3000 600 700")},
        // The glyph under the area draws the secret; a form beside it shows text in the font it
        // inherits, which the pruning of unshown glyphs must follow.
        {"font inherited by a form",
         "BT /T3 20 Tf 300 650 Td (b) Tj ET BT /F1 12 Tf ET q 1 0 0 1 150 560 cm /Fm Do Q",
         {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /b 9 0 R >> /Encoding << /Type /Encoding /Differences [98 /b] >> /FirstChar 98 "
          "/LastChar 98 /Widths [1000] /Resources << /Font << /F1 5 0 R >> >> >>",
          stream_body("/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << >>",
                      "BT 0 2 Td (Kept) Tj ET"),
          stream_body("", "1000 0 d0 BT /F1 800 Tf 0 100 Td (SECRET) Tj ET")}},
    };
}

Bytes reading_file(const Reading& reading) {
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << "
        "/F1 5 0 R /T3 7 0 R >> /XObject << /Fm 8 0 R >> >> >>",
        stream_body("", "BT /F1 12 Tf 72 560 Td (Beside) Tj ET\n" + reading.content),
        kHelvetica,
        "<< >>",
    };
    objects.insert(objects.end(), reading.extra.begin(), reading.extra.end());
    // A case that draws no Type 3 font or form still names them: empty placeholders.
    while (objects.size() < 8) objects.emplace_back("<< >>");
    return test::pdf_file(objects);
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Dark pixels of the written page outside the area and outside kVisible, a row of margin kept
// from the area's edge for the picture's compression.
int stray_ink(const std::filesystem::path& file) {
    constexpr int kDpi = 36;
    const test::Picture page = test::picture(file, 0, kDpi);
    const float scale = kDpi / 72.0F;
    int dark = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const float px = (x + 0.5F) / scale, py = 792 - (y + 0.5F) / scale;
            if (py > kAreaBottom - 4) continue;
            if (px >= kVisible.x0 && px <= kVisible.x1 && py >= kVisible.y0 && py <= kVisible.y1) continue;
            dark += page.at(x, y) < 128;
        }
    return dark;
}

class RedactionReadings : public ::testing::TestWithParam<RedactionMode> {
  protected:
    SourceRegistry registry;
    AssetStore assets;
};

TEST_P(RedactionReadings, TheSecretGoesAsViewersReadTheContent) {
    for (const Reading& reading : readings()) {
        SCOPED_TRACE(reading.what);
        const Bytes source = reading_file(reading);
        ASSERT_NE(lower(test::uncompressed_text(source)).find("secret"), std::string::npos);
        const std::string src = add_source(registry, source, std::string("reading-") + reading.what);
        DocumentModel document = document_of({source_page(src, 0)});
        Obj area;
        area.id = "r";
        area.box = {0, 0, 612, 792 - kAreaBottom};
        area.body = RedactionObject{};
        document.pages[0].objects.push_back(area);
        ExportOptions options;
        options.redaction_mode = GetParam();
        const std::filesystem::path target = scratch("reading.pdf");
        const Result<ExportedFile> exported =
            export_document_file(document, options, target, {registry, assets});
        ASSERT_TRUE(exported.has_value()) << exported.error();
        EXPECT_TRUE(exported->verify.empty());

        EXPECT_EQ(lower(test::uncompressed_text(read_file(target))).find("secret"), std::string::npos)
            << "in the file's bytes";
        const std::string shown = lower(run("pdftotext " + quoted(target) + " -"));
        EXPECT_EQ(shown.find("secret"), std::string::npos) << "read by Poppler";
        if (GetParam() == RedactionMode::Precise) {
            EXPECT_TRUE(exported->report.flattenedPages.empty());
            EXPECT_NE(shown.find("beside"), std::string::npos);
        }
        EXPECT_LE(stray_ink(target), 2) << "drawn outside the area";
    }
}

// Where readers draw different things (here MuPDF shows the first operand, the others nothing), no
// reading is trusted: precise mode makes the page a picture, and both modes say why.
TEST_P(RedactionReadings, ContentThatReadersReadDifferentlyIsNamed) {
    Reading reading{"disputed Tj", "BT /F1 10 Tf 72 700 Td (SECRET) 5 Tj ET", {}};
    const std::string src = add_source(registry, reading_file(reading), "disputed");
    DocumentModel document = document_of({source_page(src, 0)});
    Obj area;
    area.id = "r";
    area.box = {0, 0, 612, 792 - kAreaBottom};
    area.body = RedactionObject{};
    document.pages[0].objects.push_back(area);
    ExportOptions options;
    options.redaction_mode = GetParam();
    const std::filesystem::path target = scratch("disputed.pdf");
    const Result<ExportedFile> exported = export_document_file(document, options, target, {registry, assets});
    ASSERT_TRUE(exported.has_value()) << exported.error();
    EXPECT_EQ(exported->report.flattenedPages, std::vector<std::uint64_t>{0});
    EXPECT_TRUE(std::ranges::any_of(exported->report.issues,
                                    [](const auto& issue) { return issue.code == "readDifferently"; }));
    EXPECT_EQ(lower(test::uncompressed_text(read_file(target))).find("secret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothModes, RedactionReadings,
                         ::testing::Values(RedactionMode::Precise, RedactionMode::Secure),
                         [](const auto& mode) {
                             return mode.param == RedactionMode::Precise ? "Precise" : "Secure";
                         });

}  // namespace
}  // namespace qv
