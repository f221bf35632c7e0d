#include "annex/export.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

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
        test::add_source(sources, test::heavy_page(i), id);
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

// A page of text alone: a few hundred bytes.
Bytes light_page() {
    return test::pdf_file(
        test::one_page("BT /F1 12 Tf 20 100 Td (light) Tj ET",
                       "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"));
}

// Parts are what adding the rows one by one would cut, however unevenly the rows' pages weigh:
// here many light pages stand beside few heavy ones, so that counting pages guesses wrong.
TEST(AnnexExport, CutsWhereAddingRowsOneByOneWould) {
    SourceRegistry sources;
    AssetStore assets;
    AnnexProject project;
    AnnexDocuments docs;
    test::add_source(sources, light_page(), "light");
    // Each row: heavy pages, then light pages.
    const std::vector<std::pair<int, int>> rows = {{1, 0}, {0, 12}, {2, 0}, {0, 1}, {1, 9}, {0, 30},
                                                   {1, 1}, {0, 2},  {2, 4}, {1, 0}, {0, 3}};
    unsigned seed = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        DocumentModel doc;
        doc.id = "d" + std::to_string(r);
        doc.name = doc.id;
        for (int h = 0; h < rows[r].first; ++h) {
            const std::string id = "heavy" + std::to_string(seed);
            test::add_source(sources, test::heavy_page(seed++), id);
            PageModel page;
            page.id = id;
            page.source = PdfPageRef{id, 0};
            doc.pages.push_back(page);
        }
        for (int l = 0; l < rows[r].second; ++l) {
            PageModel page;
            page.id = "l" + std::to_string(l);
            page.source = PdfPageRef{"light", 0};
            doc.pages.push_back(page);
        }
        AnnexRow row;
        row.id = "r" + std::to_string(r);
        row.doc_id = doc.id;
        project.rows.push_back(row);
        docs.emplace(doc.id, std::move(doc));
    }
    project.settings.split_mb = 0.5F;
    const std::uint64_t limit = part_limit(0.5F);

    // The cuts of the one-by-one reading: a row joins the part when the part with it fits. Parts are
    // told apart by their pages, since a file's length may change by a byte with the second its date
    // is written in.
    std::vector<std::uint64_t> expected;
    std::vector<std::size_t> current;
    std::uint64_t pending = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::size_t> with = current;
        with.push_back(r);
        auto built = build_annex({project, docs, sources, assets, false, with, nullptr});
        ASSERT_TRUE(built);
        if (built->bytes.size() > limit && !current.empty()) {
            expected.push_back(pending);
            current = {r};
            auto alone = build_annex({project, docs, sources, assets, false, current, nullptr});
            ASSERT_TRUE(alone);
            pending = alone->report.page_count;
        } else {
            current = std::move(with);
            pending = built->report.page_count;
        }
    }
    expected.push_back(pending);
    ASSERT_GT(expected.size(), 3U);

    const auto output = export_annex(project, docs, sources, assets, false, nullptr);
    ASSERT_TRUE(output) << output.error().detail;
    std::vector<std::uint64_t> pages;
    for (const Bytes& part : output->parts) pages.push_back(test::qpdf_json(part, "pages")["pages"].size());
    EXPECT_EQ(pages, expected);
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
