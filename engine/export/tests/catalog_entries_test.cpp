/*
 * Checks the bookmarks and page labels that an assembled file carries in its catalog. Sources get
 * their bookmarks from add_outline before they are saved; outputs are filled with placed or blank
 * pages and may be given an outline or labels of their own. The fixture then assembles the output
 * and returns qpdf's JSON of the result. That JSON offers both qpdf's own reading of the outlines
 * and labels and the raw objects, and the tests use the first for titles and targets and the
 * second for exact keys.
 */
#include "export/catalog_entries.hpp"

#include <gtest/gtest.h>

#include <string>

#include "export/assemble.hpp"
#include "writer/tests/fixture_pdf.hpp"

namespace qv {
namespace {

using test::PdfBuilder;

struct CatalogEntriesTest : test::OutputTest {
    // Spends the output it is given. The bytes are handed out too when asked for, for checks that
    // the JSON cannot make. After a failed assembly the JSON is null, on which a later at() throws
    // and so fails the test.
    static nlohmann::json written(OutputDocument out, Bytes* bytes = nullptr) {
        Result<AssembledExport> result = assemble_export(std::move(out));
        EXPECT_TRUE(result.has_value()) << result.error();
        if (!result) return {};
        if (bytes) *bytes = result->bytes;
        return test::qpdf_json(result->bytes);
    }

    // A blank output of n pages.
    OutputDocument blank_pages(int n, ExportOptions options = {}) {
        OutputDocument out = output(std::move(options));
        for (int i = 0; i < n; ++i) {
            QPDFObjectHandle page = out.document->makeIndirectObject(
                QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 100 100] /Resources << >> >>"));
            out.output_pages.push_back({page.getObjGen(), {}, 100, 100, {}});
        }
        return out;
    }
};

// Adds bookmarks to the builder's document: one item per (title, page index), all top level.
void add_outline(PdfBuilder& pdf, const std::vector<std::pair<std::string, int>>& items) {
    QPDFObjectHandle root = pdf.indirect("<< /Type /Outlines >>");
    std::vector<QPDFObjectHandle> made;
    for (const auto& [title, page] : items) {
        QPDFObjectHandle item = pdf.indirect("<< >>");
        item.replaceKey("/Title", QPDFObjectHandle::newString(title));
        item.replaceKey("/Parent", root);
        item.replaceKey("/Dest", QPDFObjectHandle::newArray(
                                     std::vector{pdf.page(page), QPDFObjectHandle::newName("/Fit")}));
        // Until the push below, made.back() is still the item before this one, so the two can be
        // linked in both directions here.
        if (!made.empty()) {
            item.replaceKey("/Prev", made.back());
            made.back().replaceKey("/Next", item);
        }
        made.push_back(item);
    }
    root.replaceKey("/First", made.front());
    root.replaceKey("/Last", made.back());
    // A positive count means open items. Nothing is nested, so the number of items is the whole
    // count.
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(made.size())));
    pdf.pdf().getRoot().replaceKey("/Outlines", root);
}

// Reads one level only; the titles of nested items need a call on that item's "kids".
std::vector<std::string> titles(const nlohmann::json& outlines) {
    std::vector<std::string> result;
    for (const nlohmann::json& item : outlines) result.push_back(item.at("title"));
    return result;
}

TEST_F(CatalogEntriesTest, SourceBookmarksComeInSourceOrderAndThoseOfLeftOutPagesAreNotInTheFile) {
    PdfBuilder a, b;
    for (int i = 0; i < 3; ++i) a.add_page("a" + std::to_string(i));
    b.add_page("b0");
    add_outline(a, {{"A first", 0}, {"A SECRETCHAPTER", 2}});
    add_outline(b, {{"B first", 0}});
    SourceHandle sa = test::make_source("A", a.save()), sb = test::make_source("B", b.save());
    OutputDocument out = output();
    test::place_page(out, sa, 0);
    test::place_page(out, sb, 0);
    Bytes bytes;
    const nlohmann::json file = written(std::move(out), &bytes);
    EXPECT_EQ(titles(file.at("outlines")), (std::vector<std::string>{"A first", "B first"}));
    // The bookmark pointed at B's first page, which is now the second page of the output, so its
    // target has to move with it.
    EXPECT_EQ(file.at("outlines").at(1).at("destpageposfrom1"), 2);
    // The search needs the uncompressed text, because a title inside a compressed object stream
    // would not show in the raw bytes.
    EXPECT_EQ(test::uncompressed_text(bytes).find("SECRETCHAPTER"), std::string::npos);
    const nlohmann::json& root = file.at("qpdf").at(1).at(
        "obj:" + file.at("qpdf").at(1).at("trailer").at("value").at("/Root").get<std::string>());
    EXPECT_EQ(root.at("value").at("/PageMode"), "/UseOutlines");
}

