#include <gtest/gtest.h>

#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pdf/streams.hpp"
#include "redact/redact_content.hpp"
#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

using namespace qv::test;

const std::string kHelvetica =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// A Type 3 font whose glyphs are filled boxes, named so that readers take their text from the names.
std::string type3_font() {
    std::string differences = "32 /space 65", procs = "/space 100 0 R", widths;
    for (char c = 'A'; c <= 'Z'; ++c) differences += std::string(" /") + c;
    for (int code = 32; code <= 90; ++code) widths += code == 32 ? "250 " : code < 65 ? "0 " : "500 ";
    for (char c = 'A'; c <= 'Z'; ++c) procs += std::string(" /") + c + " 101 0 R";
    return "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 500 700] "
           "/Resources << >> /FirstChar 32 /LastChar 90 /Widths [" +
           widths + "] /Encoding << /Differences [" + differences + "] >> /CharProcs << " + procs + " >> >>";
}

// Objects 1 to 4 are the page (one_page); `extra` are objects 5 on; 100 and 101 the Type 3 glyphs.
Bytes page_file(const std::string& content, const std::string& resources,
                const std::vector<std::string>& extra) {
    std::vector<std::string> bodies = one_page(content, resources);
    bodies.insert(bodies.end(), extra.begin(), extra.end());
    while (bodies.size() < 99) bodies.push_back("null");
    bodies.push_back(stream_body("", "250 0 d0"));
    bodies.push_back(stream_body("", "500 0 d0 40 0 420 600 re f"));
    return pdf_file(bodies);
}

std::string text_of(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += text;
    return all;
}

// Walks each page given with its areas and writes the result: what the export does with a page.
struct Walked {
    std::filesystem::path file;
    RedactionPlan plan;
};

Walked redact_pages(const Bytes& bytes, const std::vector<std::pair<std::size_t, RedactionArea>>& pages,
                    const std::string& name, RedactionPurpose purpose = RedactionPurpose::Redact) {
    TestDocument doc = open_test_document(bytes);
    Walked walked;
    walked.plan.purpose = purpose;
    walked.plan.document = doc.pdf.get();
    std::vector<QPDFObjectHandle> all = doc->getAllPages();
    for (const auto& [index, area] : pages) {
        walked.plan.areas = {area};
        QPDFObjectHandle page = all.at(index);
        QPDFObjectHandle resources = page.getKey("/Resources").shallowCopy();
        const Bytes content = read_page_content(*doc, page.getObjGen()).value();
        const RedactedContent result = redact_content(walked.plan, parse_content(content).value(), resources);
        if (!result.changed) continue;
        const Bytes encoded = encode_operations(result.operations).value();
        page.replaceKey("/Contents", doc->newStream(std::string(encoded.begin(), encoded.end())));
        page.replaceKey("/Resources", resources);
    }
    walked.file = scratch(name + ".pdf");
    const std::string path = walked.file.string();  // the writer keeps the pointer until it writes
    QPDFWriter writer(*doc, path.c_str());
    writer.write();
    return walked;
}

const PageWord* find_word(const std::vector<PageWord>& words, const std::string& text) {
    for (const PageWord& word : words)
        if (word.text == text) return &word;
    return nullptr;
}

// The area over a word as a reader places it, narrowed so that it does not touch the next ones.
RedactionArea area_over(const PageWord& word) {
    return {float(word.x0 + 0.5), float(word.y0), float(word.x1 - 0.5), float(word.y1)};
}

struct Place {
    const char* name;
    std::string content;
    std::string resources;
    std::vector<std::string> extra;  // objects 5 on
    std::string word = "SECRET", left = "LEFT", right = "RIGHT";
};

const char* const kFont = "<< /Font << /F1 5 0 R >> >>";

