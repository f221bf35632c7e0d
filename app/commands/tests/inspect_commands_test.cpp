/*
 * Builds small PDF files in memory, registers them as sources and checks what the inspecting
 * commands answer about them through the same dispatch the interface uses. Most replies are
 * compared as printed text, some by a prefix or fragment and a few after parsing. One test goes
 * full circle: it inspects a file full of hidden content, exports a sanitized copy and inspects
 * that copy as a new source. The last test asks about plain files on disk and needs no source.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/inspect_commands.hpp"
#include "commands/tests/test_support.hpp"
#include "source/registry.hpp"
#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

using namespace testing_support;

// The contents below select their font as `/F1`, so this name and theirs must stay the same.
constexpr const char* kFont = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// Returns the printed reply; a failed command gives a text that begins with `error: ` and does not
// throw here, so the tests can compare both outcomes alike.
std::string call(AppState& state, const std::string& name, const std::string& arguments) {
    return show(answer(state, json_call(name, arguments)));
}

TEST(InspectCommands, UnknownSourceAndMissingArguments) {
    AppState state("", {});
    EXPECT_EQ(call(state, "inspect_source", R"({"id":"nope"})"), "error: unknown source: nope");
    EXPECT_EQ(call(state, "page_text", R"({"id":"nope","page":0})"), "error: unknown source: nope");
    EXPECT_EQ(call(state, "content_bounds", R"({"sourceId":"nope","pageIndex":0})"),
              "error: unknown source: nope");
    EXPECT_NE(call(state, "inspect_source", R"({"id":3})").find("error: "), std::string::npos);
    EXPECT_NE(call(state, "page_text", R"({"id":"x"})").find("page"), std::string::npos);
}

TEST(InspectCommands, ReportCountsTheRevisionsOfTheFileAsItNowIs) {
    AppState state("", {});
    const Bytes bytes = test::pdf_file(test::one_page("BT /F1 9 Tf (a) Tj ET", kFont));
    const auto path = test::scratch("kept.pdf");
    test::write_bytes(path, bytes);
    // The source gets both the bytes and the path of the file, which lets the steps below change
    // one without the other.
    Result<Source> source = load_source({"s", "kept.pdf", path.string(), bytes, std::nullopt});
    ASSERT_TRUE(source);
    source_registry_insert(state.shared()->sources, std::move(*source));

    const std::string fresh = call(state, "inspect_source", R"({"id":"s"})");
    EXPECT_NE(fresh.find(R"("revisions":1,)"), std::string::npos) << fresh;
    // Saved again with an update appended: the new revision shows; then deleted: the kept bytes count.
    std::string updated(as_chars(bytes));
    // `startxref` and its newline are 10 characters, so the number starts there; `stoul` stops at
    // the first character that is no digit. `rfind` takes the last one, which is the one that
    // counts.
    const std::size_t previous = std::stoul(updated.substr(updated.rfind("startxref") + 10));
    // The update changes no object: it holds only a cross-reference section and a trailer whose
    // `/Prev` leads to the old one. `updated.size()` is read before anything is appended, so it is
    // the offset at which the new `xref` begins, as `startxref` requires.
    updated += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 5 /Root 1 0 R /Prev " +
               std::to_string(previous) + " >>\nstartxref\n" + std::to_string(updated.size()) + "\n%%EOF\n";
    test::write_bytes(path, to_bytes(updated));
    EXPECT_NE(call(state, "inspect_source", R"({"id":"s"})").find(R"("revisions":2,)"), std::string::npos);
    std::filesystem::remove(path);
    // With the file gone, the count drops back from 2 to 1, since the bytes kept at loading have
    // no update. The fonts are still listed as well.
    const std::string gone = call(state, "inspect_source", R"({"id":"s"})");
    EXPECT_NE(gone.find(R"("revisions":1,)"), std::string::npos) << gone;
    EXPECT_NE(gone.find(R"("fonts":[["Helvetica",false]])"), std::string::npos) << gone;
}

// A file that hides something of every kind the inspector warns of. Its hidden text lies in a layer
// that is off; text drawn invisibly stays in a clean copy, as the searchable layer of a scan would.
Bytes hiding_everything() {
    // `/L1` leads through the page's `/Properties` to object 9, the layer listed under `/OFF`, so
    // `Layered` is in the content but not shown, while `Visible` is.
    const std::string content =
        "BT /F1 20 Tf 72 700 Td (Visible) Tj ET /OC /L1 BDC BT /F1 9 Tf 72 500 Td (Layered) Tj ET EMC";
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><dc:creator>Dana</dc:creator></x:xmpmeta>";
    // The bodies are numbered from 1 in the order given, and the references rely on it: 3 is the
    // font, 4 the content, 5 the page, 8 the script, 9 the layer, 12 the XMP and 14 the `/Info`
    // dictionary. A body added in the middle shifts the numbers after it, so add new ones at the
    // end and raise `/Size` below.
    std::string file(as_chars(test::pdf_file(
        {"<< /Type /Catalog /Pages 2 0 R /OpenAction 8 0 R /AA << /WC 8 0 R >> /Metadata 12 0 R"
         " /Names << /EmbeddedFiles << /Names [(minutes.txt) 6 0 R] >> /JavaScript << /Names [(init) 8 0 R] "
         ">> >>"
         " /OCProperties << /OCGs [9 0 R] /D << /OFF [9 0 R] >> >> >>",
         "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", test::stream_body("", content),
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /AA << /O 8 0 R >>"
         " /PieceInfo << /Editor << /Private (x) >> >>"
         " /Resources << /Font << /F1 3 0 R >> /Properties << /L1 9 0 R >> >> /Annots [10 0 R 11 0 R 13 0 R] "
         ">>",
         "<< /Type /Filespec /F (minutes.txt) /UF (minutes.txt) /EF << /F 7 0 R >> >>",
         test::stream_body("/Type /EmbeddedFile", "minutes of the meeting"),
         "<< /S /JavaScript /JS (app.alert\\('opened'\\);) >>", "<< /Type /OCG /Name (Draft notes) >>",
         "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (Ask for more) >>",
         "<< /Type /Annot /Subtype /Link /Rect [40 40 90 60] /A 8 0 R >>",
         test::stream_body("/Type /Metadata /Subtype /XML", xmp),
         "<< /Type /Annot /Subtype /FileAttachment /Rect [100 10 120 30] /FS 6 0 R >>",
         "<< /Author (Dana Levi) /Producer (Writer 9) /CreationDate (D:20200101000000) >>"},
        "/Info 14 0 R")));
    // An earlier revision kept in the file.
    const std::size_t previous = std::stoul(file.substr(file.rfind("startxref") + 10));
    // `/Size` is 15 because it counts the 14 objects and the free entry 0. As the size is taken
    // before appending, `startxref` points at this new section.
    file += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 15 /Root 1 0 R /Info 14 0 R /Prev " +
            std::to_string(previous) + " >>\nstartxref\n" + std::to_string(file.size()) + "\n%%EOF\n";
    return to_bytes(file);
}

TEST(InspectCommands, TheCleanCopyOfAFileThatHidesEverythingIsInspectedClean) {
    AppState state("", {});
    test::add_source(state.shared()->sources, hiding_everything(), "hiding");
    const json::Value before =
        json::parse_json_value(call(state, "inspect_source", R"({"id":"hiding"})")).value();
    // The list is compared whole, so its order counts too. Each entry has its cause in the file,
    // such as the appended update for `revisions` and `/PieceInfo` for `privateData`.
    EXPECT_EQ(
        before["warnings"].dump(),
        R"(["revisions","attachments","scripts","hiddenText","hiddenLayers","comments","metadata","privateData"])");

    const auto target = test::scratch("clean.pdf");
    // No option here names revisions or hidden layers, yet their warnings must vanish too. `links`
    // is false although the link annotation runs the script, so cleaning must not leave that
    // action behind either.
    const std::string reply = call(
        state, "export_document",
        R"({"doc":{"id":"d","name":"d","pages":[{"id":"p","source":{"kind":"pdf","sourceId":"hiding","pageIndex":0}}]},)"
        R"("options":{"sanitize":{"metadata":true,"javascript":true,"embeddedFiles":true,"comments":true,)"
        R"("forms":false,"links":false}},"path":")" +
            target.string() + R"("})");
    ASSERT_EQ(reply.find("error"), std::string::npos) << reply;
    // The copy is read back from disk and registered under its own id, so the second inspection
    // sees only what was written.
    test::add_source(state.shared()->sources, test::read_bytes(target), "clean");
    const json::Value after =
        json::parse_json_value(call(state, "inspect_source", R"({"id":"clean"})")).value();
    EXPECT_EQ(after["warnings"].dump(), "[]") << call(state, "inspect_source", R"({"id":"clean"})");
    // The author stood both in `/Info` and in the XMP, so both places are checked.
    EXPECT_EQ(after["info"].dump(), "[]");
    EXPECT_TRUE(after["xmp"].is_null());
}

TEST(InspectCommands, PageTextAnswersPairsAndNothingPastTheLastPage) {
    AppState state("", {});
    // Added without an id, the source is called `src`.
    test::add_source(state.shared()->sources,
                     test::pdf_file(test::one_page("BT /F1 10 Tf 20 30 Td (H) Tj ET", kFont)));
    const std::string text = call(state, "page_text", R"({"id":"src","page":0})");
    // `rfind` with position 0 tests for a prefix. The box of the `H` starts at 20, the x given to
    // `Td`; its other numbers depend on the font and are left open.
    ASSERT_EQ(text.rfind(R"([["H",[20.0,)", 0), 0u) << text;
    EXPECT_EQ(call(state, "page_text", R"({"id":"src","page":1})"), "[]");
}

// Recognition leaves alone the pages that already show text, an invisible layer of earlier
// recognition included; a page of drawing alone, or of blanks, is one to read.
TEST(InspectCommands, PagesWithTextAreTheOnesThatShowSome) {
    AppState state("", {});
    // Takes the object number of the page's contents. Pages are objects 3, 5, 7 and 9, and the
    // contents of each come right after it.
    const auto page = [](int contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + std::string(kFont) +
               " /Contents " + std::to_string(contents) + " 0 R >>";
    };
    test::add_source(state.shared()->sources,
                     test::pdf_file({"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R 9 0 R] /Count 4 >>", page(4),
                                     test::stream_body("", "BT /F1 10 Tf 20 30 Td (Hello) Tj ET"), page(6),
                                     test::stream_body("", "0 g 40 60 80 20 re f"), page(8),
                                     test::stream_body("", "BT 3 Tr /F1 10 Tf 20 30 Td (ocr) Tj ET"),
                                     page(10), test::stream_body("", "BT /F1 10 Tf 20 30 Td (   ) Tj ET")}),
                     "mixed");
    // Indexes count from 0. Page 0 shows `Hello` and page 2 has text in render mode 3, which is
    // invisible but counts; page 1 only fills a rectangle and page 3 holds three blanks.
    EXPECT_EQ(call(state, "pages_with_text", R"({"id":"mixed"})"), "[0,2]");
    EXPECT_EQ(call(state, "pages_with_text", R"({"id":"nope"})"), "error: unknown source: nope");
}

TEST(InspectCommands, ContentBoundsAnswersABoxOrNull) {
    AppState state("", {});
    test::add_source(state.shared()->sources, test::pdf_file(test::one_page("0 g 40 60 80 20 re f")), "box");
    test::add_source(state.shared()->sources, test::pdf_file(test::one_page("")), "blank");
    const json::Value box =
        json::parse_json_value(call(state, "content_bounds", R"({"sourceId":"box","pageIndex":0})")).value();
    ASSERT_TRUE(box.is_array()) << box.dump();
    // The rectangle starts at x 40 and is 80 wide, so it ends at 120. The second number is thus
    // the right edge, not the bottom one, which would be 60. The tolerance allows for bounds that
    // are not exact.
    EXPECT_NEAR(box[0].get<double>(), 40, 0.7);
    EXPECT_NEAR(box[1].get<double>(), 120, 0.7);
    EXPECT_EQ(call(state, "content_bounds", R"({"sourceId":"blank","pageIndex":0})"), "null");
    // A page past the end answers like a blank one, with `null` and not an error.
    EXPECT_EQ(call(state, "content_bounds", R"({"sourceId":"box","pageIndex":1})"), "null");
}

TEST(FileInfoCommand, TellsWhatIsThereWithoutFailing) {
    AppState state("", {});
    const auto empty = test::scratch("empty.bin"), folder = test::scratch("folder");
    test::write_bytes(empty, {});
    std::filesystem::create_directories(folder);
    // `to_json` quotes and escapes the path, so it can hold characters that JSON treats specially.
    auto info = [&](const std::filesystem::path& path, bool hash) {
        return call(
            state, "file_info",
            R"({"path":)" + json::to_json(path.string()) + R"(,"hash":)" + (hash ? "true" : "false") + "}");
    };
    // Asking for a hash of a missing file is no error: the hash is just `null`.
    EXPECT_EQ(info(test::scratch("missing"), true), R"({"exists":false,"size":0,"sha256":null})");
    EXPECT_EQ(info(empty, false), R"({"exists":true,"size":0,"sha256":null})");
    // An empty file does have a hash, the well-known SHA-256 of no bytes, so `null` is left for
    // files not hashed.
    EXPECT_EQ(
        info(empty, true),
        R"({"exists":true,"size":0,"sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"})");
    // The size reported for a folder may differ between file systems, so only the text around it
    // is compared.
    EXPECT_EQ(info(folder, true).rfind(R"({"exists":true,)", 0), 0u);
    EXPECT_NE(info(folder, true).find(R"("sha256":null})"), std::string::npos);
    // `hash` must be sent: leaving it out is an error, not the same as false.
    EXPECT_NE(call(state, "file_info", R"({"path":"x"})").find("hash"), std::string::npos);
}

}  // namespace
}  // namespace qv
