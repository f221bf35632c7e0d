/*
 * Builds small PDF files in memory and checks the inspection report made from them, mostly by
 * looking for exact pieces of its JSON. file_of turns a FileSpec into numbered objects and then
 * bytes, report_json loads those and writes the report, and the table of findings runs one
 * parameterised test along that path. Further tests cover what must stay unreported, and files
 * that are shared, nested or damaged inside. The revision tests hand bytes straight to
 * count_revisions, after with_update has appended to them or the qpdf program has rewritten them.
 */
#include "inspect/report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.hpp"
#include "inspect/revisions.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

// Designated initialisers name only what a case sets; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv {
namespace {

// This is a whole resources dictionary. A case that sets its own resources replaces it, and has to
// name the font again if its content draws text.
constexpr const char* kFont = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// A one-page file: catalog 1, pages 2, page 3, content 4, then `more` as objects 5, 6, ...
struct FileSpec {
    std::string content = "BT /F1 12 Tf 20 20 Td (Plain) Tj ET";
    std::string catalog;  // entries added to the catalog
    std::string page;     // entries added to the page
    std::string resources = kFont;
    std::vector<std::string> more;
    std::string trailer;
};

Bytes file_of(const FileSpec& spec) {
    // The order of the bodies is their numbering, so more[0] is object 5 and more[1] object 6; a
    // body put in before them would shift the references that the cases spell out.
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R " + spec.catalog + " >>",
                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " +
                                           spec.resources + " /Contents 4 0 R " + spec.page + " >>",
                                       test::stream_body("", spec.content)};
    bodies.insert(bodies.end(), spec.more.begin(), spec.more.end());
    return test::pdf_file(bodies, spec.trailer);
}

