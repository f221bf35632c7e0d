#include "annex/builder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

// A page of 200 × 200 points with a word in its middle, to tell pages apart by their text.
Bytes page_with(std::string_view word) {
    return test::pdf_file(
        test::one_page("BT /F1 12 Tf 60 100 Td (" + std::string(word) + ") Tj ET",
                       "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"));
}

AnnexRow file_row(std::string id, std::string doc, std::string title) {
    AnnexRow row;
    row.id = std::move(id);
    row.doc_id = std::move(doc);
    row.title = std::move(title);
    return row;
}

AnnexRow kind_row(std::string id, AnnexRowKind kind, std::string title = "") {
    AnnexRow row;
    row.id = std::move(id);
    row.kind = kind;
    row.title = std::move(title);
    return row;
}

struct Builder : ::testing::Test {
    SourceRegistry sources;
    AssetStore assets;
    AnnexInput input;

    void SetUp() override {
        // Three documents of 2, 1 and 3 pages; each page shows its own word.
        const std::vector<std::vector<std::string>> words = {
            {"alpha1", "alpha2"}, {"beta1"}, {"gamma1", "gamma2", "gamma3"}};
        for (std::size_t d = 0; d < words.size(); ++d) {
            DocumentModel doc;
            doc.id = "d" + std::to_string(d);
            doc.name = "doc" + std::to_string(d) + ".pdf";
            for (const std::string& word : words[d]) {
                test::add_source(sources, page_with(word), word);
                PageModel page;
                page.id = word;
                page.source = PdfPageRef{word, 0};
                doc.pages.push_back(std::move(page));
            }
            input.docs.emplace(doc.id, std::move(doc));
        }
        input.project.name = "תיק";
        input.project.rows = {kind_row("toc", AnnexRowKind::Toc),
                              kind_row("g1", AnnexRowKind::Group, "קבוצה ראשונה"),
                              file_row("r1", "d0", "חוזה"),
                              file_row("r2", "d1", "מכתב"),
                              kind_row("g2", AnnexRowKind::Group, "קבוצה שנייה"),
                              file_row("r3", "d2", "חשבונית")};
    }

    BuiltAnnex build(bool fast = false) {
        auto built = build_annex({input.project, input.docs, sources, assets, fast, std::nullopt, nullptr});
        EXPECT_TRUE(built) << (built ? "" : built.error().detail);
        return built ? std::move(*built) : BuiltAnnex{};
    }
};

// The output page index (from 0) that a link annotation or outline destination leads to.
std::size_t page_of_destination(const test::QpdfView& view, const nlohmann::json& annotation) {
    nlohmann::json dest = annotation.contains("/Dest") ? view.follow(annotation["/Dest"])
                                                       : view.follow(view.follow(annotation["/A"])["/D"]);
    const std::string target = dest[0].get<std::string>();
    for (std::size_t i = 0; i < view.pages.size(); ++i)
        if (view.pages[i] == target) return i;
    return SIZE_MAX;
}

