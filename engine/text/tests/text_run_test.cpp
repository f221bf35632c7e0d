#include "text/text_run.hpp"

#include <gtest/gtest.h>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

#include "base/utf8.hpp"
#include "fonts/embed.hpp"
#include "testing/programs.hpp"
#include "text/tests/layout_fonts.hpp"

namespace qv {
namespace {

using namespace qv::test;

TextLayout lay(std::string_view text, const char* font, float size, float width = 0) {
    return *layout_text(layout_fonts(), text, style(font, size), width > 0 ? Wrap::ToWidth : Wrap::Off,
                        width);
}

// A one-page document whose content draws each layout at its place, as the page export does: in a
// space flipped so that y grows downward from the top of a 400 × 300 page.
struct Page {
    QPDF doc;
    UsedFonts used;
    Bytes content = to_bytes("1 0 0 -1 0 300 cm\n");
    ContentResources resources;

    Page() { doc.emptyPDF(); }
    void draw(const TextLayout& layout, float x, float y) {
        write_text_run({doc, used, content, resources}, layout, x, y, {0, 0, 0.5F});
    }
    std::string written() const { return std::string(as_chars(content)); }
    // As an export saves: streams compressed, or at compression "none" left as they were made.
    fs::path save(const std::string& name, bool compress = true) {
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 400 300] >>");
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&doc, std::string(as_chars(content))));
        page.replaceKey("/Resources", resources_dictionary(doc, resources));
        QPDFPageDocumentHelper(doc).addPage(doc.makeIndirectObject(page), false);
        EXPECT_TRUE(embed_fonts(doc, used));
        const fs::path path = fresh_folder("text-run-" + name) / name;
        QPDFWriter writer(doc, path.c_str());
        if (!compress) {
            writer.setCompressStreams(false);
            writer.setDecodeLevel(qpdf_dl_none);
        }
        writer.write();
        return path;
    }
};

void append(Bytes& content, const std::string& text) {
    content.insert(content.end(), text.begin(), text.end());
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (pipe) ::pclose(pipe);
    return out;
}

// The words of pdftotext's output as it gives them, the embedding marks around its lines left out.
std::vector<std::string> words(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (c.value < 0x202A || c.value > 0x202E) plain.append(text, i, c.length);
        i += c.length;
    }
    std::vector<std::string> out;
    std::istringstream in(plain);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

TEST(TextRun, HebrewAndLatinLinesAreExtractedInReadingOrderFromTrueTypeAndCffSubsets) {
    for (const char* font : {sans, david}) {
        Page page;
        page.draw(lay("בית המשפט המחוזי\nThe district court", font, 14), 20, 20);
        const fs::path file = page.save(std::string(font == sans ? "truetype" : "cff") + ".pdf");
        EXPECT_EQ(words(run("pdftotext -q '" + file.string() + "' -")),
                  (std::vector<std::string>{"בית", "המשפט", "המחוזי", "The", "district", "court"}))
            << font;
        const std::string fonts = run("pdffonts '" + file.string() + "'");
        const std::string kind = font == sans ? "CID TrueType" : "CID Type 0C \\(OT\\)";
        EXPECT_TRUE(
            std::regex_search(fonts, std::regex("[A-Z]{6}\\+\\S+ +" + kind + " +Identity-H +yes +yes +yes")))
            << fonts;
    }
}

// A right-to-left line with a number, a Latin name and a second number: every reader, whether it sorts
// the glyphs by position or takes them as they come, finds the words in reading order.
TEST(TextRun, AMixedLineReadsInReadingOrderInEveryReader) {
    const std::vector<std::string> line{"בית", "המשפט", "2024", "של", "David", "Cohen", "נגד", "15", "אחרים"};
    for (const char* font : {sans, david}) {
        Page page;
        page.draw(lay("בית המשפט 2024 של David Cohen נגד 15 אחרים", font, 11), 10, 20);
        const fs::path file = page.save(std::string(font == sans ? "truetype" : "cff") + "-mixed.pdf");
        for (const TextReader reader : {TextReader::Poppler, TextReader::MuPdf})
            EXPECT_EQ(extracted_words(file, reader), line)
                << font << (reader == TextReader::MuPdf ? " mupdf" : "");
    }
}

