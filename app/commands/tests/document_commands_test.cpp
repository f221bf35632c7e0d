/*
 * Builds small PDF files in memory, registers them as sources and runs the export, render and
 * blank page commands on documents written as JSON. Results are judged from outside: the output
 * file is read back with qpdf, pdfinfo and a text extractor, and the reply is compared as text. A
 * source has to be opened before a page can refer to it, since pages name it by id. Failure tests
 * first put known bytes at the target and then check that they are still there.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>

#include "commands/tests/test_support.hpp"
#include "export/tests/support.hpp"

namespace qv {
namespace {

using namespace testing_support;
using namespace qv::testing;

// Through the command table, as the window and the driver call it.
class DocumentCommands : public ::testing::Test {
  protected:
    AppState state{scratch("data"), {}};

    // Registers the file as a source, as opening it does; empty when it does not load.
    std::string open(const Bytes& file, const std::string& name) {
        // The name serves as the source's id too, so the returned string is what pdf_page puts in
        // sourceId. Two files in one test need different names.
        Result<Source> source = load_source({name, name, std::nullopt, file, std::nullopt});
        if (!source) return {};
        source_registry_insert(state.shared()->sources, std::move(*source));
        return name;
    }

    // The reply of export_document with `pages` (JSON) and `options` (JSON) into `target`.
    std::string export_to(const std::filesystem::path& target, const std::string& pages,
                          const std::string& options = "{}") {
        // The pages and options go in as raw JSON and are not checked here, so malformed text
        // reaches the command as it stands.
        return show(
            answer(state, json_call("export_document", R"({"doc":{"id":"d","name":"d","pages":)" + pages +
                                                           R"(},"options":)" + options + R"(,"path":")" +
                                                           target.string() + R"("})")));
    }
};

// One page of a document as JSON. The index counts from 0 and also forms the page's id, such as
// "p0". Anything in more lands inside the page object and must begin with a comma, as in
// ,"rotation":90.
std::string pdf_page(const std::string& source, int index, const std::string& more = "") {
    return R"({"id":"p)" + std::to_string(index) + R"(","source":{"kind":"pdf","sourceId":")" + source +
           R"(","pageIndex":)" + std::to_string(index) + "}" + more + "}";
}

// The interface cancels as the progress comes in; the request ends with the export it stopped.
TEST_F(DocumentCommands, AnExportIsCancelledByItsIdAtTheNextPage) {
    const std::string src = open(fixture::pdf_file(text_page_objects({"one", "two", "three"})), "three.pdf");
    const auto target = scratch("kept.pdf");
    write_file(target, to_bytes("the user's old file"));
    const std::string pages = "[" + pdf_page(src, 0) + "," + pdf_page(src, 1) + "," + pdf_page(src, 2) + "]";
    // Like export_to but with an exportId, which cancel_export needs to find the running export.
    const auto exported = [&](const std::string& id) {
        return show(
            answer(state, json_call("export_document", R"({"doc":{"id":"d","name":"d","pages":)" + pages +
                                                           R"(},"options":{},"path":")" + target.string() +
                                                           R"(","exportId":")" + id + R"("})")));
    };
    std::vector<std::string> progress;
    state.shared()->events.set_sink([&](std::string_view, const std::string& payload) {
        progress.push_back(payload);
        // The cancel is sent from inside the progress event, while the export is still under way.
        // That fixes the moment: page 1 has been told and page 2 has not.
        EXPECT_EQ(show(answer(state, json_call("cancel_export", R"({"exportId":"e1"})"))), "null");
    });
    EXPECT_EQ(exported("e1"), "error: the export was cancelled: Operation canceled (os error 125)");
    // A single event proves that the export stopped before it reported the second of its three
    // pages.
    EXPECT_EQ(progress, (std::vector<std::string>{R"({"done":1,"total":3})"}));
    EXPECT_EQ(read_file(target), to_bytes("the user's old file"));

    // Another export's cancel leaves this one alone, and the same id may be used again.
    state.shared()->events.set_sink([&](std::string_view, const std::string&) {
        answer(state, json_call("cancel_export", R"({"exportId":"other"})"));
    });
    EXPECT_TRUE(exported("e1").starts_with(R"({"report":{"pageCount":3,)")) << exported("e1");
    EXPECT_TRUE(qpdf_accepts(target));
}

// The pages option picks from the composed document, counting from 0, and may reorder and repeat.
// [3,2,1,0,0] turns four pages into five: the blank one, "three" resized, "two" cropped, then
// "one" rotated, twice.
TEST_F(DocumentCommands, ComposedPagesComeOutAsAsked) {
    const std::string src = open(fixture::pdf_file(text_page_objects({"one", "two", "three"})), "three.pdf");
    const auto target = scratch("composed.pdf");
    const std::string reply = export_to(
        target,
        "[" + pdf_page(src, 0, R"(,"rotation":90)") + "," +
            pdf_page(src, 1, R"(,"crop":{"rect":{"x":10,"y":10,"w":300,"h":200},"removeOutside":false})") +
            "," + pdf_page(src, 2, R"(,"resize":{"width":300,"height":300})") +
            R"(,{"id":"b","source":{"kind":"blank","width":100,"height":50}}])",
        R"({"pages":[3,2,1,0,0]})");
    // Parsing without exceptions gives a discarded value for bad JSON, so a plain error reply is
    // printed by the next check instead of ending the test with a parse exception.
    const nlohmann::json result = nlohmann::json::parse(reply, nullptr, false);
    ASSERT_FALSE(result.is_discarded()) << reply;
    EXPECT_EQ(result.at("report").at("pageCount"), 5);
    EXPECT_EQ(result.at("validated"), true);
    EXPECT_EQ(result.at("path"), target.string());
    ASSERT_TRUE(qpdf_accepts(target));
    const QpdfView view = qpdf_view(target);
    EXPECT_EQ(view.page(0).at("/MediaBox"), nlohmann::json::parse("[0, 0, 100, 50]"));
    EXPECT_EQ(view.page(1).at("/MediaBox"), nlohmann::json::parse("[0, 0, 300, 300]"));
    // The crop is measured from the top left, PDF boxes from the bottom left. On a page 792 points
    // high the top is 792 - 10 = 782 and the bottom 782 - 200 = 582; the right edge is 10 + 300 =
    // 310.
    EXPECT_EQ(view.page(2).at("/CropBox"), nlohmann::json::parse("[10, 582, 310, 782]"));
    EXPECT_EQ(view.page(3).at("/Rotate"), 90);
    // A page asked for twice must become two page objects, not one object listed twice.
    EXPECT_NE(view.pages[3], view.pages[4]);
    EXPECT_NE(page_text(target, 1).find("three"), std::string::npos);
    EXPECT_NE(page_text(target, 4).find("one"), std::string::npos);
}

TEST_F(DocumentCommands, LinksBookmarksAndFormFieldsAreKept) {
    // Entry i of the list is PDF object i + 1. Two pages give seven objects: the first page is
    // object 4 and the second is object 6, so appended objects start at 8. The references below
    // depend on this count.
    std::vector<std::string> objects = text_page_objects({"first", "second"});
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /Outlines 8 0 R /AcroForm << /Fields [10 0 R] >> >>";
    // Inserts the key just before the closing ">>", the last two characters of the page
    // dictionary.
    objects[3].insert(objects[3].size() - 2, " /Annots [11 0 R 10 0 R]");
    objects.push_back("<< /Type /Outlines /First 9 0 R /Last 9 0 R /Count 1 >>");      // 8
    objects.push_back("<< /Title (Second page) /Parent 8 0 R /Dest [6 0 R /Fit] >>");  // 9
    objects.push_back(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Dana) /Rect [72 600 272 620] >>");     // 10
    objects.push_back("<< /Type /Annot /Subtype /Link /Rect [72 700 200 740] /Dest [6 0 R /Fit] >>");  // 11
    const std::string src = open(fixture::pdf_file(objects), "linked.pdf");
    const auto target = scratch("linked-out.pdf");
    export_to(target, "[" + pdf_page(src, 0) + "," + pdf_page(src, 1) + "]");
    ASSERT_TRUE(qpdf_accepts(target));
    const nlohmann::json json = nlohmann::json::parse(
        run("qpdf --json --json-key=pages --json-key=outlines --json-key=acroform " + quoted(target)));
    // Object numbers may change in the export, so the link's target is compared with the second
    // page's reference in the new file, not with 6.
    const std::string second = json.at("pages").at(1).at("object");
    EXPECT_EQ(json.at("outlines").at(0).at("title"), "Second page");
    EXPECT_EQ(json.at("outlines").at(0).at("destpageposfrom1"), 2);
    EXPECT_EQ(json.at("acroform").at("fields").at(0).at("fullname"), "name");
    EXPECT_EQ(json.at("acroform").at("fields").at(0).at("value"), "u:Dana");  // qpdf marks text strings "u:"
    const QpdfView view = qpdf_view(target);
    bool link_to_second = false;
    // Looks through the annotations for the link because its place in the list is not part of what
    // is kept. Both the entries and the destination may be references, which follow resolves.
    for (const auto& entry : view.follow(view.page(0).at("/Annots"))) {
        const auto& annotation = view.follow(entry);
        if (annotation.at("/Subtype") == "/Link")
            link_to_second = view.follow(annotation.at("/Dest")).at(0) == second;
    }
    EXPECT_TRUE(link_to_second);
}

// The layer is object 6, listed as off in the default configuration. The page calls it /L, and the
// text between BDC and EMC belongs to it. The export must drop that text from the content itself,
// not merely keep it from showing.
TEST_F(DocumentCommands, HiddenLayersLeaveNothingBehind) {
    std::vector<std::string> objects = text_page_objects({"shown"});
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R] /D << /OFF [6 0 R] >> >> >>";
    objects[3] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
        "/Properties << /L 6 0 R >> >> /Contents 5 0 R >>";
    // Only the second text block is marked as part of the layer, so "shown" must survive while
    // "secret" goes.
    objects[4] = fixture::stream(
        "", "BT /F1 24 Tf 72 720 Td (shown) Tj ET /OC /L BDC BT /F1 24 Tf 72 600 Td (secret) Tj ET EMC");
    objects.push_back("<< /Type /OCG /Name (Hidden) >>");
    const std::string src = open(fixture::pdf_file(objects), "layers.pdf");
    const auto target = scratch("layers-out.pdf");
    export_to(target, "[" + pdf_page(src, 0) + "]");
    EXPECT_NE(page_text(target, 0).find("shown"), std::string::npos);
    // The qdf form writes streams uncompressed, and object streams are turned off, so a plain
    // search can see text left anywhere in the file.
    EXPECT_EQ(run("qpdf --qdf --object-streams=disable " + quoted(target) + " -").find("secret"),
              std::string::npos);
}

TEST_F(DocumentCommands, SanitizeOptionsReadFromTheArguments) {
    std::vector<std::string> objects = text_page_objects({"plain"});
    // With one page the list holds five objects, so the three appended below are 6, 7 and 8: a
    // link, a note and a form field, one for each option that is switched on.
    objects[3].insert(objects[3].size() - 2, " /Annots [6 0 R 7 0 R 8 0 R]");
    objects.push_back(
        "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /URI /URI (https://example.org) >> >>");
    objects.push_back("<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /Contents (a note) >>");
    objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [0 0 5 5] >>");
    const std::string src = open(fixture::pdf_file(objects), "sanitize.pdf");
    const auto target = scratch("sanitize-out.pdf");
    const std::string reply = export_to(target, "[" + pdf_page(src, 0) + "]",
                                        R"({"sanitize":{"links":true,"comments":true,"forms":true}})");
    ASSERT_NE(reply.find("\"validated\":true"), std::string::npos) << reply;
    // With all three annotations removed the key itself has to be gone, not left as an empty list.
    EXPECT_FALSE(qpdf_view(target).page(0).contains("/Annots"));
    // The note could survive as an object that no page refers to, so the whole file is searched,
    // not just the page.
    EXPECT_EQ(run("qpdf --qdf --object-streams=disable " + quoted(target) + " -").find("a note"),
              std::string::npos);
}

TEST_F(DocumentCommands, ArgumentErrorsAndRefusals) {
    const std::string src = open(fixture::pdf_file(text_page_objects({"one"})), "one.pdf");
    const auto target = scratch("untouched.pdf");
    write_file(target, to_bytes("old"));
    const std::string page = "[" + pdf_page(src, 0) + "]";
    EXPECT_EQ(show(answer(state, json_call("export_document", R"({"doc":{"id":"d","name":"d","pages":)" +
                                                                  page + R"(},"path":"x"})"))),
              "error: invalid args `options` for command `export_document`: command export_document missing "
              "required key options");
    // The path is missing here as well, but the fault in doc is the one answered.
    EXPECT_TRUE(show(answer(state, json_call("export_document", R"({"doc":{"id":"d"},"options":{}})")))
                    .starts_with("error: invalid args `doc` for command `export_document`: "));
    // Page numbers count from 0, so 1 is already past the end of a document with one page.
    EXPECT_EQ(export_to(target, page, R"({"pages":[1]})"), "error: invalid input: page 1 out of range");
    EXPECT_EQ(export_to(target, "[" + pdf_page("nobody", 0) + "]"), "error: unknown source: nobody");
    // Holds after both refused exports to the target, which shows that refusals come without
    // touching the file.
    EXPECT_EQ(read_file(target), to_bytes("old"));
}

TEST_F(DocumentCommands, NumbersOutOfRangeAnswerWhatWasWrongWithThem) {
    const std::string src = open(fixture::pdf_file(text_page_objects({"one"})), "numbers.pdf");
    const std::string doc = R"({"id":"d","name":"d","pages":[)" + pdf_page(src, 0) + "]}";
    const std::string folder = scratch("a folder").string();
    // The folder must exist, since the message expected below is about a path that names a
    // directory.
    std::filesystem::create_directories(folder);
    struct Case {
        const char* command;
        std::string arguments;
        // Without the "error: " prefix, which the loop adds.
        std::string answer;
    };
    // A side must lie between 3 and 14400 points and a document may hold at most 100000 pages.
    // 9223372036854775808 is 2 to the power 63, one more than a signed 64-bit integer can hold,
    // and it must come back digit for digit, not wrapped or rounded.
    const Case cases[] = {
        {"blank_source", R"({"width":1e30,"height":842,"pages":1})",
         "invalid input: width: 1e+30 is not a page side from 3 to 14400 points"},
        {"blank_source", R"({"width":595,"height":-1,"pages":1})",
         "invalid input: height: -1 is not a page side from 3 to 14400 points"},
        {"blank_source", R"({"width":0,"height":842,"pages":1})",
         "invalid input: width: 0 is not a page side from 3 to 14400 points"},
        {"blank_source", R"({"width":595,"height":842,"pages":9223372036854775808})",
         "invalid input: pages: 9223372036854775808 is more than the 100000 pages a document may hold"},
        {"blank_source", R"({"width":595,"height":842,"pages":1000000})",
         "invalid input: pages: 1000000 is more than the 100000 pages a document may hold"},
        {"export_document", R"({"doc":)" + doc + R"(,"options":{},"path":"."})",
         "invalid input: . is a folder, not a file to export to"},
        {"export_document", R"({"doc":)" + doc + R"(,"options":{},"path":")" + folder + R"("})",
         "invalid input: " + folder + " is a folder, not a file to export to"},
        {"export_document", R"({"doc":)" + doc + R"(,"options":{},"path":""})",
         "invalid input: no file was named to export to"},
        {"render_document", R"({"doc":)" + doc + R"(,"options":{"pages":[7]}})",
         "invalid input: page 7 out of range"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(answer(state, json_call(c.command, c.arguments))), "error: " + c.answer)
            << c.command << " " << c.arguments;
}

TEST_F(DocumentCommands, RenderAnswersBytesAndBlankSourceASource) {
    const std::string src = open(fixture::pdf_file(text_page_objects({"one", "two"})), "render.pdf");
    const Reply rendered = answer(
        state, json_call("render_document", R"({"doc":{"id":"d","name":"d","pages":[)" + pdf_page(src, 0) +
                                                "," + pdf_page(src, 1) + R"(]},"options":{"pages":[1]}})"));
    // Checked before std::get, which throws if the reply is of another kind. An error reply is
    // printed instead.
    ASSERT_TRUE(std::holds_alternative<BytesReply>(rendered)) << show(rendered);
    const auto file = scratch("rendered.pdf");
    write_file(file, std::get<BytesReply>(rendered).bytes);
    // The line end is part of the search, so a count such as 10 does not pass for 1.
    EXPECT_NE(run("pdfinfo " + quoted(file)).find("Pages:           1\n"), std::string::npos);
    EXPECT_NE(page_text(file, 0).find("two"), std::string::npos);

    const nlohmann::json blank = nlohmann::json::parse(
        show(answer(state, json_call("blank_source", R"({"width":595.276,"height":841.89,"pages":3})"))));
    EXPECT_EQ(blank.at("name"), "new.pdf");
    EXPECT_EQ(blank.at("pageCount"), 3);
    EXPECT_NEAR(blank.at("pages").at(0).at("width").get<double>(), 595.276, 0.01);
    // A request for 0 pages is not refused: it gives a source of one page.
    const nlohmann::json single = nlohmann::json::parse(
        show(answer(state, json_call("blank_source", R"({"width":200,"height":100,"pages":0})"))));
    EXPECT_EQ(single.at("pageCount"), 1);
    EXPECT_EQ(single.at("id").get<std::string>().size(), 32u);
    // Each blank source gets an id of its own, so two of them can be used side by side.
    EXPECT_NE(single.at("id"), blank.at("id"));
}

TEST_F(DocumentCommands, ExportTellsEachComposedPage) {
    const std::string src = open(fixture::pdf_file(text_page_objects({"one", "two"})), "progress.pdf");
    std::mutex mutex;
    std::vector<std::string> events;
    state.shared()->events.set_sink([&](std::string_view name, const std::string& payload) {
        // Guards events, so the sink may be called from a thread other than the test's.
        const std::lock_guard lock(mutex);
        events.push_back(std::string(name) + " " + payload);
    });
    const std::string reply =
        export_to(scratch("progress-out.pdf"), "[" + pdf_page(src, 0) + "," + pdf_page(src, 1) + "]");
    ASSERT_TRUE(reply.starts_with("{\"report\":")) << reply;
    // The count starts at 1 and the events come in page order, the last with done equal to total.
    EXPECT_EQ(events, (std::vector<std::string>{R"(export-progress {"done":1,"total":2})",
                                                R"(export-progress {"done":2,"total":2})"}));
}

// Damage may lead to any of three outcomes: the file is refused on opening, the export fails and
// leaves the target alone, or it succeeds and qpdf accepts the result. Which one happens for a
// given variant is left open.
TEST_F(DocumentCommands, DamagedFilesGetAnAnswerAndTheTargetStays) {
    const Bytes good = fixture::pdf_file(text_page_objects({"one", "two", "three"}));
    const auto target = scratch("damaged-out.pdf");
    std::vector<Bytes> variants;
    // Cuts at a quarter of the length and then every eighth: a file of 800 bytes is cut at 200,
    // 300 and so on up to 700.
    for (std::size_t cut = good.size() / 4; cut < good.size(); cut += good.size() / 8)
        variants.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));  // cut short
    Bytes scrambled = good;
    // Overwrites every 41st byte from 60 on with one of seven characters that have meaning in PDF
    // syntax. Byte 60 becomes '<' because 60 % 7 is 4, and byte 101 becomes 'R'. The damage is the
    // same on every run.
    for (std::size_t i = 60; i < scrambled.size(); i += 41) scrambled[i] = "0 (R<[/"[i % 7];
    variants.push_back(scrambled);
    int opened = 0;
    for (const Bytes& damaged : variants) {
        const std::string src = open(damaged, "damaged" + std::to_string(opened) + ".pdf");
        if (src.empty()) continue;  // refused when opened: an answer too
        ++opened;
        // Written again for each variant, because a successful export has replaced it.
        write_file(target, to_bytes("old"));
        const std::string reply = export_to(target, "[" + pdf_page(src, 0) + "]");
        if (reply.starts_with("error: "))
            EXPECT_EQ(read_file(target), to_bytes("old")) << reply;
        else
            EXPECT_TRUE(qpdf_accepts(target)) << reply;
    }
    EXPECT_GT(opened, 0);  // qpdf recovers most cut files, so the export side is exercised
}

}  // namespace
}  // namespace qv
