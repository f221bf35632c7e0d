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
    QPDFWriter writer(*doc, walked.file.string().c_str());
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

}  // namespace
}  // namespace qv