std::vector<Place> places() {
    const std::string line = "BT /F1 12 Tf 20 100 Td (LEFT SECRET RIGHT) Tj ET";
    return {
        {"plain", line, kFont, {kHelvetica}},
        {"kerned",
         "BT /F1 12 Tf 20 100 Td [(LEFT) -1500 (SE) 40 (CR) -25 (ET) -1500 (RIGHT)] TJ ET",
         kFont,
         {kHelvetica}},
        {"invisible", "BT 3 Tr /F1 12 Tf 20 100 Td (LEFT SECRET RIGHT) Tj ET", kFont, {kHelvetica}},
        {"next line with spacing",
         "BT /F1 12 Tf 14 TL 20 114 Td 1 0 (LEFT SECRET RIGHT) \" ET",
         kFont,
         {kHelvetica}},
        {"type 3 glyphs",
         "BT /F3 10 Tf 20 100 Td (LEFT SECRET RIGHT) Tj ET",
         "<< /Font << /F3 5 0 R >> >>",
         {type3_font()}},
        // The font is set on the page and used two forms down, the inner one moved by its matrix.
        {"nested forms",
         "/F1 12 Tf q /Fm1 Do Q",
         "<< /Font << /F1 5 0 R >> /XObject << /Fm1 6 0 R >> >>",
         {kHelvetica,
          stream_body(
              "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /Fm2 7 0 R >> >>",
              "q /Fm2 Do Q"),
          stream_body("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Matrix [1 0 0 1 5 -20]",
                      "BT 20 100 Td (LEFT SECRET RIGHT) Tj ET")}},
        {"replacement text",
         "BT /F1 12 Tf 20 100 Td (LEFT ) Tj /Span << /ActualText (SECRET) >> BDC (SECRET) Tj EMC ( RIGHT) Tj "
         "ET",
         kFont,
         {kHelvetica}},
        {"named replacement text",
         "BT /F1 12 Tf 20 100 Td (LEFT ) Tj /Span /P0 BDC (SECRET) Tj EMC ( RIGHT) Tj ET",
         "<< /Font << /F1 5 0 R >> /Properties << /P0 6 0 R >> >>",
         {kHelvetica, "<< /ActualText (SECRET) /Alt (SECRET) >>"}},
    };
}

TEST(RedactContent, TheWordUnderTheAreaIsGoneAndItsNeighboursStayWhereTheyWere) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.name);
        const Bytes bytes = page_file(place.content, place.resources, place.extra);
        const std::vector<PageWord> before =
            page_words(scratch_file(std::string(place.name) + "-in.pdf", bytes), 0);
        const PageWord* word = find_word(before, place.word);
        ASSERT_NE(word, nullptr);
        const Walked walked = redact_pages(bytes, {{0, area_over(*word)}}, place.name);
        EXPECT_FALSE(walked.plan.needs_raster);
        EXPECT_NE(text_of(walked.plan.removed_texts).find(place.word), std::string::npos);

        const std::vector<PageWord> after = page_words(walked.file, 0);
        for (const PageWord& left : after) {
            EXPECT_EQ(left.text.find(place.word.substr(0, 3)), std::string::npos) << left.text;
            EXPECT_EQ(left.text.find(place.word.substr(3)), std::string::npos) << left.text;
        }
        for (const std::string& neighbour : {place.left, place.right}) {
            const PageWord* was = find_word(before, neighbour);
            const PageWord* is = find_word(after, neighbour);
            ASSERT_NE(is, nullptr) << neighbour;
            EXPECT_NEAR(is->x0, was->x0, 0.05);
            EXPECT_NEAR(is->x1, was->x1, 0.05);
        }
        EXPECT_TRUE(qpdf_accepts(walked.file));
        EXPECT_EQ(uncompressed_text(read_bytes(walked.file)).find(place.word), std::string::npos);
    }
}

// The second use of a form lies away from the area: it keeps its word, and so does another page
// that draws the same form through the same resources.
TEST(RedactContent, AFormSharedWithOtherUsesAndPagesIsRewrittenAsACopy) {
    const std::string form = stream_body("/Type /XObject /Subtype /Form /BBox [0 0 200 200]",
                                         "BT 20 100 Td (LEFT SECRET RIGHT) Tj ET");
    const Bytes bytes = pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 7 0 R /Contents 4 0 R >>",
        stream_body("", "/F1 12 Tf /Fm1 Do 1 0 0 1 0 50 cm /Fm1 Do"),
        kHelvetica,
        form,
        "<< /Font << /F1 5 0 R >> /XObject << /Fm1 6 0 R >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 7 0 R /Contents 9 0 R >>",
        stream_body("", "/F1 12 Tf /Fm1 Do"),
    });
    const std::filesystem::path in = scratch_file("shared-in.pdf", bytes);
    const std::vector<PageWord> before = page_words(in, 0);
    const PageWord* lower = nullptr;
    for (const PageWord& word : before)
        if (word.text == "SECRET" && (lower == nullptr || word.y0 < lower->y0)) lower = &word;
    ASSERT_NE(lower, nullptr);
    const Walked walked = redact_pages(bytes, {{0, area_over(*lower)}}, "shared");
    EXPECT_FALSE(walked.plan.needs_raster);
    int secrets = 0;
    for (const PageWord& word : page_words(walked.file, 0)) secrets += word.text == "SECRET";
    EXPECT_EQ(secrets, 1);
    EXPECT_NE(find_word(page_words(walked.file, 1), "SECRET"), nullptr);
}