// Each letter is placed by the widths the file gives, whole thousandths of an em: a letter placed by
// its unrounded advance stood a hair apart from the next, and Poppler parted "חדש" after its first.
TEST(TextRun, ARightToLeftWordIsOneWordAtEverySize) {
    Page page;
    float y = 10;
    for (const float size : {11.0F, 14.0F, 24.0F, 33.0F}) {
        page.draw(lay("חדש", sans, size), 10, y);
        y += 2 * size;
    }
    const fs::path file = page.save("sizes.pdf");
    for (const TextReader reader : {TextReader::Poppler, TextReader::MuPdf})
        EXPECT_EQ(extracted_words(file, reader), std::vector<std::string>(4, "חדש"));
}

// A letter with its points is one cluster; its letter, drawn bare elsewhere, must not take the points'
// text with it, nor the pointed word lose them.
TEST(TextRun, PointedAndBareLettersKeepTheirOwnText) {
    Page page;
    page.draw(lay("שָׁלוֹם שלום", david, 14), 10, 20);
    const fs::path file = page.save("pointed.pdf");
    for (const TextReader reader : {TextReader::Poppler, TextReader::MuPdf}) {
        const std::vector<std::string> words = extracted_words(file, reader);
        ASSERT_EQ(words.size(), 2u) << (reader == TextReader::MuPdf ? "mupdf" : "poppler");
        EXPECT_EQ(words[1], "שלום");
        std::string bare;
        for (std::size_t i = 0; i < words[0].size();) {
            const Utf8Char c = decode_utf8_at(words[0], i);
            if (c.value < 0x0591 || c.value > 0x05C7) bare.append(words[0], i, c.length);
            i += c.length;
        }
        EXPECT_EQ(bare, "שלום") << words[0];
        EXPECT_GT(words[0].size(), bare.size()) << words[0];
    }
}

// Poppler cannot put a slanted word's glyphs together; a left-to-right line carries its text.
TEST(TextRun, ASlantedLatinLineIsOneWordForPoppler) {
    Page page;
    const float c = std::cos(0.6F), s = std::sin(0.6F);
    const Matrix turn{c, s, -s, c, 100, 100};
    EXPECT_EQ(baseline_of(turn), Baseline::Slanted);
    EXPECT_EQ(baseline_of({0, 1, -1, 0, 5, 5}), Baseline::Straight);
    EXPECT_EQ(baseline_of({1, 0, 0, -1, 5, 5}), Baseline::Straight);
    append(page.content, "q " + format_number(turn.a) + " " + format_number(turn.b) + " " +
                             format_number(turn.c) + " " + format_number(turn.d) + " 100 100 cm\n");
    write_text_run({page.doc, page.used, page.content, page.resources}, lay("DRAFT", sans, 30), 0, 0, {},
                   Baseline::Slanted);
    append(page.content, "Q\n");
    EXPECT_EQ(words(run("pdftotext -q '" + page.save("slanted.pdf").string() + "' -")),
              std::vector<std::string>{"DRAFT"});
}

TEST(TextRun, AFontUsedTwiceIsEmbeddedOnceUnderTheReferenceReservedFirst) {
    Page page;
    page.draw(lay("one", sans, 12), 10, 10);
    const QPDFObjGen reserved = page.used.at(sans)->font_ref;
    page.draw(lay("two", sans, 12), 10, 50);
    ASSERT_EQ(page.used.size(), 1u);
    EXPECT_EQ(page.resources.fonts.size(), 1u);
    EXPECT_EQ(page.resources.fonts.begin()->first, "QvF0");
    const fs::path file = page.save("twice.pdf");
    EXPECT_EQ(words(run("pdftotext -q '" + file.string() + "' -")), (std::vector<std::string>{"one", "two"}));
    const std::string listing = run("pdffonts '" + file.string() + "'");
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 3) << listing;  // two heading lines, one font
    EXPECT_TRUE(page.used.empty());
    EXPECT_TRUE(page.doc.getObjectByObjGen(reserved).isDictionary());
}

