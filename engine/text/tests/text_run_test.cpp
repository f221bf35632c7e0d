#include "text/text_run.hpp"

#include <gtest/gtest.h>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>

#include "base/utf8.hpp"
#include "fonts/embed.hpp"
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
    fs::path save(const std::string& name) {
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 400 300] >>");
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&doc, std::string(as_chars(content))));
        page.replaceKey("/Resources", resources_dictionary(doc, resources));
        QPDFPageDocumentHelper(doc).addPage(doc.makeIndirectObject(page), false);
        EXPECT_TRUE(embed_fonts(doc, used));
        const fs::path path = fresh_folder("text-run-" + name) / name;
        QPDFWriter writer(doc, path.c_str());
        writer.write();
        return path;
    }
};

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (pipe) ::pclose(pipe);
    return out;
}

// The words of pdftotext's output in reading order. Poppler writes a right-to-left line's replacement
// text reversed, between embedding marks; such a line is turned back before it is split.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::u32string chars;
        for (std::size_t i = 0; i < line.size();) {
            const Utf8Char c = decode_utf8_at(line, i);
            i += c.length;
            if (c.value < 0x202A || c.value > 0x202E) chars.push_back(c.value);
        }
        if (line.find("\xE2\x80\xAB") != std::string::npos) std::ranges::reverse(chars);
        std::string turned;
        for (char32_t c : chars) append_utf8(turned, c);
        std::istringstream in(turned);
        for (std::string w; in >> w;) out.push_back(w);
    }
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

TEST(TextRun, OperatorsOfALine) {
    Page page;
    page.draw(lay("", sans, 12), 0, 0);
    page.draw(lay("   ", sans, 12), 0, 0);
    EXPECT_EQ(page.written(), "1 0 0 -1 0 300 cm\n");  // nothing, not even a colour

    page.draw(lay("ab\n\ncd", sans, 12), 40, 50);
    const std::string text = page.written();
    EXPECT_NE(
        text.find("0 0 0.5 rg\nBT\n/Span <</ActualText <FEFF00610062>>> BDC\n/QvF0 12 Tf\n1 0 0 -1 40 "),
        std::string::npos)
        << text;
    EXPECT_EQ(std::regex_search(text, std::regex("<00[0-9A-F]{2}><00[0-9A-F]{2}>\\] TJ\nEMC\n")), true)
        << text;
    EXPECT_NE(text.find("ET\n"), std::string::npos);
    const std::string spans = std::regex_replace(text, std::regex("[^\n]*ActualText[^\n]*\n"), "S");
    EXPECT_EQ(std::count(spans.begin(), spans.end(), 'S'), 2);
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