TEST_F(Builder, HebrewBundleWithGroupsLeadsEveryLinkAndBookmarkToItsPage) {
    const BuiltAnnex built = build();
    const auto path = test::scratch_file("bundle.pdf", built.bytes);
    ASSERT_TRUE(test::qpdf_accepts(path));
    // Contents, cover 1, two pages, cover 2, one page, cover 3, three pages.
    ASSERT_EQ(built.report.page_count, 10U);
    EXPECT_EQ(built.report.toc_pages, 1U);
    const std::vector<std::string> page_words = {"",      "", "alpha1", "alpha2", "",
                                                 "beta1", "", "gamma1", "gamma2", "gamma3"};
    for (std::size_t i = 0; i < page_words.size(); ++i) {
        if (page_words[i].empty()) continue;
        EXPECT_NE(test::page_text(path, i).find(page_words[i]), std::string::npos) << i;
    }

    ASSERT_EQ(built.report.placements.size(), 3U);
    const AnnexPlacement& third = built.report.placements[2];
    EXPECT_EQ(third.row_id, "r3");
    EXPECT_EQ(third.full_label, "נספח 3");
    EXPECT_EQ(third.cover_page, std::optional<std::uint64_t>(6));
    EXPECT_EQ(third.first_page, std::optional<std::uint64_t>(7));
    EXPECT_EQ(third.page_count, 3U);
    EXPECT_EQ(third.display_first, std::optional<std::string>("4"));

    // Printed numbers: document pages count from 1, covers and contents do not.
    const std::vector<std::pair<std::size_t, std::string>> printed = {{2, "1"}, {3, "2"}, {5, "3"}, {9, "6"}};
    for (const auto& [page, number] : printed) {
        const auto words = test::page_words(path, page);
        const bool found = std::any_of(words.begin(), words.end(), [&](const test::PageWord& w) {
            return w.text == number && w.y1 < 40;  // at the bottom of the page
        });
        EXPECT_TRUE(found) << "page " << page;
    }
    // The cover shows where its exhibit starts.
    EXPECT_NE(test::page_text(path, 6).find("4"), std::string::npos);

    // The contents' rows lead to the first document page of each exhibit.
    const test::QpdfView view = test::qpdf_view(path);
    const nlohmann::json annots = view.follow(view.page(0)["/Annots"]);
    std::vector<std::size_t> targets;
    for (const auto& annotation : annots)
        targets.push_back(page_of_destination(view, view.follow(annotation)));
    std::sort(targets.begin(), targets.end());
    // Two group headings (at their first exhibits' pages) and three exhibits.
    EXPECT_EQ(targets, (std::vector<std::size_t>{1, 2, 5, 6, 7}));

    // Bookmarks: the contents, then each group holding its exhibits, each at its cover.
    const nlohmann::json outlines = test::qpdf_json(built.bytes, "outlines")["outlines"];
    ASSERT_EQ(outlines.size(), 3U) << outlines;
    EXPECT_EQ(outlines[0]["title"], "תוכן עניינים");
    EXPECT_EQ(outlines[0]["destpageposfrom1"], 1);
    EXPECT_EQ(outlines[1]["title"], "קבוצה ראשונה");
    ASSERT_EQ(outlines[1]["kids"].size(), 2U);
    EXPECT_EQ(outlines[1]["kids"][0]["title"], "נספח 1 – חוזה");
    EXPECT_EQ(outlines[1]["kids"][0]["destpageposfrom1"], 2);
    EXPECT_EQ(outlines[1]["kids"][1]["destpageposfrom1"], 5);
    EXPECT_EQ(outlines[2]["kids"][0]["title"], "נספח 3 – חשבונית");
    EXPECT_EQ(outlines[2]["kids"][0]["destpageposfrom1"], 7);

    // Page labels follow the printed numbers; pages without one are named.
    const nlohmann::json pages = test::qpdf_json(built.bytes, "pages")["pages"];
    ASSERT_EQ(pages.size(), 10U);
    EXPECT_EQ(pages[0]["label"]["/P"], "u:תוכן עניינים");
    EXPECT_EQ(pages[1]["label"]["/P"], "u:נספח 1");
    EXPECT_EQ(pages[2]["label"]["/S"], "/D");
    EXPECT_EQ(pages[2]["label"]["/St"], 1);
    EXPECT_EQ(pages[5]["label"]["/St"], 3);
    EXPECT_EQ(pages[7]["label"]["/St"], 4);
}