// A walk whose caller cannot use added objects (a walk done ahead in a document of its own) asks
// for the raster at the first form or image it would rewrite, adds nothing, and walks no further;
// what it does not rewrite it walks as before.
TEST(RedactContent, AWalkThatMayNotAddObjectsStopsAtTheFirstRewrite) {
    const std::string image = stream_body(
        "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        "/Filter /ASCIIHexDecode",
        std::string(128, 'F') + ">");
    const std::string form = stream_body("/Type /XObject /Subtype /Form /BBox [0 0 200 200]",
                                         "BT 20 100 Td (LEFT SECRET RIGHT) Tj ET");
    const Bytes bytes = pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 7 0 R /Contents 4 0 R >>",
        stream_body("",
                    "/F1 12 Tf BT 20 20 Td (KEPT) Tj ET /Fm1 Do q 200 0 0 200 0 0 cm /Im1 Do Q "
                    "BT 20 150 Td (LATER) Tj ET"),
        kHelvetica,
        form,
        "<< /Font << /F1 5 0 R >> /XObject << /Fm1 6 0 R /Im1 8 0 R >> >>",
        image,
    });
    const RedactionArea area{60, 95, 120, 115};
    struct Case {
        const char* what;
        std::string content;
    };
    for (const Case& c : {Case{"a form", "BT 20 20 Td (KEPT) Tj ET /Fm1 Do BT 20 150 Td (LATER) Tj ET"},
                          Case{"an image", "q 200 0 0 200 0 0 cm /Im1 Do Q BT 20 150 Td (LATER) Tj ET"},
                          Case{"an inline image",
                               "q 200 0 0 200 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \xff EI Q "
                               "BT 20 150 Td (LATER) Tj ET"}}) {
        SCOPED_TRACE(c.what);
        TestDocument doc = open_test_document(bytes);
        RedactionPlan plan;
        plan.areas = {area};
        plan.document = doc.pdf.get();
        plan.stop_when_raised = true;
        QPDFObjectHandle page = doc->getAllPages().at(0);
        QPDFObjectHandle resources = page.getKey("/Resources").shallowCopy();
        const std::string given = resources.unparse();
        const std::size_t objects = doc->getObjectCount();
        const RedactedContent result =
            redact_content(plan, parse_content(as_bytes("/F1 12 Tf " + c.content)).value(), resources);
        EXPECT_TRUE(plan.needs_raster);
        EXPECT_EQ(doc->getObjectCount(), objects);
        EXPECT_EQ(resources.unparse(), given);
        // The walk stopped at the rewrite: the text after it was never reached.
        EXPECT_FALSE(std::ranges::any_of(result.operations, [](const Operation& operation) {
            return operation.op == Operator::ShowText &&
                   QPDFObjectHandle(operation.operands[0]).getStringValue() == "LATER";
        }));
    }
}

std::string white_image_hex() {
    return std::string(128, 'F');
}