std::string report_json(const Bytes& bytes) {
    Result<Source> source = load_source({"s", "s.pdf", std::nullopt, bytes, std::nullopt});
    // ASSERT_TRUE would need a function that returns void, so a failed load is recorded here and
    // an empty report returned; the caller's own comparison then fails as well.
    EXPECT_TRUE(source.has_value()) << source.error();
    if (!source) return {};
    std::string out;
    json::append_json(out, build_inspection_report(*source));
    return out;
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct Finding {
    const char* what;
    FileSpec file;
    std::vector<std::string> expected;  // pieces of the report's JSON
};

void PrintTo(const Finding& finding, std::ostream* out) {
    *out << finding.what;
}

class ReportFinds : public ::testing::TestWithParam<Finding> {};

TEST_P(ReportFinds, WhatTheFileHides) {
    const std::string report = report_json(file_of(GetParam().file));
    // Pieces are looked for one by one, anywhere in the report, so a case says nothing of the
    // fields it leaves out. A piece that runs from the key to the closing bracket fixes the whole
    // list: an extra entry would break the match.
    for (const std::string& piece : GetParam().expected)
        EXPECT_NE(report.find(piece), std::string::npos) << piece << "\n" << report;
}

// 5 0 R stands for the first entry of .more. Some cases carry a rule in their numbers. The long
// comment has 400 letters of two UTF-8 bytes each, and 300 letters, or 600 bytes, are kept. The
// black box drawn later spans x 55 to 95 while its text starts at 20, so partial cover is enough.
// One file specification listed under two names and on an annotation gives three attachments. An
// empty /Author leaves no info entry, and of two signature fields the one without /V is not
// counted.
const Finding findings[] = {
    {"document script",
     {.catalog = "/Names << /JavaScript << /Names [(init) 5 0 R] >> >>",
      .more = {"<< /S /JavaScript /JS (app.alert(1)) >>"}},
     {R"("javascript":["Document script: init"])", R"("warnings":["scripts"])"}},
    {"script when the document opens",
     {.catalog = "/OpenAction << /S /JavaScript /JS (x) >>"},
     {R"("javascript":["The document runs a script when it opens"],"openAction":true)"}},
    {"page automatic actions",
     {.page = "/AA << /O << /S /JavaScript /JS (x) >> >>"},
     {R"("javascript":["Page 1 has automatic actions"])"}},
    {"link script in a direct annotation",
     {.page = "/Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /A << /S /JavaScript /JS (x) >> >>]"},
     {R"("javascript":["Page 1 link runs a script"])", R"("annotations":[["Link",1]])"}},
    {"script chained after a link's other actions",
     {.page = "/Annots [5 0 R]",
      .more = {"<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /A 6 0 R >>",
               "<< /S /URI /URI (https://example.org) /Next [<< /S /GoTo /D [3 0 R /Fit] >> 7 0 R] >>",
               "<< /S /JavaScript /JS (x) >>"}},
     {R"("javascript":["Page 1 link runs a script"])"}},
    {"field script",
     {.catalog = "/AcroForm << /Fields [5 0 R] >>",
      .more = {"<< /T (amount) /FT /Tx /V (12) /AA << /K << /S /JavaScript /JS (x) >> >> >>"}},
     {R"("javascript":["Field amount runs a script"])", R"("formFields":[["amount","12"]])"}},
    {"attachments",
     {.catalog = "/Names << /EmbeddedFiles << /Names [(a.txt) 5 0 R (b.txt) 5 0 R] >> >>",
      .page = "/Annots [<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 9 9] /FS 5 0 R >>]",
      .more = {"<< /Type /Filespec /F (a.txt) >>"}},
     {R"("embeddedFiles":["a.txt","b.txt","Attachment on page 1"])", R"("warnings":["attachments"])"}},
    {"invisible text",
     {.content = "BT /F1 12 Tf 3 Tr 20 20 Td (secret) Tj ET"},
     {R"("hiddenTextPages":[1])", R"("warnings":["hiddenText"])"}},
    {"text of no size", {.content = "BT /F1 0 Tf 20 20 Td (secret) Tj ET"}, {R"("hiddenTextPages":[1])"}},
    {"invisible text inside a form",
     {.content = "q /X1 Do Q",
      .resources = "<< /XObject << /X1 5 0 R >> >>",
      .more = {test::stream_body(
          "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + std::string(kFont),
          "BT /F1 9 Tf 7 Tr [(sec) 20 (ret)] TJ ET")}},
     {R"("hiddenTextPages":[1])"}},
    {"text in a hidden layer",
     {.content = "/OC /L1 BDC BT /F1 12 Tf 20 20 Td (secret) Tj ET EMC",
      .catalog = "/OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] >> >>",
      .resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
                   "/Properties << /L1 5 0 R >> >>",
      .more = {"<< /Type /OCG /Name (Draft) >>"}},
     {R"("layers":[["Draft",true]])", R"("hiddenTextPages":[1])",
      R"("warnings":["hiddenText","hiddenLayers"])"}},
    {"layers hidden by the base state",
     {.catalog = "/OCProperties << /OCGs [5 0 R 6 0 R] /D << /BaseState /OFF /ON [6 0 R] >> >>",
      .more = {"<< /Type /OCG /Name (Notes) >>", "<< /Type /OCG /Name (Body) >>"}},
     {R"("layers":[["Notes",true],["Body",false]])", R"("warnings":["hiddenLayers"])"}},
    {"comments and metadata",
     {.page = "/Annots [<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /Contents (call me) >>]",
      .more = {"<< /Title (Contract) /Author () /Pages 3 >>"},
      .trailer = "/Info 5 0 R"},
     {R"("info":[["Pages","3"],["Title","Contract"]])", R"("comments":["p.1: call me"])",
      R"("warnings":["comments","metadata"])"}},
    {"long comment cut by characters, not bytes",
     {.page = "/Annots [<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /Contents <FEFF" +
              repeated("05D0", 400) + "> >>]"},
     {R"("comments":["p.1: )" + repeated("\u05D0", 300) + R"("])"}},
    {"XMP metadata",
     {.catalog = "/Metadata 5 0 R",
      .more = {test::stream_body("/Type /Metadata /Subtype /XML", "<x:xmpmeta>who</x:xmpmeta>")}},
     {R"("xmp":"<x:xmpmeta>who</x:xmpmeta>")", R"("warnings":["metadata"])"}},
    {"signature",
     {.catalog = "/AcroForm << /Fields [5 0 R 6 0 R] >>",
      .more = {"<< /T (signed) /FT /Sig /V << /Type /Sig >> >>", "<< /T (empty) /FT /Sig >>"}},
     {R"("signatures":1)"}},
    // What a reader of the page cannot see, and the kinds the interface words.
    {"invisible text is named with its page",
     {.content = "BT /F1 12 Tf 3 Tr 20 20 Td (secret) Tj ET"},
     {R"("hiddenText":[{"page":1,"kinds":["invisible"]}])"}},
    {"white text on the white page",
     {.content = "1 g BT /F1 12 Tf 20 100 Td (secret) Tj ET"},
     {R"("hiddenTextPages":[1])", R"("hiddenText":[{"page":1,"kinds":["onItsColour"]}])",
      R"("warnings":["hiddenText"])"}},
    {"black text on a black box",
     {.content = "0 0 0 1 k 10 90 180 30 re f 0 g BT /F1 12 Tf 20 100 Td (secret) Tj ET"},
     {R"("hiddenText":[{"page":1,"kinds":["onItsColour"]}])"}},
    {"two point text",
     {.content = "BT /F1 2 Tf 20 100 Td (secret) Tj ET"},
     {R"("hiddenText":[{"page":1,"kinds":["tiny"]}])"}},
    {"text under a black box drawn after it",
     {.content = "BT /F1 12 Tf 20 100 Td (the secret) Tj ET 0 0 0 rg 55 95 40 20 re f"},
     {R"("hiddenTextPages":[1])", R"("hiddenText":[{"page":1,"kinds":["covered"]}])"}},
    {"text under an image drawn after it",
     {.content = "BT /F1 12 Tf 20 100 Td (secret) Tj ET q 100 0 0 40 10 90 cm /Im Do Q",
      .resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
                   "/XObject << /Im 5 0 R >> >>",
      .more = {test::stream_body("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8",
                                 "x")}},
     {R"("hiddenText":[{"page":1,"kinds":["covered"]}])"}},
    {"text under a filled square annotation",
     {.content = "BT /F1 12 Tf 20 100 Td (secret) Tj ET",
      .page = "/Annots [<< /Type /Annot /Subtype /Square /Rect [10 90 120 120] /IC [0 0 0] >>]"},
     {R"("hiddenText":[{"page":1,"kinds":["covered"]}])"}},
    {"a script, a link's address and a comment's author by kind",
     {.catalog = "/Names << /JavaScript << /Names [(init) 5 0 R] >> >>",
      .page = "/Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /A << /S /URI /URI "
              "(https://x.example/a) >> >>"
              " << /Type /Annot /Subtype /FreeText /Rect [0 0 9 9] /T (Dana) /Contents (fix this) >>]",
      .more = {"<< /S /JavaScript /JS (app.alert(1)) >>"}},
     {R"("scriptItems":[{"kind":"document","page":0,"name":"init","author":"","text":""}])",
      R"("commentItems":[{"kind":"comment","page":1,"name":"FreeText","author":"Dana","text":"fix this"}])",
      R"("links":[{"kind":"uri","page":1,"name":"","author":"","text":"https://x.example/a"}])"}},
    {"private data and thumbnails",
     {.page = "/PieceInfo << /App << /Private (x) >> >> /Thumb 5 0 R",
      .more = {test::stream_body("/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "x")}},
     {R"("thumbnails":1)", R"("privateData":true)", R"("warnings":["privateData"])"}},
};

// Punctuation becomes an underscore too, as in link_s for link's. googletest turns down other
// characters and repeated names, so the wording of the cases must stay distinct after this.
INSTANTIATE_TEST_SUITE_P(Files, ReportFinds, ::testing::ValuesIn(findings), [](const auto& test_case) {
    std::string name = test_case.param.what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(Report, CleanFileShowsNothing) {
    // Text that mentions the operator, a mode set for no text, and a loop of chained actions that
    // never reach a script: none of it hides anything.
    const FileSpec clean{
        .content = "BT /F1 12 Tf 20 20 Td (set 3 Tr to hide) Tj 3 Tr 0 Tr (shown) Tj ET BT 3 Tr ET",
        .page = "/Annots [5 0 R]",
        .more = {"<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /A 6 0 R >>",
                 "<< /S /URI /URI (https://example.org) /Next 7 0 R >>",
                 "<< /S /GoTo /D [3 0 R /Fit] /Next 6 0 R >>"}};
    // Objects 6 and 7 name each other as /Next, so the search for scripts has to end without
    // finding a last action.
    const std::string report = report_json(file_of(clean));
    // The whole report is compared, so adding, renaming or moving a field fails this test even
    // when the findings are right. fileSize comes from building the same file again, which needs
    // test::pdf_file to give the same length for the same bodies. The link is listed, but a link
    // alone raises no warning.
    EXPECT_EQ(report,
              R"({"pdfVersion":"1.7","pageCount":1,"fileSize":)" + std::to_string(file_of(clean).size()) +
                  R"(,"info":[],"xmp":null,"embeddedFiles":[],"javascript":[],"openAction":false,)"
                  R"("annotations":[["Link",1]],"comments":[],"formFields":[],"signatures":0,"layers":[],)"
                  R"("revisions":1,"wasEncrypted":false,"fonts":[["Helvetica",false]],"imageCount":0,)"
                  R"("hiddenTextPages":[],"privateData":false,"thumbnails":0,"bookmarks":0,"warnings":[],)"
                  R"("scriptItems":[],"attachmentItems":[],"commentItems":[],)"
                  R"("links":[{"kind":"uri","page":1,"name":"","author":"","text":"https://example.org"}],)"
                  R"("hiddenText":[]})");
}

// Text a reader sees stays unreported: dark on light, light on dark, under a see-through highlight,
// beside a box, or a box drawn before it.
TEST(Report, VisibleTextIsNotHidden) {
    // The highlight is drawn over the text, but at /ca 0.4 it lets the letters through. The box at
    // x 150 lies clear of four letters that begin at 20 and end near 46. Text of 5 points is not
    // yet tiny, while the findings above report 2 points as such.
    for (const std::string content : {
             "BT /F1 12 Tf 20 100 Td (seen) Tj ET",
             "0 g 10 90 180 30 re f 1 g BT /F1 12 Tf 20 100 Td (seen) Tj ET",
             "0.2 0.3 0.9 rg 10 90 180 30 re f 0 g BT /F1 12 Tf 20 100 Td (seen) Tj ET",
             "BT /F1 12 Tf 20 100 Td (seen) Tj ET /Half gs 1 1 0 rg 15 95 60 20 re f",
             "BT /F1 12 Tf 20 100 Td (seen) Tj ET 0 g 150 95 20 20 re f",
             "BT /F1 5 Tf 20 100 Td (small print) Tj ET",
         }) {
        const std::string report = report_json(
            file_of({.content = content,
                     .resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
                                  "/ExtGState << /Half << /ca 0.4 >> >> >>"}));
        EXPECT_NE(report.find(R"("hiddenTextPages":[])"), std::string::npos) << content << "\n" << report;
    }
}

TEST(Report, InheritedFontsAndSharedImagesCountOnce) {
    // Object 7 is one image under two names, inherited by both pages: four ways to reach it,
    // counted once. The font is listed although the content draws no text, and the true beside it
    // goes with its /FontFile2.
    const Bytes file = test::pdf_file(
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /Font << /F1 6 0 R >> /XObject << /A 7 "
         "0 R /B 7 0 R >> >> >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>",
         test::stream_body("", "q 10 0 0 10 0 0 cm /A Do Q"),
         "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FontDescriptor << /FontFile2 8 0 R >> >>",
         test::stream_body(
             "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
             "x"),
         test::stream_body("", "font")});
    const std::string report = report_json(file);
    EXPECT_NE(report.find(R"("fonts":[["Arial",true]],"imageCount":1)"), std::string::npos) << report;
}

TEST(Report, FieldsComeInReverseOrderUnderFullNames) {
    // Kids b and c come out last first, under the parent's name and a dot. The third kid, with no
    // name and an empty value, adds no entry.
    const std::string report =
        report_json(file_of({.catalog = "/AcroForm << /Fields [5 0 R] >>",
                             .more = {"<< /T (a) /Kids [6 0 R 7 0 R 8 0 R] >>", "<< /T (b) /V (x) >>",
                                      "<< /T (c) /V (y) >>", "<< /V () >>"}}));
    EXPECT_NE(report.find(R"("formFields":[["a.c","y"],["a.b","x"]])"), std::string::npos) << report;
}

// An update appended to a file: one object changed, its own cross-reference section and trailer.
Bytes with_update(Bytes file) {
    std::string text(as_chars(file));
    // The word startxref and the line end after it take 10 characters, so the number starts there.
    // rfind picks the last one, which makes a second update point back to the first.
    const std::size_t previous = std::stoul(text.substr(text.rfind("startxref") + 10));
    // This offset and the one of the section are taken from the length before the part they point
    // at is added; taken afterwards, they would point past it.
    const std::size_t object = text.size();
    text += "5 0 obj\n<< /Title (changed) >>\nendobj\n";
    const std::size_t xref = text.size();
    char line[32];
    // A cross-reference entry is exactly 20 bytes, which is why a space stands before the line
    // end: an offset of 1234 becomes 0000001234 00000 n. Even a 20-digit offset makes 30
    // characters, which line holds with the closing zero.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", object);
    // 5 1 opens a run of one entry that begins at object 5, and /Prev ties this section to the one
    // before it, which is the link the count follows.
    text += "xref\n5 1\n" + std::string(line) + "trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R /Prev " +
            std::to_string(previous) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return to_bytes(text);
}

TEST(Revisions, CountsSectionsOfTheChainNotWords) {
    // The word startxref stands in the page's text beside the file's own keyword; it adds no
    // section, so the count stays 1.
    const Bytes original = file_of({.content = "BT /F1 9 Tf (startxref) Tj ET"});
    EXPECT_EQ(count_revisions(original), 1u);
    const Bytes updated = with_update(original);
    EXPECT_EQ(count_revisions(updated), 2u);
    EXPECT_EQ(count_revisions(with_update(updated)), 3u);
    // No chain can be followed in either of these: a lone keyword gives 1, and empty input gets
    // the least answer, also 1.
    EXPECT_EQ(count_revisions(to_bytes("startxref")), 1u);
    EXPECT_EQ(count_revisions({}), 1u);
}

TEST(Revisions, LinearisedFileIsOneRevisionAndItsUpdateTwo) {
    const auto plain = test::scratch("plain.pdf"), linear = test::scratch("linear.pdf");
    test::write_bytes(plain, file_of({}));
    // This runs the qpdf program, so the test needs it installed, and it stops here on failure
    // because the next step reads the file that qpdf writes.
    ASSERT_EQ(
        test::run_command("qpdf --linearize " + test::quoted(plain) + " " + test::quoted(linear)).status, 0);
    const Bytes linearised = test::read_bytes(linear);
    // Without this check a file left plain would also count as 1, and the test would prove
    // nothing.
    ASSERT_NE(as_chars(linearised).find("/Linearized"), std::string_view::npos);
    EXPECT_EQ(count_revisions(linearised), 1u);
    // The update adds a section to the two of the linearised file: 3 less 1 is 2.
    EXPECT_EQ(count_revisions(with_update(linearised)), 2u);
}

TEST(Report, DamagedFileStillReports) {
    // No catalog, a page that is not a dictionary, content that does not parse: the report holds
    // what the rest gives.
    Bytes file = file_of({.content = "BT /F1 12 Tf [(unclosed Tj ET 3 Tr (x) Tj",
                          .more = {"<< /Title (kept) >>"},
                          .trailer = "/Info 5 0 R"});
    // The parenthesis before unclosed has no partner, as (x) closes its own, so the string runs to
    // the end of the content and swallows the operators. The title is reached through the
    // trailer's /Info, and must come out whatever happens to the page.
    const std::string report = report_json(file);
    EXPECT_NE(report.find(R"("info":[["Title","kept"]])"), std::string::npos) << report;
}

}  // namespace
}  // namespace qv