// How often `part` occurs in the words joined by spaces. MuPDF gives the pieces of a line of the
// contents (label, title, leaders, number) without spaces between them when they follow from right
// to left, so a title is looked for as a part of the line.
std::size_t occurrences(const std::vector<std::string>& words, const std::string& part) {
    std::string text;
    for (const std::string& word : words) text += word + " ";
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// In a right-to-left bundle, an English title reads as it is written on its cover and in the contents,
// and a Hebrew title with a number and a Latin name reads in order, in Poppler and in MuPDF alike.
TEST_F(Builder, TitlesReadInTheirOwnDirectionOnCoversAndInTheContents) {
    input.project.settings.stamp = true;
    input.project.rows[2].title = "002-trivial-libre-office-writer";
    input.project.rows[3].title = "מכתב 2024 של David Cohen נגד 15 אחרים";
    const BuiltAnnex built = build(true);
    const auto path = test::scratch_file("titles.pdf", built.bytes);
    for (const test::TextReader reader : {test::TextReader::Poppler, test::TextReader::MuPdf}) {
        SCOPED_TRACE(reader == test::TextReader::Poppler ? "poppler" : "mupdf");
        const std::vector<std::string> words = test::extracted_words(path, reader);
        const std::string all = testing::PrintToString(words);
        EXPECT_EQ(occurrences(words, "002-trivial-libre-office-writer"), 2U) << all;  // cover and contents
        EXPECT_EQ(occurrences(words, "trivial-libre-office-writer-002"), 0U) << all;
        EXPECT_EQ(occurrences(words, "מכתב 2024 של David Cohen נגד 15 אחרים"), 2U) << all;
        EXPECT_GE(occurrences(words, "נספח 1"), 1U) << all;  // the stamp
    }
}

TEST_F(Builder, NumbersAndStampsFollowTheSettings) {
    AnnexSettings& s = input.project.settings;
    s.rtl = false;
    s.label_prefix = "Exhibit";
    s.covers = false;
    s.stamp = true;
    s.stamp_mode = StampMode::Extend;
    s.page_number_format = "{n} / {total}";
    s.restart_each_annex = true;
    s.page_start_number = 5;
    input.project.rows.erase(input.project.rows.begin());  // no contents
    const BuiltAnnex built = build(true);
    const auto path = test::scratch_file("plain.pdf", built.bytes);
    ASSERT_EQ(built.report.page_count, 6U);
    EXPECT_EQ(built.report.toc_pages, 0U);
    // Poppler joins "5 / 6" into one word, its spaces being narrower than it takes for a word's end.
    const auto number = [&](std::size_t page) {
        std::string text = test::page_text(path, page);
        std::erase(text, ' ');
        return text;
    };
    EXPECT_NE(number(0).find("5/6"), std::string::npos);
    EXPECT_NE(number(1).find("6/6"), std::string::npos);
    EXPECT_NE(number(2).find("5/6"), std::string::npos);  // each exhibit starts again
    EXPECT_NE(test::page_text(path, 0).find("Exhibit 1"), std::string::npos);
    EXPECT_EQ(test::page_text(path, 1).find("Exhibit"), std::string::npos);  // only on the first page
    // The stamp's band made the first page taller; the second keeps its size.
    const test::QpdfView view = test::qpdf_view(path);
    const auto height = [&](std::size_t i) { return view.page(i)["/MediaBox"][3].get<double>(); };
    EXPECT_GT(height(0), 200.0 + 20);
    EXPECT_NEAR(height(1), 200.0, 0.01);
}

// The page label a viewer shows for each page, read from qpdf's view of the file's /PageLabels.
std::vector<std::string> shown_labels(const Bytes& bytes) {
    const nlohmann::json file = test::qpdf_json(bytes, "pagelabels,pages");
    std::vector<std::string> shown;
    for (std::size_t page = 0; page < file["pages"].size(); ++page) {
        std::size_t start = 0;
        nlohmann::json label;
        for (const nlohmann::json& range : file["pagelabels"])
            if (range["index"].get<std::size_t>() <= page) {
                start = range["index"];
                label = range["label"];
            }
        std::string text = label.contains("/P") ? label["/P"].get<std::string>().substr(2) : "";
        if (label.contains("/S"))
            text += std::to_string(label.value("/St", 1LL) + static_cast<long long>(page - start));
        shown.push_back(text);
    }
    return shown;
}

TEST_F(Builder, PageLabelsShowTheNumbersPrintedFromAnyStart) {
    AnnexSettings& s = input.project.settings;
    s.covers = false;
    input.project.rows.erase(input.project.rows.begin());  // no contents
    for (const std::int64_t start : {0, -2, 3}) {
        s.page_start_number = start;
        const BuiltAnnex built = build(true);
        const auto path = test::scratch_file("numbered-from.pdf", built.bytes);
        ASSERT_TRUE(test::qpdf_accepts(path)) << start;
        const std::vector<std::string> labels = shown_labels(built.bytes);
        ASSERT_EQ(labels.size(), 6U);
        for (std::size_t page = 0; page < labels.size(); ++page) {
            const std::string printed = std::to_string(start + static_cast<std::int64_t>(page));
            EXPECT_EQ(labels[page], printed) << "from " << start;
            const auto words = test::page_words(path, page);
            EXPECT_TRUE(std::any_of(words.begin(), words.end(),
                                    [&](const test::PageWord& w) { return w.text == printed && w.y1 < 40; }))
                << "from " << start << ", page " << page;
        }
        // No label starts below 1, which the file format forbids.
        EXPECT_EQ(test::uncompressed_text(built.bytes).find("/St -"), std::string::npos);
        EXPECT_EQ(test::uncompressed_text(built.bytes).find("/St 0"), std::string::npos);
    }
}

TEST_F(Builder, AnExhibitKeepsItsSourcesBookmarksForThePagesItTakes) {
    // Three pages with a bookmark each; the exhibit takes pages 2 and 3.
    const Bytes outlined =
        test::pdf_file({"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                        "<< /Type /Outlines /First 7 0 R /Last 9 0 R /Count 3 >>",
                        "<< /Title (Intro) /Parent 6 0 R /Next 8 0 R /Dest [3 0 R /Fit] >>",
                        "<< /Title (Middle) /Parent 6 0 R /Prev 7 0 R /Next 9 0 R /Dest [4 0 R /Fit] >>",
                        "<< /Title (End) /Parent 6 0 R /Prev 8 0 R /Dest [5 0 R /Fit] >>"});
    test::add_source(sources, outlined, "outlined");
    DocumentModel doc;
    doc.id = "o";
    doc.name = "o.pdf";
    for (std::uint64_t i = 0; i < 3; ++i) {
        PageModel page;
        page.id = "o" + std::to_string(i);
        page.source = PdfPageRef{"outlined", i};
        doc.pages.push_back(std::move(page));
    }
    input.docs.emplace("o", std::move(doc));
    AnnexRow row = file_row("ro", "o", "ספר");
    row.page_ranges = "2-3";
    input.project.rows = {row};
    input.project.settings.source_bookmarks = true;
    const nlohmann::json outlines = test::qpdf_json(build().bytes, "outlines")["outlines"];
    ASSERT_EQ(outlines.size(), 1U) << outlines;
    EXPECT_EQ(outlines[0]["destpageposfrom1"], 1);  // the cover
    const nlohmann::json& kids = outlines[0]["kids"];
    ASSERT_EQ(kids.size(), 2U) << outlines;
    EXPECT_EQ(kids[0]["title"], "Middle");
    EXPECT_EQ(kids[0]["destpageposfrom1"], 2);
    EXPECT_EQ(kids[1]["title"], "End");
    EXPECT_EQ(kids[1]["destpageposfrom1"], 3);

    input.project.settings.bookmarks = false;  // no outline at all, whatever the sources hold
    EXPECT_TRUE(test::qpdf_json(build().bytes, "outlines")["outlines"].empty());
}

TEST_F(Builder, SourceBookmarksKeepTheirPlaceOnThePage) {
    // The first bookmark opens at a point of its page, the second keeps only its top, the third none.
    const Bytes outlined =
        test::pdf_file({"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                        "<< /Type /Outlines /First 7 0 R /Last 9 0 R /Count 3 >>",
                        "<< /Title (Point) /Parent 6 0 R /Next 8 0 R /Dest [3 0 R /XYZ 50 150 2] >>",
                        "<< /Title (Top) /Parent 6 0 R /Prev 7 0 R /Next 9 0 R /A << /S /GoTo /D [4 0 R /XYZ "
                        "null 120 0] >> >>",
                        "<< /Title (Page) /Parent 6 0 R /Prev 8 0 R /Dest [5 0 R /Fit] >>"});
    test::add_source(sources, outlined, "placed");
    DocumentModel doc;
    doc.id = "p";
    doc.name = "p.pdf";
    for (std::uint64_t i = 0; i < 3; ++i) {
        PageModel page;
        page.id = "p" + std::to_string(i);
        page.source = PdfPageRef{"placed", i};
        doc.pages.push_back(std::move(page));
    }
    input.docs.emplace("p", std::move(doc));
    input.project.rows = {file_row("rp", "p", "מפה")};
    input.project.settings.source_bookmarks = true;
    input.project.settings.covers = false;
    // As it stands, then fitted to A4: 200 points become 595.276, centred on the taller page.
    const float scale = 595.276F / 200, rise = (841.89F - 595.276F) / 2;
    for (const bool fit : {false, true}) {
        input.project.settings.fit_to_a4 = fit;
        const Bytes bytes = build().bytes;
        ASSERT_TRUE(test::qpdf_accepts(test::scratch_file("placed.pdf", bytes)));
        const test::QpdfView view = test::qpdf_view(test::scratch_file("placed.pdf", bytes));
        const nlohmann::json kids = test::qpdf_json(bytes, "outlines")["outlines"][0]["kids"];
        ASSERT_EQ(kids.size(), 3U) << kids;
        const auto dest = [&](std::size_t i) { return view.follow(view.object(kids[i]["object"])["/Dest"]); };
        const auto near = [](const nlohmann::json& value, float expected) {
            return value.is_number() && std::abs(value.get<double>() - expected) < 0.05;
        };
        const nlohmann::json point = dest(0), top = dest(1), page = dest(2);
        EXPECT_EQ(point[1], "/XYZ");
        EXPECT_TRUE(near(point[2], fit ? 50 * scale : 50)) << point;
        EXPECT_TRUE(near(point[3], fit ? 150 * scale + rise : 150)) << point;
        EXPECT_TRUE(near(point[4], 2)) << point;
        EXPECT_TRUE(top[2].is_null() && top[4].is_null()) << top;
        EXPECT_TRUE(near(top[3], fit ? 120 * scale + rise : 120)) << top;
        EXPECT_TRUE(page[2].is_null() && page[3].is_null() && page[4].is_null()) << page;
    }
}

TEST_F(Builder, AStampMakesRoomOnlyOnPagesWhoseTopIsTaken) {
    // A word at the top of its page, where the stamp would cover it; the other exhibits' words sit
    // in the middle of theirs.
    test::add_source(sources,
                     test::pdf_file(test::one_page(
                         "BT /F1 12 Tf 60 188 Td (topword) Tj ET",
                         "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>")),
                     "top");
    DocumentModel doc;
    doc.id = "t";
    doc.name = "t.pdf";
    PageModel page;
    page.id = "t0";
    page.source = PdfPageRef{"top", 0};
    doc.pages.push_back(page);
    input.docs.emplace("t", std::move(doc));
    input.project.rows = {file_row("r1", "d0", "a"), file_row("rt", "t", "b"), file_row("r3", "d2", "c")};
    AnnexSettings& s = input.project.settings;
    s.covers = false;
    s.stamp = true;
    s.stamp_mode = StampMode::Auto;
    const auto path = test::scratch_file("auto.pdf", build().bytes);
    const auto top_of = [&](std::size_t index, std::string_view text) {
        for (const test::PageWord& word : test::page_words(path, index))
            if (word.text == text) return word.y1;
        return -1.0;
    };
    // Pages 0, 2 and 3 keep their content where it was; page 2 is the second exhibit's.
    EXPECT_NEAR(top_of(0, "alpha1"), top_of(1, "alpha2"), 0.01);
    const double moved = top_of(2, "topword");
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, 188 + 12 - 10);  // shrunk below the stamp's band
    EXPECT_NEAR(top_of(3, "gamma1"), top_of(4, "gamma2"), 0.01);
}