// A picture under an area is painted out in a copy; the same image drawn on another page, and a
// shape far from the area, are drawn as before.
TEST(RedactContent, ImagesAndShapesUnderTheAreaArePaintedOutAndOthersStay) {
    const std::string image = stream_body(
        "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        "/Filter /ASCIIHexDecode",
        white_image_hex() + ">");
    const Bytes bytes = pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 5 0 R /Contents 4 0 R >>",
        stream_body("",
                    "q 80 0 0 80 10 110 cm /Im0 Do Q "
                    "q 80 0 0 80 110 110 cm BI /W 8 /H 8 /CS /G /BPC 8 /F /AHx ID " +
                        white_image_hex() +
                        "> EI Q "
                        "0 g 20 20 60 60 re f 120 0 60 50 re f"),
        "<< /XObject << /Im0 7 0 R >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 5 0 R /Contents 8 0 R >>",
        image,
        stream_body("", "q 80 0 0 80 10 110 cm /Im0 Do Q"),
    });
    // One area over the middle of both pictures' lower halves and of the left square.
    const Walked walked = redact_pages(bytes, {{0, {0, 30, 200, 130}}}, "images");
    EXPECT_FALSE(walked.plan.needs_raster)
        << (walked.plan.raster_reasons.empty() ? "" : walked.plan.raster_reasons[0]);
    const Picture page = picture(walked.file, 0, 72);
    const Picture other = picture(walked.file, 1, 72);
    const auto at = [](const Picture& p, int x, int y) { return p.at(x, 200 - y); };
    EXPECT_LT(at(page, 50, 120), 64);   // the image XObject under the area
    EXPECT_GT(at(page, 50, 170), 192);  // and above it
    EXPECT_LT(at(page, 150, 120), 64);  // the inline image
    EXPECT_GT(at(page, 150, 170), 192);
    EXPECT_GT(at(page, 50, 50), 192);    // the square under the area is gone
    EXPECT_GT(at(other, 50, 120), 192);  // the other page's use of the image
    // The square beside it is covered less than half: it stays.
    EXPECT_LT(at(page, 150, 10), 64);
    EXPECT_TRUE(qpdf_accepts(walked.file));
}

struct Unsafe {
    const char* name;
    std::string content;
    std::string resources;
    std::vector<std::string> extra;
    bool raster;
    bool erase_raster = false;  // erasing fails too
};

