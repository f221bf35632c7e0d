#include "crossref/cross_references.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

constexpr std::string_view kFont = "<< /Font << /F1 9 0 R >> >>";

std::string text_content(std::string_view line) {
    return "BT /F1 12 Tf 40 100 Td (" + std::string(line) + ") Tj ET";
}

// Three pages of 200 × 200 points, each showing one line; the first already has a link of its own.
Bytes three_pages(std::string_view first, std::string_view second, std::string_view third) {
    const auto page = [](int content, std::string_view extra = "") {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + std::string(kFont) +
               " /Contents " + std::to_string(content) + " 0 R" + std::string(extra) + " >>";
    };
    return test::pdf_file(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
         page(6, " /Annots [10 0 R]"), page(7), page(8), test::stream_body("", text_content(first)),
         test::stream_body("", text_content(second)), test::stream_body("", text_content(third)),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (https://x) >> >>"});
}

std::size_t page_index(const test::QpdfView& view, const nlohmann::json& reference) {
    for (std::size_t i = 0; i < view.pages.size(); ++i)
        if (view.pages[i] == reference.get<std::string>()) return i;
    return SIZE_MAX;
}

TEST(CrossReferences, AMentionLinksToItsExhibitOverTheWordsItCovers) {
    const Bytes bundle = three_pages("See Exhibit 3 and Exhibit 2.", "Exhibit 2 and Exhibit 3", "end");
    const CrossRefRequest request{{0, 1, 7}, {{"Exhibit", "2", 1}, {"Exhibit", "3", 2}}, true};
    const auto linked = link_cross_references(bundle, request);
    ASSERT_TRUE(linked) << linked.error().detail;
    // Page 0 links both; page 1 is exhibit 2's own page, so only its mention of 3 is linked.
    EXPECT_EQ(linked->links, 3U);
    const auto path = test::scratch_file("linked.pdf", linked->bytes);
    ASSERT_TRUE(test::qpdf_accepts(path));
    const test::QpdfView view = test::qpdf_view(path);

    const nlohmann::json first = view.follow(view.page(0)["/Annots"]);
    ASSERT_EQ(first.size(), 3U);
    EXPECT_EQ(view.follow(first[0])["/A"]["/URI"], "u:https://x");  // the page's own link stays first
    std::vector<std::size_t> targets;
    for (std::size_t i = 1; i < first.size(); ++i) {
        const nlohmann::json link = view.follow(first[i]);
        EXPECT_EQ(link["/Subtype"], "/Link");
        EXPECT_EQ(link["/Border"], nlohmann::json::array({0, 0, 0}));
        EXPECT_EQ(link["/Dest"][1], "/Fit");
        targets.push_back(page_index(view, link["/Dest"][0]));
    }
    EXPECT_EQ(targets, (std::vector<std::size_t>{1, 2}));  // in the order of the targets

    // The link to exhibit 3 covers "Exhibit 3" as Poppler reads those words, a point beyond on every
    // side.
    const nlohmann::json rect = view.follow(first[2])["/Rect"];
    const auto words = test::page_words(path, 0);
    ASSERT_GE(words.size(), 3U);
    EXPECT_NEAR(rect[0].get<double>(), words[1].x0 - 1, 1.5);
    EXPECT_NEAR(rect[2].get<double>(), words[2].x1 + 1, 1.5);
    EXPECT_LT(rect[1].get<double>(), words[1].y0);
    EXPECT_GT(rect[3].get<double>(), words[1].y1);

    const nlohmann::json second = view.follow(view.page(1)["/Annots"]);
    ASSERT_EQ(second.size(), 1U);
    EXPECT_EQ(page_index(view, view.follow(second[0])["/Dest"][0]), 2U);
    EXPECT_FALSE(view.page(2).contains("/Annots"));  // not searched
}

// A Hebrew pleading as cairo sets it: a mention in parentheses or before a comma is linked as a
// bare one is.
TEST(CrossReferences, MentionsBesidePunctuationAreLinked) {
    const auto text = test::scratch("pleading.txt"), one = test::scratch("one.pdf"),
               three = test::scratch("three.pdf");
    std::ofstream(text) << "כאמור (ראו נספח 3) ובנספח 25, וגם בנספח 12 להלן";
    ASSERT_EQ(test::run_command("pango-view -q --rtl --font='DejaVu Sans 12' -o " + test::quoted(one) + " " +
                                test::quoted(text))
                  .status,
              0);
    ASSERT_EQ(test::run_command("qpdf --empty --pages " + test::quoted(one) + " " + test::quoted(one) + " " +
                                test::quoted(one) + " -- " + test::quoted(three))
                  .status,
              0);
    const CrossRefRequest request{{0}, {{"נספח", "3", 1}, {"נספח", "25", 2}, {"נספח", "12", 1}}, true};
    const auto linked = link_cross_references(test::read_bytes(three), request);
    ASSERT_TRUE(linked) << linked.error().detail;
    EXPECT_EQ(linked->links, 3U);
    // Each link lies over its own mention, not over a prefix and some other mention's number.
    const auto path = test::scratch_file("linked.pdf", linked->bytes);
    const test::QpdfView view = test::qpdf_view(path);
    std::vector<std::size_t> targets;
    for (const nlohmann::json& link : view.follow(view.page(0)["/Annots"])) {
        const nlohmann::json rect = view.follow(link)["/Rect"];
        EXPECT_LT(rect[2].get<double>() - rect[0].get<double>(), 75) << rect;
        targets.push_back(page_index(view, view.follow(link)["/Dest"][0]));
    }
    EXPECT_EQ(targets, (std::vector<std::size_t>{1, 2, 1}));
}

// Enough pages that their text is read on several threads: each page's link lands on that page.
TEST(CrossReferences, EveryPageOfALongDocumentGetsItsOwnLinks) {
    constexpr std::size_t kPages = 70;
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    const std::string font = std::to_string(3 + 2 * kPages) + " 0 R";  // after the pages
    std::string kids;
    for (std::size_t i = 0; i < kPages; ++i) {
        const std::size_t page = bodies.size() + 1;
        kids += std::to_string(page) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 " +
                         font + " >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
        // Page i mentions exhibit 1 i % 3 times, on lines of their own.
        std::string content = "BT /F1 12 Tf 20 180 Td";
        for (std::size_t k = 0; k < i % 3; ++k) content += " (Exhibit 1) Tj 0 -20 Td";
        bodies.push_back(test::stream_body("", content + " ET"));
    }
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
    CrossRefRequest request{{}, {{"Exhibit", "1", 0}}, true};
    for (std::size_t i = 1; i < kPages; ++i) request.scan_pages.push_back(i);
    const auto linked = link_cross_references(test::pdf_file(bodies), request);
    ASSERT_TRUE(linked) << linked.error().detail;
    const auto path = test::scratch_file("long.pdf", linked->bytes);
    const test::QpdfView view = test::qpdf_view(path);
    std::size_t total = 0;
    for (std::size_t i = 1; i < kPages; ++i) {
        const std::size_t links =
            view.page(i).contains("/Annots") ? view.follow(view.page(i)["/Annots"]).size() : 0;
        EXPECT_EQ(links, i % 3) << i;
        total += links;
    }
    EXPECT_EQ(linked->links, total);
}

TEST(CrossReferences, WithoutAMentionTheBytesStayAsTheyWere) {
    const Bytes bundle = three_pages("nothing here", "Exhibit 31", "Exhibit 3");
    const CrossRefRequest cases[] = {
        {{0, 1}, {{"Exhibit", "3", 2}}, true},  // 31 is another exhibit; page 2 is not searched
        {{}, {{"Exhibit", "3", 2}}, true},
        {{0, 1, 2}, {}, true},
        {{2}, {{"Exhibit", "3", 9}}, true},  // a target beyond the last page
    };
    for (const CrossRefRequest& request : cases) {
        const auto linked = link_cross_references(bundle, request);
        ASSERT_TRUE(linked);
        EXPECT_EQ(linked->links, 0U);
        EXPECT_EQ(linked->bytes, bundle);
    }
}

TEST(CrossReferences, BytesThatDoNotParseAreAPdfError) {
    const Bytes junk = to_bytes("not a pdf at all");
    EXPECT_TRUE(link_cross_references(junk, {{}, {{"a", "1", 0}}, true}));  // nothing to search: not read
    const auto linked = link_cross_references(junk, {{0}, {{"a", "1", 0}}, true});
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().kind, ErrorKind::Pdf);
}

}  // namespace
}  // namespace qv
