/*
 * Checks how a shown string is cut into codes, and which byte span, width, text and word-space
 * flag each code gets. Most cases fill in a FontMetrics by hand, starting from the defaults, so
 * that one rule is tested at a time. Two load the metrics from a document instead. The last of
 * these also lays out whole words from the decoded widths and compares them with what pdftotext
 * reports for the same file, so that program must be installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "fontmetrics/decode_codes.hpp"
#include "fontmetrics/load_font_metrics.hpp"
#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

std::vector<std::string> texts(const std::vector<DecodedCode>& codes) {
    std::vector<std::string> out;
    for (const DecodedCode& code : codes) out.push_back(code.text);
    return out;
}

FontMetrics composite_with_ranges() {
    FontMetrics m = default_font_metrics();
    m.composite = true;
    // Byte 0x41 is a whole code under these ranges, while 0x81 opens a code of two bytes.
    m.codespace_ranges = {{1, 0x00, 0x80}, {2, 0x8140, 0x9FFC}};
    return m;
}

TEST(DecodeCodes, SimpleFontsTakeOneByteACode) {
    const FontMetrics m = default_font_metrics();
    EXPECT_EQ(decode_codes(m, "AB"),
              (std::vector<DecodedCode>{{"A", 0, 1, 0.6F, false}, {"B", 1, 2, 0.6F, false}}));
    // Bytes outside printable ASCII have no text in a font that names none for them, yet each
    // remains a code of its own.
    const auto codes = decode_codes(m, "\xE9\x7F\x1F ");
    EXPECT_EQ(texts(codes), (std::vector<std::string>{"", "", "", " "}));
    EXPECT_TRUE(codes[3].word_space);
    EXPECT_TRUE(decode_codes(m, "").empty());
}

TEST(DecodeCodes, CompositeFontsSplitByTheirCodespace) {
    FontMetrics bare = default_font_metrics();
    bare.composite = true;
    // The length is given because the string holds zero bytes, at which a plain literal would end.
    // Without codespace ranges a composite font's codes are two bytes each.
    const auto four = decode_codes(bare, std::string_view("\x00\x41\x00\x42", 4));
    ASSERT_EQ(four.size(), 2U);
    EXPECT_EQ(four[1].start, 2U);
    // The odd last byte becomes a code of one byte. Though it is 0x20 it is no word space, unlike
    // the 0x20 that a one-byte codespace range covers further down.
    const auto three = decode_codes(bare, std::string_view("\x00\x41\x20", 3));
    ASSERT_EQ(three.size(), 2U);
    EXPECT_EQ(three[1].end - three[1].start, 1U);
    EXPECT_FALSE(three[1].word_space);

    const FontMetrics ranged = composite_with_ranges();
    const auto mixed = decode_codes(ranged, "\x41\x81\x40");
    ASSERT_EQ(mixed.size(), 2U);
    EXPECT_EQ((std::pair{mixed[0].start, mixed[0].end}), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ((std::pair{mixed[1].start, mixed[1].end}), (std::pair<std::size_t, std::size_t>{1, 3}));
    const auto outside = decode_codes(ranged, "\x81\x20\x20");
    ASSERT_EQ(outside.size(), 2U);
    EXPECT_EQ(outside[0].end, 2U);  // 0x8120 lies in no range and is taken as two bytes
    EXPECT_TRUE(outside[1].word_space);
    EXPECT_EQ(outside[0].text, "");  // no ToUnicode entry, whatever the value

    FontMetrics wide = default_font_metrics();
    wide.composite = true;
    wide.codespace_ranges = {{4, 0x81308130, 0x8439FE39}, {3, 0x100000, 0x1FFFFF}};
    // The codes end at bytes 4, 7 and 8: one of four bytes, one of three, and a final 0x81 that
    // begins a four-byte code the string is too short for.
    const auto long_codes = decode_codes(wide, std::string_view("\x81\x30\x81\x30\x10\x00\x00\x81", 8));
    ASSERT_EQ(long_codes.size(), 3U);
    EXPECT_EQ(long_codes[1].end, 7U);
    EXPECT_EQ(long_codes[2].end, 8U);
}

TEST(DecodeCodes, WidthsGoByCidAndTextsByCode) {
    FontMetrics m = composite_with_ranges();
    // 0x8140 becomes CID 633 and takes that width. 0x8141 is not in the map, so the code itself
    // serves as CID and finds 0.25. 0x41 has no width under either and takes the default.
    m.code_to_cid = std::unordered_map<std::uint32_t, std::uint32_t>{{0x8140, 633}};
    m.widths = {{633, 0.5F}, {0x8141, 0.25F}};
    m.to_unicode = {{0x8140, "漢"}, {0x41, ""}};
    const auto codes = decode_codes(m, "\x81\x40\x81\x41\x41");
    ASSERT_EQ(codes.size(), 3U);
    EXPECT_FLOAT_EQ(codes[0].width, 0.5F);
    EXPECT_FLOAT_EQ(codes[1].width, 0.25F);
    EXPECT_FLOAT_EQ(codes[2].width, 0.6F);
    EXPECT_EQ(texts(codes), (std::vector<std::string>{"漢", "", ""}));
}

TEST(DecodeCodes, SimpleFontTextsFallBackFromToUnicodeToDifferencesToTheEncoding) {
    FontMetrics m = default_font_metrics();
    // The empty text for 0x41 is an answer, not a gap: it wins over the alef that Differences
    // gives the same code.
    m.to_unicode = {{0x41, ""}, {0x42, "ב"}};
    m.differences = std::map<std::uint8_t, char32_t>{{0x41, U'א'}, {0x43, U'ג'}, {0xE9, U'ד'}};
    // In order: empty by ToUnicode, ToUnicode, Differences, plain ASCII, Differences, and nothing
    // for 0xFC, which no source names.
    EXPECT_EQ(texts(decode_codes(m, "ABCD\xE9\xFC")), (std::vector<std::string>{"", "ב", "ג", "D", "ד", ""}));
    m.fallback_text = FallbackText::WinAnsi;
    // The same 0xFC now has a text. 0x81 and 0x1F stay empty, as WinAnsi gives them no character.
    EXPECT_EQ(texts(decode_codes(m, "D\xFC\x80\x96\xA0\xAD\x81\x1F")),
              (std::vector<std::string>{"D", "ü", "€", "–", " ", "-", "", ""}));
}

TEST(DecodeCodes, AWinAnsiFontWithoutToUnicodeReadsItsAccents) {
    test::TestDocument doc = test::open_objects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
    // The font has no /Widths and no /ToUnicode. Its /Encoding alone lets apply_standard_widths
    // take Helvetica's published widths and read_simple_font set the WinAnsi text fallback.
    const FontMetrics m = load_font_metrics(*doc, doc->getObject(3, 0));
    EXPECT_EQ(texts(decode_codes(m, "M\xFCller")), (std::vector<std::string>{"M", "ü", "l", "l", "e", "r"}));
    EXPECT_FLOAT_EQ(decode_codes(m, "\xFC")[0].width, 0.556F);
}

TEST(DecodeCodes, DefaultMetricsReadAsciiAtSixTenths) {
    const auto codes = decode_codes(default_font_metrics(), "Hi");
    EXPECT_EQ(codes, (std::vector<DecodedCode>{{"H", 0, 1, 0.6F, false}, {"i", 1, 2, 0.6F, false}}));
}

// Poppler, reading the same page, must put each word where the decoded widths put it.

struct WordBox {
    std::string text;
    // Left edge of the first glyph and right edge of the last, in page units.
    double x_min = 0;
    double x_max = 0;
};

std::vector<WordBox> poppler_words(const std::filesystem::path& path) {
    const std::string html = test::run_command("pdftotext -q -bbox " + test::quoted(path) + " -").out;
    // Captures xMin, xMax and the text, in that order. The numbers are matched without a sign, so
    // words must lie right of the page's left edge, as they do here from x = 20 and 30.
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    std::vector<WordBox> out;
    for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
        out.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
    return out;
}

// The words of one shown string, as a consumer of the metrics places them on a line starting at x.
std::vector<WordBox> decoded_words(const FontMetrics& m, std::string_view operand, double x, double size,
                                   double word_spacing) {
    std::vector<WordBox> out;
    bool in_word = false;
    for (const DecodedCode& code : decode_codes(m, operand)) {
        // Word spacing is added unscaled, after the size is applied. In the composite line A, B
        // and the space advance 0.6 * 12, 0.65 * 12 and 0.25 * 12 + 2, so the second word starts
        // at 30 + 7.2 + 7.8 + 5 = 50.
        const double advance = code.width * size + (code.word_space ? word_spacing : 0);
        // Words are parted by the decoded text, not by the word_space flag, which only affects the
        // advance.
        if (code.text == " ") {
            in_word = false;
        } else {
            if (!in_word) out.push_back({"", x, x});
            out.back().text += code.text;
            // The box ends at the glyph's own edge, without any word spacing that follows it.
            out.back().x_max = x + code.width * size;
            in_word = true;
        }
        x += advance;
    }
    return out;
}

TEST(DecodeCodes, WordsLieWherePopplerFindsThem) {
    std::string widths;
    // Codes 32 to 126 get widths between 400 and 699 that differ from neighbour to neighbour (400,
    // 437, 474), so a width taken from the wrong code moves the words after it.
    for (int i = 0; i < 95; ++i) widths += std::to_string(400 + (i * 37) % 300) + " ";
    const std::string simple_text = "Hello World of fonts";
    const std::string composite_text = "AB \x81\x40\x81\x41\x81\x7E B";
    // One-byte codes keep their value as CID, two-byte codes start at 633. The /W array below is
    // keyed by CID, so looking up 0x8140 itself would give the /DW of 1000 in place of 700.
    const std::string cmap =
        "begincmap\n2 begincodespacerange\n<00> <80>\n<8140> <9FFC>\nendcodespacerange\n"
        "2 begincidrange\n<00> <80> 0\n<8140> <817E> 633\nendcidrange\nendcmap\n";
    const std::string to_unicode =
        "begincmap\n1 begincodespacerange\n<00> <FFFF>\nendcodespacerange\n"
        "3 beginbfchar\n<41> <0041>\n<42> <0042>\n<20> <0020>\nendbfchar\n"
        "1 beginbfrange\n<8140> <817E> <0061>\nendbfrange\nendcmap\n";
    const std::string content = "BT /F1 10 Tf 3 Tw 20 100 Td (" + simple_text +
                                ") Tj ET\nBT /F2 12 Tf 2 Tw 30 50 Td <" +
                                [&] {
                                    std::string hex;
                                    // Unsigned, because a negative char would print as FFFFFF81
                                    // and be cut to FF by the three-byte buffer.
                                    for (unsigned char c : composite_text) {
                                        char digits[3];
                                        std::snprintf(digits, sizeof digits, "%02X", c);
                                        hex += digits;
                                    }
                                    return hex;
                                }() +
                                "> Tj ET";
    // Objects are numbered by position from 1, and the references inside them, like the getObject
    // calls below, depend on this order.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        test::stream_body("", content),
        "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /Widths [" + widths +
            "] /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding 7 0 R /ToUnicode 8 0 R /DescendantFonts "
        "[<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering "
        "(Identity) /Supplement 0 >> /DW 1000 /W [32 [250] 65 [600 650] 633 [700 800] 695 [300]] >>] >>",
        test::stream_body(
            "/Type /CMap /CMapName /Test /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
            "/Supplement 0 >>",
            cmap),
        test::stream_body("", to_unicode)};
    const Bytes file = test::pdf_file(objects);
    // Poppler reads the very bytes that are opened here, so both sides measure one document.
    const std::filesystem::path path = test::scratch_file("words.pdf", file);

    test::TestDocument doc = test::open_test_document(file);
    const FontMetrics simple = load_font_metrics(*doc, doc->getObject(5, 0));
    const FontMetrics composite = load_font_metrics(*doc, doc->getObject(6, 0));
    // Start, size and word spacing repeat the Td, Tf and Tw operands of the content stream and
    // must change with them. The simple line comes first because it stands higher on the page, at
    // y = 100 against 50.
    std::vector<WordBox> expected = decoded_words(simple, simple_text, 20, 10, 3);
    for (WordBox& word : decoded_words(composite, composite_text, 30, 12, 2)) expected.push_back(word);

    const std::vector<WordBox> found = poppler_words(path);
    // The loop below indexes both lists by one counter, so a difference in length must end the
    // test.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].text, expected[i].text);
        // At size 10 a width wrong by 0.002 em moves an edge by 0.02, which this tolerance already
        // rejects.
        EXPECT_NEAR(found[i].x_min, expected[i].x_min, 0.01) << expected[i].text;
        EXPECT_NEAR(found[i].x_max, expected[i].x_max, 0.01) << expected[i].text;
    }
}

}  // namespace
}  // namespace qv