// Content that cannot be removed in place is never left as if harmless: the page must become an image.
TEST(RedactContent, WhatCannotBeRemovedInPlaceAsksForTheRaster) {
    const std::string group =
        stream_body("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "0 g 0 0 200 200 re f");
    const std::string pattern =
        "<< /Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace "
        "/DeviceGray /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> "
        ">> >> /Font << /F1 5 0 R >> >>";
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 200 200]";
    const std::vector<Unsafe> cases = {
        {"a shading far from the area", "q 0 0 10 10 re W n /Sh0 sh Q", "<< >>", {kHelvetica}, true},
        {"text painted with a pattern",
         "BT /Pattern cs /P0 scn /F1 12 Tf 95 95 Td (X) Tj ET",
         pattern,
         {kHelvetica},
         true},
        {"a soft mask reaching the area",
         "/G0 gs",
         "<< /ExtGState << /G0 << /SMask << /S /Luminosity /G 6 0 R >> >> >> >>",
         {kHelvetica, group},
         true},
        {"no soft mask", "/G0 gs", "<< /ExtGState << /G0 << /SMask /None >> >> >>", {kHelvetica}, false},
        {"a clip over the area that is also filled", "90 90 20 20 re W f", "<< >>", {kHelvetica}, true},
        {"a clip over the area alone", "90 90 20 20 re W n", "<< >>", {kHelvetica}, false},
        {"a curve partly under the area", "80 80 m 100 120 120 120 140 80 c f", "<< >>", {kHelvetica}, true},
        // Seven operations, four corners: a frame drawn from the middle of its lower side.
        {"a rectangle drawn from a side's middle partly under the area",
         "100 80 m 60 80 l 60 120 l 140 120 l 140 80 l 100 80 l h f",
         "<< >>",
         {kHelvetica},
         false},
        {"a polygon of eight corners partly under the area",
         "60 80 m 80 70 l 120 70 l 140 80 l 140 120 l 120 130 l 80 130 l 60 120 l h f",
         "<< >>",
         {kHelvetica},
         true},
        {"a long rectangle with a corner under the area",
         "80 60 m 60 60 l 60 100 l 100 100 l 100 60 l 80 60 l h f",
         "<< >>",
         {kHelvetica},
         true},
        {"a form whose content cannot be read",
         "/Fm0 Do",
         "<< /XObject << /Fm0 6 0 R >> >>",
         {kHelvetica, stream_body(form, "BT (never ended")},
         true,
         true},
        {"a form whose content cannot be decoded",
         "/Fm0 Do",
         "<< /XObject << /Fm0 6 0 R >> >>",
         {kHelvetica, stream_body(form + " /Filter /FlateDecode", "not deflated")},
         true,
         true},
        {"a form that draws itself",
         "/Fm0 Do",
         "<< /XObject << /Fm0 6 0 R >> >>",
         {kHelvetica, stream_body(form + " /Resources << /XObject << /Fm0 6 0 R >> >>", "/Fm0 Do")},
         true,
         true},
        // Helvetica under its standard encoding is known for ASCII, not for the code 200.
        {"a glyph whose width is not known",
         "BT /F1 12 Tf 98 98 Td (\\310) Tj ET",
         "<< /Font << /F1 5 0 R >> >>",
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
         true,
         true},
        {"a glyph whose width is known",
         "BT /F1 12 Tf 98 98 Td (A) Tj ET",
         "<< /Font << /F1 5 0 R >> >>",
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
         false},
        // A FontBBox of zeros says nothing: the procedures are measured, and one that shows text
        // leaves the glyphs' reach unknown wherever they stand.
        {"a Type 3 glyph whose reach cannot be measured, far from the area",
         "BT /T3 12 Tf 10 10 Td (a) Tj ET",
         "<< /Font << /T3 5 0 R >> >>",
         {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs "
          "<< /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
          "/Widths [500] >>",
          stream_body("", "500 0 d0 BT /F1 800 Tf (x) Tj ET")},
         true},
        {"a Type 3 glyph measured from its procedure",
         "BT /T3 12 Tf 10 10 Td (a) Tj ET",
         "<< /Font << /T3 5 0 R >> >>",
         {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs "
          "<< /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
          "/Widths [500] >>",
          stream_body("", "500 0 d0 0 0 500 500 re f")},
         false},
        {"an image that cannot be decoded",
         "q 20 0 0 20 90 90 cm /Im0 Do Q",
         "<< /XObject << /Im0 6 0 R >> >>",
         {kHelvetica, stream_body("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                                  "/BitsPerComponent 8 /Filter /FlateDecode",
                                  "not deflated")},
         true},
    };
    for (const Unsafe& c : cases) {
        SCOPED_TRACE(c.name);
        TestDocument doc = open_test_document(page_file(c.content, c.resources, c.extra));
        QPDFObjectHandle page = doc->getAllPages().at(0);
        RedactionPlan plan;
        plan.areas = {{95, 95, 105, 105}};
        plan.document = doc.pdf.get();
        QPDFObjectHandle resources = page.getKey("/Resources").shallowCopy();
        redact_content(plan, parse_content(to_bytes(c.content)).value(), resources);
        EXPECT_EQ(plan.needs_raster, c.raster);
        // Erasing touches text alone; what cannot be read, or erased in place, fails it.
        RedactionPlan erase = plan;
        erase.purpose = RedactionPurpose::Erase;
        erase.needs_raster = false;
        redact_content(erase, parse_content(to_bytes(c.content)).value(),
                       page.getKey("/Resources").shallowCopy());
        EXPECT_EQ(erase.needs_raster, c.erase_raster) << "erase";
    }
}