// A font program is most of a small file's size, and the export leaves streams as they are at
// compression "none".
TEST(TextRun, TheFontFileAndItsMapAreCompressedWhenTheOtherStreamsAreNot) {
    for (const char* font : {sans, david}) {
        Page page;
        page.draw(lay("שלום\nworld", font, 12), 10, 10);
        const fs::path file = page.save("uncompressed.pdf", false);
        EXPECT_EQ(words(run("pdftotext -q '" + file.string() + "' -")),
                  (std::vector<std::string>{"שלום", "world"}))
            << font;
        QPDF read;
        read.processFile(file.c_str());
        QPDFObjectHandle first = read.getAllPages().at(0);
        QPDFObjectHandle type0 = first.getKey("/Resources").getKey("/Font").getKey("/QvF0");
        QPDFObjectHandle descriptor =
            type0.getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor");
        QPDFObjectHandle program = descriptor.getKey(font == sans ? "/FontFile2" : "/FontFile3");
        for (QPDFObjectHandle stream : {program, type0.getKey("/ToUnicode")}) {
            EXPECT_TRUE(stream.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode")) << font;
            EXPECT_LT(stream.getRawStreamData()->getSize(), stream.getStreamData()->getSize()) << font;
        }
        if (font == sans) {
            EXPECT_EQ(program.getDict().getKey("/Length1").getIntValue(),
                      static_cast<long long>(program.getStreamData()->getSize()));
        }
        EXPECT_FALSE(first.getKey("/Contents").getDict().hasKey("/Filter"));
    }
}

TEST(TextRun, OperatorsOfALine) {
    Page page;
    page.draw(lay("", sans, 12), 0, 0);
    page.draw(lay("   ", sans, 12), 0, 0);
    EXPECT_EQ(page.written(), "1 0 0 -1 0 300 cm\n");  // nothing, not even a colour

    page.draw(lay("ab\n\ncd", sans, 12), 40, 50);
    const std::string text = page.written();
    EXPECT_NE(text.find("0 0 0.5 rg\nBT\n/QvF0 12 Tf\n1 0 0 -1 40 "), std::string::npos) << text;
    // "a" is followed by "b" at its advance to a hair, which the width rounded to whole thousandths
    // leaves to a small adjustment; "c" and "d" touch exactly.
    EXPECT_NE(text.find("[<0044>-0.152 <0045>] TJ\n/QvF0 12 Tf\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[<0046><0047>] TJ\nET\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ET\n"), std::string::npos);
    // Each glyph's text is in its font's map: no replacement text, which readers place differently.
    EXPECT_EQ(text.find("ActualText"), std::string::npos) << text;
}

TEST(TextRun, ToUnicodeMapsGlyphsToTheirFirstTextInBlocksOfAHundred) {
    FontUsage usage{layout_fonts().load_font(sans), {}, {}, {}};
    for (std::uint16_t g = 1; g <= 250; ++g) record_glyph(usage, g, g == 5 ? "שלום" : "a");
    record_glyph(usage, 5, "other");
    record_glyph(usage, 251, "");
    const std::string cmap = to_unicode_cmap(usage);
    EXPECT_NE(cmap.find("<0005> <05E905DC05D505DD>\n"), std::string::npos);
    EXPECT_EQ(cmap.find("<00FB>"), std::string::npos);
    EXPECT_NE(cmap.find("100 beginbfchar"), cmap.rfind("100 beginbfchar"));
    EXPECT_NE(cmap.find("50 beginbfchar"), std::string::npos);
    EXPECT_EQ(usage.widths.size(), 251u);
    EXPECT_EQ(subset_tag("arial.ttf#0", 12), "EDVPVX");
}

}  // namespace
}  // namespace qv
