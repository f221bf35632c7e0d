/*
 * Checks what becomes of page annotations when an output document is assembled: links to pages,
 * pending links, notes with popups, and malformed entries. Most tests build a source with
 * PdfBuilder and place its pages; the last two put hand-made page objects straight into the
 * output. The written file is then read back as qpdf's JSON, where page_annotations and page_ref
 * find objects by their references. Page indexes in the checks follow the order in which pages
 * were placed.
 */
#include "export/page_annotations.hpp"

#include <gtest/gtest.h>

#include <string>

#include "export/assemble.hpp"
#include "writer/tests/fixture_pdf.hpp"

namespace qv {
namespace {

using test::PdfBuilder;

struct PageAnnotationsTest : testing::Test {
    SourceRegistry registry;
    AssetStore assets;

    OutputDocument output() { return begin_output(registry, assets, {}); }

    // Takes the document over, as assembling uses it up. A failure is reported with its error and
    // gives empty bytes.
    static Bytes assembled(OutputDocument out) {
        Result<AssembledExport> result = assemble_export(std::move(out));
        EXPECT_TRUE(result.has_value()) << result.error();
        return result ? std::move(result->bytes) : Bytes{};
    }
};

// The annotations of each page of a written file, as qpdf reads them: page → list of objects.
std::vector<std::vector<nlohmann::json>> page_annotations(const nlohmann::json& file) {
    // The second element of "qpdf" maps names such as "obj:3 0 R" to the objects; page and
    // annotation references are looked up there.
    const nlohmann::json& objects = file.at("qpdf").at(1);
    std::vector<std::vector<nlohmann::json>> pages;
    for (const nlohmann::json& page : file.at("pages")) {
        const nlohmann::json& dict = objects.at("obj:" + page.at("object").get<std::string>()).at("value");
        std::vector<nlohmann::json> annots;
        if (dict.contains("/Annots"))
            for (const nlohmann::json& ref : dict.at("/Annots")) {
                // A copy, so that its own reference can be stored with it for telling two equal
                // annotations apart. An annotation written inline is no string, and get would
                // throw on it.
                nlohmann::json annotation = objects.at("obj:" + ref.get<std::string>()).at("value");
                annotation["ref"] = ref;
                annots.push_back(annotation);
            }
        // A page without /Annots adds an empty list, which keeps the list's indexes equal to the
        // page numbers.
        pages.push_back(annots);
    }
    return pages;
}

std::string page_ref(const nlohmann::json& file, int index) {
    return file.at("pages").at(index).at("object");
}

TEST_F(PageAnnotationsTest, LinkToAPageLeftOutIsGoneAndNothingOfThatPageIsInTheFile) {
    PdfBuilder pdf;
    // Page 3 is never placed; its text is the marker that must not turn up in the file.
    for (int i = 0; i < 4; ++i) pdf.add_page(i == 3 ? "SECRETPAGETHREE" : "page " + std::to_string(i));
    QPDFObjectHandle to_left_out = pdf.indirect("<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] >>");
    // The destination holds the page object itself, so copying this link unchanged would bring the
    // left-out page into the file with it.
    to_left_out.replaceKey(
        "/Dest", QPDFObjectHandle::newArray(std::vector{pdf.page(3), QPDFObjectHandle::newName("/Fit")}));
    QPDFObjectHandle by_action = pdf.indirect("<< /Subtype /Link /Rect [0 0 9 9] /A << /S /GoTo >> >>");
    // The same target by way of an action, the second form in which a link can name a page.
    by_action.getKey("/A").replaceKey("/D", to_left_out.getKey("/Dest"));
    QPDFObjectHandle to_kept = pdf.indirect("<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] >>");
    to_kept.replaceKey(
        "/Dest", QPDFObjectHandle::newArray(std::vector{pdf.page(1), QPDFObjectHandle::newName("/Fit")}));
    for (QPDFObjectHandle link : {to_left_out, by_action, to_kept}) pdf.add_annotation(0, link);
    SourceHandle source = test::make_source("S", pdf.save());

    OutputDocument out = output();
    test::place_page(out, source, 0);
    test::place_page(out, source, 1);
    const Bytes bytes = assembled(std::move(out));
    const nlohmann::json file = test::qpdf_json(bytes);
    const auto annots = page_annotations(file);
    ASSERT_EQ(annots.at(0).size(), 1u);
    // The destination must be the page object of the new file, not the number the page had in the
    // source.
    EXPECT_EQ(annots.at(0).at(0).at("/Dest").at(0), page_ref(file, 1));
    EXPECT_EQ(annots.at(0).at(0).at("/P"), page_ref(file, 0));
    // Searched in uncompressed text, since the marker could not be seen inside a compressed
    // stream.
    EXPECT_EQ(test::uncompressed_text(bytes).find("SECRETPAGETHREE"), std::string::npos);
}

TEST_F(PageAnnotationsTest, PendingLinksBecomeLinksUnlessTheTargetIsPastTheLastPage) {
    PdfBuilder pdf;
    pdf.add_page("zero");
    pdf.add_page("one");
    pdf.add_annotation(1, pdf.indirect("<< /Subtype /Text /Rect [0 0 5 5] /Contents (note) >>"));
    SourceHandle source = test::make_source("S", pdf.save());
    OutputDocument out = output();
    test::place_page(out, source, 0);
    test::place_page(out, source, 1);
    // The page ids exist only once the pages have been placed, so pending links are added after
    // that. Targets count from 0: 1 is the second page, while 2 in the next entry is past the end
    // of a file of two pages.
    out.pending_links.push_back({10, 20, 110, 40, out.output_pages.at(0).page_id, 1});
    out.pending_links.push_back({0, 0, 5, 5, out.output_pages.at(1).page_id, 2});
    const nlohmann::json file = test::qpdf_json(assembled(std::move(out)));
    const auto annots = page_annotations(file);
    ASSERT_EQ(annots.at(0).size(), 1u);
    const nlohmann::json& link = annots.at(0).at(0);
    EXPECT_EQ(link.at("/Subtype"), "/Link");
    EXPECT_EQ(link.at("/Rect"), nlohmann::json::parse("[10, 20, 110, 40]"));
    EXPECT_EQ(link.at("/Border"), nlohmann::json::parse("[0, 0, 0]"));
    EXPECT_EQ(link.at("/Dest"), nlohmann::json::parse("[\"" + page_ref(file, 1) + "\", \"/Fit\"]"));
    EXPECT_EQ(link.at("/P"), page_ref(file, 0));
    // The note the page came with stays, and the link to the missing page adds nothing beside it.
    ASSERT_EQ(annots.at(1).size(), 1u);
    EXPECT_EQ(annots.at(1).at(0).at("/Subtype"), "/Text");
}

TEST_F(PageAnnotationsTest, SamePagePlacedTwiceOwnsItsAnnotationCopies) {
    PdfBuilder pdf;
    pdf.add_page("zero");
    QPDFObjectHandle note = pdf.indirect("<< /Subtype /Text /Rect [0 0 5 5] /Contents (n) >>");
    QPDFObjectHandle popup = pdf.indirect("<< /Subtype /Popup /Rect [0 0 50 50] >>");
    // Note and popup refer to each other, a cycle that the copying has to get through.
    popup.replaceKey("/Parent", note);
    note.replaceKey("/Popup", popup);
    pdf.add_annotation(0, note);
    pdf.add_annotation(0, popup);
    SourceHandle source = test::make_source("S", pdf.save());
    OutputDocument out = output();
    test::place_page(out, source, 0);
    test::place_page(out, source, 0);
    const nlohmann::json file = test::qpdf_json(assembled(std::move(out)));
    const auto annots = page_annotations(file);
    ASSERT_EQ(annots.at(0).size(), 2u);
    ASSERT_EQ(annots.at(1).size(), 2u);
    // The first placement keeps the pair joined in both directions.
    EXPECT_TRUE(annots.at(0).at(0).contains("/Popup"));
    EXPECT_TRUE(annots.at(0).at(1).contains("/Parent"));
    for (int page = 0; page < 2; ++page)
        for (const nlohmann::json& annotation : annots.at(page))
            EXPECT_EQ(annotation.at("/P"), page_ref(file, page));
    // Different references show that the second page has objects of its own. With a shared one, /P
    // could name just one of the two pages.
    EXPECT_NE(annots.at(0).at(0).at("ref"), annots.at(1).at(0).at("ref"));
    // The copies on the second page carry neither entry, so they do not point at the pair on the
    // first.
    EXPECT_FALSE(annots.at(1).at(0).contains("/Popup"));
    EXPECT_FALSE(annots.at(1).at(1).contains("/Parent"));
}

TEST_F(PageAnnotationsTest, InlineAnnotationBecomesAnObjectAndJunkEntriesGo) {
    OutputDocument out = output();
    // Built in the output document itself, so the entries reach the assembly as written. Object
    // 999 does not exist and reads as null, and 5 is no dictionary; only the inline square is an
    // annotation.
    QPDFObjectHandle page = out.document->makeIndirectObject(
        QPDFObjectHandle::parse(out.document.get(),
                                "<< /Type /Page /MediaBox [0 0 100 100] /Annots [ << /Subtype /Square /Rect "
                                "[0 0 1 1] >> 999 0 R 5 ] >>"));
    QPDFObjectHandle bare = out.document->makeIndirectObject(QPDFObjectHandle::parse(
        out.document.get(), "<< /Type /Page /MediaBox [0 0 100 100] /Annots [ 999 0 R ] >>"));
    // The order of these two entries sets the page order: the page with the square is 0, the bare
    // one 1.
    out.output_pages.push_back({page.getObjGen(), {}, 100, 100, {}});
    out.output_pages.push_back({bare.getObjGen(), {}, 100, 100, {}});
    const nlohmann::json file = test::qpdf_json(assembled(std::move(out)));
    const auto annots = page_annotations(file);
    ASSERT_EQ(annots.at(0).size(), 1u);
    EXPECT_EQ(annots.at(0).at(0).at("/Subtype"), "/Square");
    EXPECT_EQ(annots.at(0).at(0).at("/P"), page_ref(file, 0));
    const nlohmann::json& bare_page = file.at("qpdf").at(1).at("obj:" + page_ref(file, 1)).at("value");
    // With its one entry gone, the array is dropped as a whole instead of being left empty.
    EXPECT_FALSE(bare_page.contains("/Annots"));
    // Shows that the page was still put into the page tree.
    EXPECT_TRUE(bare_page.contains("/Parent"));
}

TEST_F(PageAnnotationsTest, CarryingPageThatIsNotADictionaryFailsTheAssembly) {
    OutputDocument out = output();
    // An array where a page dictionary belongs: assembly must return an error of kind Pdf, not a
    // file.
    QPDFObjectHandle page = out.document->makeIndirectObject(QPDFObjectHandle::parse("[ 1 2 ]"));
    out.output_pages.push_back({page.getObjGen(), {}, 100, 100, {}});
    Result<AssembledExport> result = assemble_export(std::move(out));
    // ASSERT ends the test here on success, so the next line reads the error only when there is
    // one.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::Pdf);
}

}  // namespace
}  // namespace qv