TEST_F(CatalogEntriesTest, BuilderBookmarksReplaceTheSourcesAndCountTheirOpenItems) {
    PdfBuilder a;
    a.add_page("a0");
    add_outline(a, {{"from source", 0}});
    SourceHandle sa = test::make_source("A", a.save());
    for (bool expanded : {true, false}) {
        OutputDocument out = output();
        test::place_page(out, sa, 0);
        test::place_page(out, sa, 0);
        // The source page was placed twice, so the output has pages 0 and 1. Page 99 does not
        // exist, and its bookmark is expected to lead to the last page, which qpdf counts as 2.
        out.outline = {
            OutlineNode{"Exhibit 1", {{"one", {}, 0, false, {}}, {"two", {}, 1, false, {}}}, 0, expanded, {}},
            OutlineNode{"Past the end", {}, 99, false, {}}};
        const nlohmann::json file = written(std::move(out));
        EXPECT_EQ(titles(file.at("outlines")), (std::vector<std::string>{"Exhibit 1", "Past the end"}));
        EXPECT_EQ(file.at("outlines").at(1).at("destpageposfrom1"), 2);
        EXPECT_EQ(titles(file.at("outlines").at(0).at("kids")), (std::vector<std::string>{"one", "two"}));

        const nlohmann::json& objects = file.at("qpdf").at(1);
        const nlohmann::json& catalog =
            objects.at("obj:" + objects.at("trailer").at("value").at("/Root").get<std::string>()).at("value");
        const nlohmann::json& root =
            objects.at("obj:" + catalog.at("/Outlines").get<std::string>()).at("value");
        const nlohmann::json& first =
            objects.at("obj:" + file.at("outlines").at(0).at("object").get<std::string>()).at("value");
        // The sign tells whether the item is open: 2 shows both kids, -2 hides them.
        EXPECT_EQ(first.at("/Count"), expanded ? 2 : -2);
        // The root counts the items visible at the start: two at the top plus two kids when
        // "Exhibit 1" is open, otherwise just the two.
        EXPECT_EQ(root.at("/Count"), expanded ? 4 : 2);
        // The first item must have no /Prev and the last no /Next, as these mark the ends of the
        // linked list.
        EXPECT_FALSE(first.contains("/Prev"));
        const nlohmann::json& last =
            objects.at("obj:" + file.at("outlines").at(1).at("object").get<std::string>()).at("value");
        EXPECT_FALSE(last.contains("/Next"));
        EXPECT_EQ(last.at("/Dest").at(1), "/XYZ");
    }
}

TEST_F(CatalogEntriesTest, NoBookmarksWhenTheExportDropsThem) {
    PdfBuilder a;
    a.add_page("a0");
    add_outline(a, {{"from source", 0}});
    SourceHandle sa = test::make_source("A", a.save());
    ExportOptions options;
    options.keep_bookmarks = false;
    OutputDocument out = output(options);
    test::place_page(out, sa, 0);
    const nlohmann::json file = written(std::move(out));
    EXPECT_TRUE(file.at("outlines").empty());
}

TEST_F(CatalogEntriesTest, PageLabelsAreSortedAndRangesPastTheLastPageLeftOut) {
    OutputDocument out = blank_pages(6);
    // The second value is the page index where a range starts. Six pages have indices 0 to 5, so
    // the range at 6 falls away and five remain. The starts are out of order on purpose of the
    // check, because a PDF number tree must have ascending keys.
    out.page_labels = {{"", 4, 1, 'D'},           {"", 0, 1, 'r'}, {"", 2, 5, 'A'},
                       {"א", 3, 1, std::nullopt}, {"", 6, 1, 'D'}, {"", 1, 0, 'R'}};
    const nlohmann::json file = written(std::move(out));
    EXPECT_EQ(file.at("pagelabels").size(), 5u);
    const nlohmann::json& objects = file.at("qpdf").at(1);
    const nlohmann::json& catalog =
        objects.at("obj:" + objects.at("trailer").at("value").at("/Root").get<std::string>()).at("value");
    // A first number of 1 is PDF's default and gets no /St, while 5 is written as it is. The 0
    // given for page index 1 comes out as 1, the least value PDF allows. The range without a style
    // has just its prefix, so its pages show no number.
    EXPECT_EQ(catalog["/PageLabels"]["/Nums"], nlohmann::json::parse(R"([
        0, {"/S": "/r", "/Type": "/PageLabel"},
        1, {"/S": "/R", "/St": 1, "/Type": "/PageLabel"},
        2, {"/S": "/A", "/St": 5, "/Type": "/PageLabel"},
        3, {"/P": "u:א", "/Type": "/PageLabel"},
        4, {"/S": "/D", "/Type": "/PageLabel"}])"));
}

}  // namespace
}  // namespace qv