// A scanned page is dark to its edges: its number stands on a white ground of its own and can be
// read, where it was drawn black on black.
TEST_F(Builder, APageNumberIsLegibleOverAScannedPage) {
    test::add_source(sources, test::pdf_file(test::one_page("0.1 g 0 0 200 200 re f", "<< >>")), "dark");
    DocumentModel doc;
    doc.id = "s";
    doc.name = "scan.pdf";
    PageModel page;
    page.id = "s0";
    page.source = PdfPageRef{"dark", 0};
    doc.pages.push_back(page);
    input.docs.emplace("s", std::move(doc));
    input.project.rows = {file_row("r1", "s", "scan")};
    input.project.settings.covers = false;
    input.project.settings.page_number_size = 20;
    const auto path = test::scratch_file("dark.pdf", build().bytes);
    // The number's band: 22 points above the bottom, 20 high, in the middle of the page.
    const test::Picture picture = test::picture(path, 0, 72);
    int light = 0, dark = 0;
    for (int y = 200 - 22 - 20; y < 200 - 22; ++y)
        for (int x = 85; x < 115; ++x) (picture.at(x, y) > 200 ? light : dark) += 1;
    EXPECT_GT(light, 100);
    EXPECT_GT(dark, 20);  // the digit itself
    // Away from the number the page is as dark as it was.
    EXPECT_LT(picture.at(100, 100), 60);
}

TEST_F(Builder, APlanWithoutPagesIsRefused) {
    AnnexRow missing = file_row("m", "nowhere", "t");
    missing.page_ranges = "1";  // against a document of no pages this selects nothing
    AnnexRow excluded = file_row("x", "d0", "t");
    excluded.include = false;
    input.project.rows = {kind_row("g", AnnexRowKind::Group, "x"), missing, excluded};
    auto built = build_annex({input.project, input.docs, sources, assets, false, std::nullopt, nullptr});
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(built.error().detail, "no pages to export — add documents and include them");
}

}  // namespace
}  // namespace qv