// Collection reads every glyph where it is drawn, forms far from the areas included, and changes
// nothing; erasing removes a glyph when its centre is inside, even one whose box only touches.
// A replacement text too short to hold a word (here a soft hyphen over a space, as a word processor
// writes a hyphenation point) stays where nothing of its span is removed, so that readers still join
// the word; one over the removed word goes, and so does every longer one, wherever it stands.
TEST(RedactContent, ShortReplacementTextsStayAwayFromTheAreas) {
    const std::string shy = "/Span << /ActualText <FEFF00AD> >> BDC ";
    const Bytes bytes =
        page_file("BT /F1 12 Tf 20 100 Td (Mit) Tj " + shy + "( ) Tj EMC (arbeiter ) Tj " + shy +
                      "(SECRET) Tj EMC ( Haus) Tj /Span /P0 BDC ( ) Tj EMC (halt) Tj ET " +
                      "BT /F1 12 Tf 20 60 Td /Span << /ActualText (Hidden words) >> BDC (Far) Tj EMC ET",
                  "<< /Font << /F1 5 0 R >> /Properties << /P0 6 0 R >> >>",
                  {kHelvetica, "<< /ActualText <FEFF00AD> >>"});
    const std::vector<PageWord> words = page_words(scratch_file("short-alt-in.pdf", bytes), 0);
    ASSERT_NE(find_word(words, "Mit\u00ADarbeiter"), nullptr);
    // Readers take the span over SECRET for its soft hyphen.
    const PageWord* secret = find_word(words, "\u00AD");
    ASSERT_NE(secret, nullptr);

    const Walked walked = redact_pages(bytes, {{0, area_over(*secret)}}, "short-alt");
    EXPECT_FALSE(walked.plan.needs_raster);
    EXPECT_EQ(text_of(walked.plan.removed_texts), "SECRET");
    EXPECT_NE(find_word(page_words(walked.file, 0), "Mit\u00ADarbeiter"), nullptr);
    const std::string written = uncompressed_text(read_bytes(walked.file));
    EXPECT_EQ(written.find("Hidden"), std::string::npos);
    std::size_t spans = 0;
    for (std::size_t at = written.find("BDC"); at != std::string::npos; at = written.find("BDC", at + 1))
        ++spans;
    EXPECT_EQ(spans, 2u) << "the soft hyphens of Mitarbeiter and Haushalt";
    EXPECT_NE(written.find("/P0"), std::string::npos) << "the named list stays among the resources";
}

TEST(RedactContent, CollectionRecordsEveryGlyphAndErasingGoesByCentres) {
    const std::string content = "BT /F1 10 Tf 20 100 Td (AB) Tj ET /Fm0 Do 0 0 1 rg 0 0 200 200 re f";
    const std::string form =
        stream_body("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [1 0 0 1 100 0]",
                    "BT /F1 10 Tf 0 10 Td (C) Tj ET");
    const std::string resources = "<< /Font << /F1 5 0 R >> /XObject << /Fm0 6 0 R >> >>";
    TestDocument doc = open_test_document(page_file(content, resources, {kHelvetica, form}));
    const std::vector<Operation> operations = parse_content(to_bytes(content)).value();
    QPDFObjectHandle page = doc->getAllPages().at(0);

    RedactionPlan collect;
    collect.purpose = RedactionPurpose::Collect;
    collect.document = doc.pdf.get();
    collect.areas = {{0, 0, 200, 200}};
    const RedactedContent read = redact_content(collect, operations, page.getKey("/Resources").shallowCopy());
    EXPECT_FALSE(read.changed);
    EXPECT_FALSE(collect.needs_raster);
    ASSERT_EQ(collect.collected_text.size(), 3U);
    EXPECT_EQ(collect.collected_text[0].text, "A");
    EXPECT_NEAR(collect.collected_text[0].box.x0, 20, 0.01);
    EXPECT_NEAR(collect.collected_text[0].box.x1, 26.67, 0.01);  // Helvetica's A is 667 wide
    EXPECT_NEAR(collect.collected_text[1].box.x0, 26.67, 0.01);
    EXPECT_EQ(collect.collected_text[2].text, "C");
    EXPECT_NEAR(collect.collected_text[2].box.x0, 100, 0.01);
    EXPECT_NEAR(collect.collected_text[2].box.y0, 10 - 2.5, 0.3);

    // B starts at 26.67 and is 6.67 wide: an area from 30 holds its centre.
    RedactionPlan erase;
    erase.purpose = RedactionPurpose::Erase;
    erase.document = doc.pdf.get();
    erase.areas = {{30, 0, 200, 200}};
    const RedactedContent erased = redact_content(erase, operations, page.getKey("/Resources").shallowCopy());
    EXPECT_TRUE(erased.changed);
    const Bytes written = encode_operations(erased.operations).value();
    const std::string text(written.begin(), written.end());
    EXPECT_NE(text.find("[ (A) -667 ] TJ"), std::string::npos) << text;  // B gone, A and the square kept
    EXPECT_NE(text.find("0 0 200 200 re"), std::string::npos);
    EXPECT_TRUE(erase.removed_texts.empty());
}

}  // namespace
}  // namespace qv
