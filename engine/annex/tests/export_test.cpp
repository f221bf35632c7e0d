#include "annex/export.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <sstream>

#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

// A page that carries 200 kB of noise as an image, which no compression makes smaller.
Bytes heavy_page(unsigned seed) {
    std::mt19937 random(seed);
    std::string samples(200 * 1000, '\0');
    for (char& c : samples) c = static_cast<char>(random() & 0xFF);
    return test::pdf_file(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im 5 0 R "
         ">> >> /Contents 4 0 R >>",
         test::stream_body("", "q 200 0 0 200 0 0 cm /Im Do Q"),
         test::stream_body("/Type /XObject /Subtype /Image /Width 200 /Height 1000 "
                           "/ColorSpace /DeviceGray /BitsPerComponent 8",
                           samples)});
}

TEST(AnnexExport, SplitsBetweenRowsUnderTheLimit) {
    SourceRegistry sources;
    AssetStore assets;
    AnnexProject project;
    AnnexDocuments docs;
    AnnexRow toc;
    toc.id = "toc";
    toc.kind = AnnexRowKind::Toc;
    project.rows.push_back(toc);
    for (unsigned i = 0; i < 4; ++i) {
        const std::string id = "d" + std::to_string(i);
        test::add_source(sources, heavy_page(i), id);
        DocumentModel doc;
        doc.id = id;
        doc.name = id;
        PageModel page;
        page.id = id;
        page.source = PdfPageRef{id, 0};
        doc.pages.push_back(page);
        docs.emplace(id, std::move(doc));
        AnnexRow row;
        row.id = "r" + std::to_string(i);
        row.doc_id = id;
        row.title = "מסמך " + std::to_string(i + 1);
        project.rows.push_back(row);
        if (i == 1) {
            AnnexRow nothing;  // a row without pages in the middle neither fails nor splits anything
            nothing.id = "empty";
            nothing.doc_id = id;
            nothing.page_ranges = "9";
            project.rows.push_back(nothing);
        }
    }
    project.settings.split_mb = 0.2F;  // the least limit, half a megabyte
    const auto output = export_annex(project, docs, sources, assets, false, nullptr);
    ASSERT_TRUE(output) << output.error().detail;
    ASSERT_GT(output->pdf.size(), part_limit(0.2F));
    EXPECT_EQ(part_limit(0.2F), 524288U);
    // Two exhibits fit a part and three do not.
    ASSERT_EQ(output->parts.size(), 2U);
    ASSERT_EQ(output->report.parts.size(), 2U);
    for (std::size_t n = 0; n < 2; ++n) {
        EXPECT_LE(output->parts[n].size(), part_limit(0.2F));
        EXPECT_EQ(output->report.parts[n], output->parts[n].size());
        const auto path = test::scratch_file("part" + std::to_string(n + 1) + ".pdf", output->parts[n]);
        EXPECT_TRUE(test::qpdf_accepts(path));
    }
    // The second part numbers its pages afresh and keeps the whole bundle's labels.
    const nlohmann::json outline = test::qpdf_json(output->parts[1], "outlines")["outlines"];
    ASSERT_EQ(outline.size(), 2U) << outline;
    EXPECT_EQ(outline[0]["title"], "נספח 3 – מסמך 3");
    EXPECT_EQ(outline[1]["title"], "נספח 4 – מסמך 4");
    const nlohmann::json pages = test::qpdf_json(output->parts[1], "pages")["pages"];
    ASSERT_EQ(pages.size(), 4U);
    EXPECT_EQ(pages[1]["label"]["/St"], 1);
    // The first part holds the contents, listing only its own exhibits.
    const auto first = test::scratch_file("first.pdf", output->parts[0]);
    const std::string contents = test::page_text(first, 0);
    std::size_t rows = 0;  // each row's dots lead to its page
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);)
        rows += line.find(".....") != std::string::npos ? 1 : 0;
    EXPECT_EQ(rows, 2U) << contents;
    // The whole bundle's report stays the whole bundle's.
    EXPECT_EQ(output->report.page_count, 9U);

    project.settings.split_mb = 50;
    const auto whole = export_annex(project, docs, sources, assets, false, nullptr);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->parts.empty());
    EXPECT_TRUE(whole->report.parts.empty());
}

TEST(AnnexIndex, QuotesEveryTextAndDefusesFormulas) {
    const std::vector<AnnexPlacement> placements = {
        {"r1", "1", "נספח 1", R"(Letter "A")", 0, 1, 3, "5"},
        {"r2", "", "", "=HYPERLINK(\"x\"),\nnext", std::nullopt, 4, 1, std::nullopt},
        {"r3", "2", "נספח 2", "-5 +@", std::nullopt, 5, 2, "7"},
    };
    const std::string text(as_chars(annex_index_csv(placements)));
    EXPECT_EQ(text,
              "\xEF\xBB\xBFנספח,כותרת,עמוד,מספר עמודים\n"
              "\"נספח 1\",\"Letter \"\"A\"\"\",\"5\",3\n"
              "\"\",\"'=HYPERLINK(\"\"x\"\"),\nnext\",\"\",1\n"
              "\"נספח 2\",\"'-5 +@\",\"7\",2\n");
    EXPECT_EQ(annex_index_csv({}).size(), 54U);
    for (const std::string_view start : {"+", "@", "-"}) {
        const std::string line(
            as_chars(annex_index_csv({{"r", "", "", std::string(start) + "x", {}, 0, 1, {}}})));
        EXPECT_NE(line.find("\"'" + std::string(start) + "x\""), std::string::npos) << start;
    }
}

}  // namespace
}  // namespace qv
