/*
 * Builds small PDF files in memory, runs the font passes over them and checks the resulting
 * objects. The first two tests call embed_missing_fonts with a registry of one installed face,
 * covering fonts that get the face, fonts that must stay as they were, and fonts nested in other
 * fonts. The last calls map_embedded_truetype_codes on a font that already carries its program and
 * compares the glyphs before and after. Object numbers in the tests follow the order of the bodies
 * given to pdf_file, so moving a body means changing the references to it.
 */
#include "pdfa/font_embedding.hpp"

#include <gtest/gtest.h>

#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <string>

#include "fonts/tests/font_folder.hpp"
#include "pdf/document.hpp"
#include "pdfa/symbolic_program.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

using namespace qv::test;

// With the regular sans face alone installed, a served font can have come from nowhere else, and
// its expected name and widths are known.
std::unique_ptr<FontRegistry> liberation_sans_only() {
    const fs::path folder = fresh_folder("sans");
    place_font(folder, "liberationsans-regular.ttf", liberation_sans);
    const fs::path folders[] = {folder};
    return FontRegistry::scan(folders);
}

// A page that draws with fonts of every kind: the served ones first, then those that must stay.
Bytes page_of_fonts() {
    // F1 is written directly in the resources while the others are references, so that both forms
    // pass through the embedding.
    const std::string resources =
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /F2 5 0 R /F3 7 0 R "
        "/F4 8 0 R /F5 9 0 R /F6 12 0 R /F7 13 0 R /F8 14 0 R >> >>";
    // The text uses just the three fonts that are to be served, F1, F2 and F8; their words are
    // looked for in the written file at the end.
    std::vector<std::string> bodies = one_page(
        "BT /F1 12 Tf 10 150 Td (Hello) Tj /F2 12 Tf 0 -20 Td (World) Tj /F8 12 Tf 0 -20 Td (Tagged) Tj ET",
        resources);
    // 95 widths, for codes 32 to 126, each 500. The face's 'A' is 667, so a width copied from here
    // would show.
    const std::string widths = [] {
        std::string list = "[";
        for (int i = 0; i < 95; ++i) list += " 500";
        return list + " ]";
    }();
    // These become objects 5 to 14 in order: 5 and 14 are to be served, 6 is the width list, and
    // 7, 8, 9, 12 and 13 are fonts that stay, with 10 and 11 as the descriptor and program of 9.
    for (const std::string& body : {
             std::string("<< /Type /Font /Subtype /TrueType /BaseFont /ArialMT /Encoding /WinAnsiEncoding "
                         "/FirstChar 32 /Widths 6 0 R >>"),
             widths,
             std::string(
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>"),
             std::string(
                 "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H /DescendantFonts "
                 "[<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial >>] >>"),
             std::string(
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /FontDescriptor 10 0 R >>"),
             std::string("<< /Type /FontDescriptor /FontName /Helvetica-Bold /FontFile3 11 0 R >>"),
             stream_body("/Subtype /Type1C", "not a font"),
             std::string(
                 "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
                 "/CharProcs << >> /Encoding << /Differences [] >> /FirstChar 0 /LastChar 0 /Widths [0] >>"),
             std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"),
             std::string(
                 "<< /Type /Font /Subtype /Type1 /BaseFont /AB#FF#FECD+Helvetica /Encoding /WinAnsiEncoding "
                 "/FirstChar 32.0 /Widths [ 278 ] >>"),
         })
        bodies.push_back(body);
    return pdf_file(bodies);
}

// Writes out the object itself where a plain unparse of an indirect object gives just its
// reference. References inside it stay references, which is why a descriptor is compared apart
// from its font.
std::string unparsed(QPDF& doc, int number) {
    return doc.getObject(number, 0).unparseResolved();
}

TEST(PdfaFonts, StandardFontsWithoutProgramsGetOneSharedInstalledFaceAndTheRestStayAsTheyWere) {
    const Bytes source = page_of_fonts();
    auto doc = std::move(*open_document(source, "fonts"));
    // Taken before the pass, to tell new objects from those of the file.
    const int highest = static_cast<int>(doc->getObjectCount());
    std::map<int, std::string> untouched;
    for (const int kept : {7, 8, 9, 10, 12, 13}) untouched[kept] = unparsed(*doc, kept);

    // The registry is a temporary and is gone after this statement; all checks below run on what
    // the document holds by itself.
    embed_missing_fonts(*doc, *liberation_sans_only());

    for (const auto& [number, before] : untouched) EXPECT_EQ(unparsed(*doc, number), before) << number;
    QPDFObjectHandle fonts = doc->getObject(3, 0).getKey("/Resources").getKey("/Font");
    QPDFObjectHandle helvetica = fonts.getKey("/F1");
    ASSERT_TRUE(helvetica.isIndirect()) << "the direct font became an object of its own";
    // The next free number: the font moved out of the resources is the first object the pass adds.
    EXPECT_EQ(helvetica.getObjectID(), highest + 1);
    QPDFObjectHandle arial = fonts.getKey("/F2");
    QPDFObjectHandle tagged = fonts.getKey("/F8");
    for (QPDFObjectHandle served : {helvetica, arial, tagged}) {
        EXPECT_EQ(served.getKey("/Subtype").getName(), "/TrueType");
        EXPECT_EQ(served.getKey("/BaseFont").getName(), "/LiberationSans");
        // The widths are the program's, whatever the font gave: 'A' is 667 wide in the face, not 500.
        EXPECT_EQ(served.getKey("/FirstChar").getIntValue(), 32);
        EXPECT_EQ(served.getKey("/LastChar").getIntValue(), 255);
        // Codes 32 to 255 make 255 - 32 + 1 = 224 entries, and a code's width stands at code - 32,
        // so 'A' (65) is entry 33.
        ASSERT_EQ(served.getKey("/Widths").getArrayNItems(), 224);
        EXPECT_EQ(served.getKey("/Widths").getArrayItem('A' - 32).getIntValue(), 667);
    }
    // The two fonts drawn in WinAnsiEncoding share the whole file of the face, by that name alone.
    QPDFObjectHandle descriptor = arial.getKey("/FontDescriptor");
    // Compared by object number: sharing means the same descriptor object, not an equal copy.
    EXPECT_EQ(tagged.getKey("/FontDescriptor").getObjGen(), descriptor.getObjGen());
    for (QPDFObjectHandle served : {arial, tagged})
        EXPECT_EQ(served.getKey("/Encoding").getName(), "/WinAnsiEncoding");
    EXPECT_EQ(descriptor.getKey("/FontName").getName(), "/LiberationSans");
    // The nonsymbolic flag alone; the font drawn in StandardEncoding has 4, the symbolic flag,
    // below.
    EXPECT_EQ(descriptor.getKey("/Flags").getIntValue(), 32);
    // A length equal to that of the installed file shows that the program was not rewritten for
    // these fonts.
    EXPECT_EQ(descriptor.getKey("/FontFile2").getDict().getKey("/Length1").getIntValue(),
              static_cast<long long>(fs::file_size(liberation_sans)));
    // StandardEncoding cannot be named for a non-symbolic TrueType font: the font becomes symbolic,
    // its program reading the codes through a map of its own, with no Encoding and a ToUnicode map.
    QPDFObjectHandle symbolic = helvetica.getKey("/FontDescriptor");
    EXPECT_NE(symbolic.getObjGen(), descriptor.getObjGen());
    EXPECT_EQ(symbolic.getKey("/Flags").getIntValue(), 4);
    EXPECT_FALSE(helvetica.hasKey("/Encoding"));
    EXPECT_TRUE(helvetica.getKey("/ToUnicode").isStream());
    // Code 39 tells the encodings apart: StandardEncoding names it quoteright, WinAnsiEncoding
    // quotesingle.
    EXPECT_EQ(helvetica.getKey("/Widths").getArrayItem(39 - 32).getIntValue(), 222)
        << "quoteright, not quotesingle";
    // Three served fonts but two programs: the file as installed, shared by F2 and F8, and the one
    // with its own code map for F1.
    int font_files = 0;
    for (QPDFObjectHandle object : doc->getAllObjects())
        if (object.isStream() && object.getDict().hasKey("/Length1")) ++font_files;
    EXPECT_EQ(font_files, 2);

    // A first code that is not an integer cannot place widths: the range starts at 32.
    EXPECT_EQ(tagged.getKey("/Widths").getArrayNItems(), 224);
    // Font 9 is not listed although its program is no real font: having a program stream is what
    // counts. The Type0 font 8 and the Type3 font 12 are not listed either.
    EXPECT_EQ(unembedded_simple_fonts(*doc), (std::vector<ObjectId>{ObjectId(7, 0), ObjectId(13, 0)}));

    // Poppler finds the programs and reads the text through them.
    const fs::path written = scratch("embedded.pdf");
    QPDFWriter writer(*doc, written.c_str());  // keeps the name until it writes
    writer.write();
    const std::string listed = run_command("pdffonts " + quoted(written)).out;
    std::size_t embedded = 0;
    for (std::size_t at = listed.find("LiberationSans"); at != std::string::npos;
         at = listed.find("LiberationSans", at + 1)) {
        // Cut at the line's end, so that a "yes" on another font's line cannot count for this one.
        const std::string line = listed.substr(at, listed.find('\n', at) - at);
        EXPECT_NE(line.find("TrueType"), std::string::npos) << line;
        EXPECT_NE(line.find(" yes "), std::string::npos) << line;
        ++embedded;
    }
    // The loop checks nothing when the listing is empty, so the count is what fails the test if
    // the tool finds no such font.
    EXPECT_EQ(embedded, 3u) << listed;
    const std::string text = page_text(written, 0);
    for (const char* word : {"Hello", "World", "Tagged"})
        EXPECT_NE(text.find(word), std::string::npos) << text;
}

TEST(PdfaFonts, AFontDictionaryInsideAHoistedOneMovesInTheNextPass) {
    // A Type3 font's resources may hold fonts of their own, directly.
    std::vector<std::string> bodies =
        one_page("",
                 "<< /Font << /T3 << /Type /Font /Subtype /Type3 /Resources << /Font << /In << /Type /Font "
                 "/Subtype /Type1 /BaseFont /Helvetica >> >> >> >> >> >>");
    const Bytes source = pdf_file(bodies);
    auto doc = std::move(*open_document(source, "nested"));
    embed_missing_fonts(*doc, *liberation_sans_only());
    // Read afresh from the page after the pass, so the way down follows the references now in
    // place.
    QPDFObjectHandle outer = doc->getObject(3, 0).getKey("/Resources").getKey("/Font").getKey("/T3");
    ASSERT_TRUE(outer.isIndirect());
    QPDFObjectHandle inner = outer.getKey("/Resources").getKey("/Font").getKey("/In");
    ASSERT_TRUE(inner.isIndirect());
    EXPECT_EQ(inner.getKey("/BaseFont").getName(), "/LiberationSans");
    EXPECT_TRUE(unembedded_simple_fonts(*doc).empty());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(PdfaFonts, AnEmbeddedSymbolicTrueTypeFontKeepsItsGlyphsUnderOneMapAndNoEncoding) {
    const Bytes program = test::read_file(test::liberation_sans);
    const std::optional<FontCmaps> before = FontCmaps::read(program);
    // More than one subtable to begin with, or the single one found at the end would prove
    // nothing.
    ASSERT_TRUE(before && before->subtables() > 1);
    const std::optional<CodeGlyphs> drawn = before->symbolic_glyphs();
    // A map that drew nothing would also compare equal at the end; a glyph for 'A' rules that out.
    ASSERT_TRUE(drawn && (*drawn)['A'] != 0);

    // The document reads its bytes where they lie: they outlive it.
    const Bytes source = pdf_file(one_page("BT /F1 12 Tf (A) Tj ET", "<< /Font << /F1 5 0 R >> >>"));
    auto doc = std::move(*open_document(source, "symbolic"));
    QPDFObjectHandle file = QPDFObjectHandle::newStream(doc.get(), std::string(as_chars(program)));
    QPDFObjectHandle descriptor = doc->makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /FontDescriptor /FontName /LiberationSans /Flags 4 >>"));
    descriptor.replaceKey("/FontFile2", file);
    // Symbolic by its descriptor's flags yet naming an encoding: the name has to go, while the
    // glyphs drawn must not change.
    QPDFObjectHandle font = doc->makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /Encoding /WinAnsiEncoding >>"));
    font.replaceKey("/FontDescriptor", descriptor);

    map_embedded_truetype_codes(*doc);
    EXPECT_FALSE(font.hasKey("/Encoding"));
    // The font's handle sees the change made in the document, while `descriptor` still leads to
    // the old object, so the two can be compared.
    QPDFObjectHandle mapped = font.getKey("/FontDescriptor");
    EXPECT_NE(mapped.getObjGen(), descriptor.getObjGen()) << "the shared descriptor stays as it was";
    EXPECT_EQ(mapped.getKey("/Flags").getIntValue(), 4);
    // Decoded through its filters, since the font reader needs the plain program however the
    // stream is stored.
    const auto data = mapped.getKey("/FontFile2").getStreamData(qpdf_dl_all);
    const Bytes written(data->getBuffer(), data->getBuffer() + data->getSize());
    const std::optional<FontCmaps> after = FontCmaps::read(written);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->subtables(), 1u);
    // All 256 codes are compared. In the new map, code 65 finds nothing as it stands and is then
    // found under 0xF041, the second place symbolic_glyphs looks.
    EXPECT_EQ(after->symbolic_glyphs(), drawn);
}

}  // namespace
}  // namespace qv
