/*
 * Runs load_font_metrics on font dictionaries written out as PDF source and checks the finished
 * record for simple, composite and Type3 fonts. Every case builds a small document through
 * metrics_of, where the font is object 3, so "4 0 R" in a case's text means the first of its extra
 * objects. Widths are mostly read through a helper that falls back to the default width, as a
 * consumer would. Where it matters that a code has no width of its own, the map itself is asked.
 */
#include <gtest/gtest.h>

#include "fontmetrics/load_font_metrics.hpp"
#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

// The metrics of object 3, a font dictionary; `more` are objects 4 and on.
FontMetrics metrics_of(const std::string& font, const std::vector<std::string>& more = {}) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [] /Count 0 >>", font};
    objects.insert(objects.end(), more.begin(), more.end());
    // The document lives only until this function returns, so the checks work on the record alone.
    test::TestDocument doc = test::open_objects(objects);
    return load_font_metrics(*doc, doc->getObject(3, 0));
}

float width(const FontMetrics& m, std::uint32_t key) {
    // A code with no entry and a code whose entry equals the default look the same through this
    // helper.
    const auto found = m.widths.find(key);
    return found == m.widths.end() ? m.default_width : found->second;
}

// The record of a font that gave nothing: every code 0.6 em wide, heights 0.9 and -0.25, and the
// widths marked as estimates.
void expect_defaults(const FontMetrics& m) {
    EXPECT_TRUE(m.codespace_ranges.empty());
    EXPECT_TRUE(m.widths.empty());
    EXPECT_TRUE(m.to_unicode.empty());
    EXPECT_FALSE(m.code_to_cid || m.differences || m.glyph_x_extent);
    EXPECT_FLOAT_EQ(m.default_width, 0.6F);
    EXPECT_FLOAT_EQ(m.ascent, 0.9F);
    EXPECT_FLOAT_EQ(m.descent, -0.25F);
    EXPECT_FALSE(m.composite || m.vertical || m.unsupported_cmap);
    EXPECT_TRUE(m.widths_estimated);
}

TEST(LoadFontMetrics, WhatCannotBeReadKeepsTheDefaults) {
    // Without /BaseFont the name is empty and matches no standard face, so no published widths
    // come in either.
    expect_defaults(metrics_of("<< /Type /Font /Subtype /TrueType >>"));
    // Not a dictionary: both steps of load_font_metrics return before they read an entry.
    expect_defaults(metrics_of("[1 2 3]"));
    // Each entry fails in its own way: a reference to an object that does not exist, a name for a
    // number, a string for a height, and a stream whose filter is unknown, so that its bfchar
    // entry is never seen.
    expect_defaults(
        metrics_of("<< /Subtype /TrueType /Widths 9 0 R /FirstChar /x /FontDescriptor 4 0 R "
                   "/ToUnicode 5 0 R >>",
                   {"<< /Ascent (high) /Descent 0 >>",
                    test::stream_body("/Filter /NoSuchFilter", "beginbfchar <01> <41> endbfchar")}));
}

TEST(LoadFontMetrics, WidthsOfSimpleFontsStartAtFirstChar) {
    // The array and one of its elements stand behind references. /x is no number and gives code 33
    // no width, but it still takes up a place, so 700 belongs to code 34.
    const FontMetrics m =
        metrics_of("<< /Subtype /TrueType /FirstChar 32 /Widths 4 0 R >>", {"[500 /x 5 0 R]", "700"});
    EXPECT_FLOAT_EQ(width(m, 32), 0.5F);
    EXPECT_FALSE(m.widths.contains(33));
    EXPECT_FLOAT_EQ(width(m, 34), 0.7F);
    // Once a font has widths of its own, codes outside them are 0 wide unless /MissingWidth says
    // otherwise. The 0.6 estimate is gone.
    EXPECT_FLOAT_EQ(m.default_width, 0);
    EXPECT_FALSE(m.widths_estimated);
    // No /FirstChar means the widths start at code 0.
    const FontMetrics missing =
        metrics_of("<< /Subtype /Type1 /Widths [600] /FontDescriptor << /MissingWidth 250 >> >>");
    EXPECT_FLOAT_EQ(width(missing, 0), 0.6F);
    EXPECT_FLOAT_EQ(missing.default_width, 0.25F);
    // The first number is too large for a float and is left out; 500 keeps its place at code 1.
    const FontMetrics beyond_float =
        metrics_of("<< /Subtype /Type1 /Widths [400000000000000000000000000000000000000000.0 500] >>");
    EXPECT_EQ(beyond_float.widths, (std::unordered_map<std::uint32_t, float>{{1, 0.5F}}));
    // Only the first width has a code that fits in 32 bits. The next would wrap round to code 0,
    // so the other two are dropped.
    const FontMetrics huge = metrics_of("<< /Subtype /Type1 /FirstChar 4294967295 /Widths [1 2 3] >>");
    EXPECT_EQ(huge.widths, (std::unordered_map<std::uint32_t, float>{{4294967295U, 0.001F}}));
}

TEST(LoadFontMetrics, StandardFontsWithoutWidthsTakeThePublishedOnes) {
    const FontMetrics winansi =
        metrics_of("<< /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    EXPECT_FLOAT_EQ(width(winansi, 65), 0.722F);
    EXPECT_FLOAT_EQ(width(winansi, 233), 0.556F);
    EXPECT_FALSE(winansi.widths_estimated);
    // A dictionary with this base and no /Differences counts as the plain name WinAnsiEncoding.
    const FontMetrics base = metrics_of(
        "<< /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /BaseEncoding /WinAnsiEncoding >> >>");
    EXPECT_FLOAT_EQ(width(base, 233), 0.444F);
    // Four ways to end up with StandardEncoding: no entry, its name, an empty dictionary, and a
    // value that is neither name nor dictionary.
    for (const std::string encoding : {"", "/Encoding /StandardEncoding", "/Encoding << >>", "/Encoding 5"}) {
        const FontMetrics standard =
            metrics_of("<< /Subtype /Type1 /BaseFont /Helvetica-Bold " + encoding + " >>");
        EXPECT_FLOAT_EQ(width(standard, 65), 0.722F) << encoding;
        EXPECT_FLOAT_EQ(width(standard, 39), 0.278F) << encoding;  // quoteright, as WinAnsi's 146
        EXPECT_FLOAT_EQ(width(standard, 96), 0.278F) << encoding;  // quoteleft, 145
        // Beyond 126 the two encodings part, so apply_standard_widths stores nothing there. Code
        // 233 falls back to the default, which is why the widths still count as estimates.
        EXPECT_FLOAT_EQ(width(standard, 233), 0.6F) << encoding;
        EXPECT_TRUE(standard.widths_estimated) << encoding;
    }
    // Codes renamed by Differences take the widths of the glyphs they name; one that WinAnsiEncoding
    // lacks has none, and a base encoding without a table gives nothing.
    const FontMetrics renamed = metrics_of(
        "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /W 200 /eacute /fi] >> >>");
    // Code 65 has the width of W, 944, not that of A. Code 66 is not renamed and keeps B's.
    EXPECT_FLOAT_EQ(width(renamed, 65), 0.944F);
    EXPECT_FLOAT_EQ(width(renamed, 66), 0.667F);
    EXPECT_FLOAT_EQ(width(renamed, 200), 0.556F);
    // /eacute moved the code on to 201, where /fi follows. WinAnsiEncoding has no such glyph, so
    // the code is left without a width.
    EXPECT_FALSE(renamed.widths.contains(201));
    // Not renamed, and above the range taken from StandardEncoding.
    EXPECT_FALSE(renamed.widths.contains(233));
    EXPECT_TRUE(renamed.widths_estimated);
    const FontMetrics renamed_winansi = metrics_of(
        "<< /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /BaseEncoding /WinAnsiEncoding "
        "/Differences [65 /quoteright] >> >>");
    // The quote's 333 replaces the width that WinAnsiEncoding first gave code 65, while code 233
    // keeps its own.
    EXPECT_FLOAT_EQ(width(renamed_winansi, 65), 0.333F);
    EXPECT_FLOAT_EQ(width(renamed_winansi, 233), 0.444F);
    for (const std::string encoding : {"/Encoding /MacRomanEncoding",
                                       "/Encoding << /BaseEncoding /MacRomanEncoding /Differences [65 /B] >>",
                                       "/Encoding << /BaseEncoding /StandardEncoding >>"}) {
        // None of the three gets published widths, so /MissingWidth supplies the default. The last
        // has a base that encoding_class does not accept and no /Differences array for
        // apply_difference_widths.
        const FontMetrics other = metrics_of("<< /Subtype /Type1 /BaseFont /Helvetica " + encoding +
                                             " /FontDescriptor << /MissingWidth 400 >> >>");
        EXPECT_TRUE(other.widths.empty()) << encoding;
        EXPECT_FLOAT_EQ(other.default_width, 0.4F) << encoding;
    }
}

TEST(LoadFontMetrics, CourierIsFixedPitchButNotUnderASubsetPrefix) {
    const FontMetrics courier = metrics_of("<< /Subtype /Type1 /BaseFont /Courier-Bold >>");
    // The width equals the general default, so only the estimate flag shows that Courier was
    // recognised. With a subset prefix the name no longer starts with "Courier" and the flag stays
    // set.
    EXPECT_FLOAT_EQ(width(courier, 65), 0.6F);
    EXPECT_FALSE(courier.widths_estimated);
    const FontMetrics subset = metrics_of("<< /Subtype /Type1 /BaseFont /ABCDEF+Courier >>");
    EXPECT_FLOAT_EQ(width(subset, 65), 0.6F);
    EXPECT_TRUE(subset.widths_estimated);
}

TEST(LoadFontMetrics, DescriptorHeightsAreBounded) {
    // An ascent below 0.7 is raised to it and a descent above -0.15 is lowered to it. Zero, or a
    // descent with the wrong sign, counts as not given and leaves the default.
    const std::pair<std::string, std::pair<float, float>> cases[] = {
        {"/Ascent 600 /Descent -100", {0.7F, -0.15F}},
        {"/Ascent 900 /Descent -300", {0.9F, -0.3F}},
        {"/Ascent 0 /Descent 0", {0.9F, -0.25F}},
        {"/Ascent 1100.5 /Descent 20", {1.1005F, -0.25F}},
    };
    for (const auto& [entries, heights] : cases) {
        const FontMetrics m = metrics_of("<< /Subtype /TrueType /FontDescriptor << " + entries + " >> >>");
        EXPECT_FLOAT_EQ(m.ascent, heights.first) << entries;
        EXPECT_FLOAT_EQ(m.descent, heights.second) << entries;
    }
}

TEST(LoadFontMetrics, DifferencesNameGlyphsFromTheCurrentCode) {
    // /foo names no known character but still uses up code 67, so /D lands on 68.
    const FontMetrics m =
        metrics_of("<< /Subtype /Type1 /Encoding << /Differences [65 /alef /bet /foo /D] >> >>");
    EXPECT_EQ(m.differences,
              (std::map<std::uint8_t, char32_t>{{65, U'\u05D0'}, {66, U'\u05D1'}, {68, U'D'}}));
    // After 255 the code wraps to 0, and 321 is taken modulo 256, which gives 65.
    const FontMetrics wrapped =
        metrics_of("<< /Subtype /Type1 /Encoding 4 0 R >>", {"<< /Differences [255 /A /B 321 /C] >>"});
    EXPECT_EQ(wrapped.differences, (std::map<std::uint8_t, char32_t>{{255, U'A'}, {0, U'B'}, {65, U'C'}}));
    // With no name recognised the map stays unset rather than empty.
    EXPECT_FALSE(metrics_of("<< /Subtype /Type1 /Encoding << /Differences [1 /foo] >> >>").differences);
}

TEST(LoadFontMetrics, CompositeFontsMeasureByCid) {
    const FontMetrics identity =
        metrics_of("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [4 0 R] >>",
                   {"<< /Subtype /CIDFontType2 >>"});
    EXPECT_TRUE(identity.composite);
    EXPECT_FALSE(identity.widths_estimated || identity.vertical || identity.unsupported_cmap);
    // A CIDFont without /DW is 1 em wide throughout, and this counts as known, not estimated.
    EXPECT_FLOAT_EQ(width(identity, 0x4142), 1.0F);

    // /W mixes two forms: a first CID with a list, as in 1 [500 600], and a range with one width,
    // as in 10 20 300. In the list at 30, /x leaves CID 31 without a width but keeps its place, so
    // 700 goes to 32.
    const FontMetrics w = metrics_of(
        "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /DW 500 "
        "/W [1 [500 600] 10 20 300 30 [1 /x 700] 40 45] "
        "/FontDescriptor << /Ascent 800 >> >>] >>");
    EXPECT_FLOAT_EQ(w.default_width, 0.5F);
    EXPECT_FLOAT_EQ(width(w, 1), 0.5F);
    EXPECT_FLOAT_EQ(width(w, 2), 0.6F);
    EXPECT_FLOAT_EQ(width(w, 10), 0.3F);
    EXPECT_FLOAT_EQ(width(w, 20), 0.3F);
    EXPECT_FLOAT_EQ(width(w, 21), 0.5F);
    EXPECT_FALSE(w.widths.contains(31));
    EXPECT_FLOAT_EQ(width(w, 32), 0.7F);
    // The array ends before the range 40 45 has its width. CID 45 then measures 1 em, not the 0.5
    // of /DW.
    EXPECT_FLOAT_EQ(width(w, 45), 1.0F);
    // The descriptor is that of the descendant font, since the Type0 dictionary has none.
    EXPECT_FLOAT_EQ(w.ascent, 0.8F);

    const auto cid_widths = [](const std::string& array) {
        return metrics_of("<< /Subtype /Type0 /DescendantFonts [<< /W " + array + " >>] >>").widths.size();
    };
    // 70000 CIDs is the most one range may cover. One more and the whole range is dropped, while
    // the range after it is still read.
    EXPECT_EQ(cid_widths("[0 69999 500]"), 70000U);
    EXPECT_EQ(cid_widths("[0 70000 500 7 7 100]"), 1U);
    // The reversed range gives nothing, and the numbers after the stray name are not taken as a
    // new range.
    EXPECT_EQ(cid_widths("[9 5 500 /x 1 2 3]"), 0U);
}

TEST(LoadFontMetrics, CompositeEncodingsNameOrEmbedTheirCmap) {
    // The flags are vertical and unsupported_cmap. The final V makes a named CMap vertical, and of
    // these names only Identity is supported.
    const std::pair<std::string, std::pair<bool, bool>> named[] = {
        {"/UniJIS-UCS2-V", {true, true}}, {"/Identity-V", {true, false}}, {"/UniGB-UCS2-H", {false, true}}};
    for (const auto& [name, flags] : named) {
        const FontMetrics m = metrics_of("<< /Subtype /Type0 /Encoding " + name + " >>");
        EXPECT_EQ(m.vertical, flags.first) << name;
        EXPECT_EQ(m.unsupported_cmap, flags.second) << name;
        EXPECT_TRUE(m.codespace_ranges.empty() && !m.code_to_cid) << name;
    }
    const std::string cmap =
        "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
        "1 begincidrange\n<8140> <817E> 633\nendcidrange\n";
    const FontMetrics embedded = metrics_of("<< /Subtype /Type0 /Encoding 4 0 R >>",
                                            {test::stream_body("/Type /CMap /WMode 1", cmap)});
    EXPECT_EQ(embedded.codespace_ranges, (std::vector<CodespaceRange>{{1, 0, 0x80}, {2, 0x8140, 0x9FFC}}));
    ASSERT_TRUE(embedded.code_to_cid);
    EXPECT_EQ(embedded.code_to_cid->at(0x817E), 695U);
    EXPECT_TRUE(embedded.vertical);
    EXPECT_FALSE(embedded.unsupported_cmap);
    // /WMode counts only when written directly: object 5 holds 1, yet the font stays horizontal.
    // An empty CMap leaves code_to_cid unset.
    const FontMetrics indirect_mode =
        metrics_of("<< /Subtype /Type0 /Encoding 4 0 R >>", {test::stream_body("/WMode 5 0 R", ""), "1"});
    EXPECT_FALSE(indirect_mode.vertical);
    EXPECT_FALSE(indirect_mode.code_to_cid);
}

TEST(LoadFontMetrics, Type3FontsScaleByTheirMatrix) {
    // Widths and box are scaled by the matrix, 500 * 0.001 = 0.5, not by a fixed thousandth. The
    // /BaseFont has no effect, as Type3 fonts never reach the standard widths.
    const FontMetrics m = metrics_of(
        "<< /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 65 "
        "/Widths [500] /FontBBox [0 -200 1000 800] /BaseFont /Courier >>");
    EXPECT_FLOAT_EQ(width(m, 65), 0.5F);
    EXPECT_FLOAT_EQ(m.default_width, 0);
    EXPECT_FLOAT_EQ(m.ascent, 0.8F);
    EXPECT_FLOAT_EQ(m.descent, -0.2F);
    ASSERT_TRUE(m.glyph_x_extent);
    EXPECT_FLOAT_EQ(m.glyph_x_extent->first, 0);
    EXPECT_FLOAT_EQ(m.glyph_x_extent->second, 1.0F);
    EXPECT_FALSE(m.widths_estimated);
    // The box's corners come in reverse order and are sorted, giving -10 to 50 across. The heights
    // are held to the same bounds as a descriptor's, so 0.5 becomes 0.7 and 0 becomes -0.15, but
    // the horizontal extent is kept as it is.
    const FontMetrics small =
        metrics_of("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [50 0 -10 50] >>");
    EXPECT_FLOAT_EQ(small.ascent, 0.7F);
    EXPECT_FLOAT_EQ(small.descent, -0.15F);
    EXPECT_FLOAT_EQ(small.glyph_x_extent->first, -0.1F);
    EXPECT_FLOAT_EQ(small.glyph_x_extent->second, 0.5F);
    EXPECT_TRUE(small.widths_estimated);
}

TEST(LoadFontMetrics, ASubtypeBehindAReferenceIsASimpleFont) {
    // direct_subtype returns an empty string for a reference, so the font is read as a simple one
    // and its /Widths count from code 0.
    const FontMetrics m = metrics_of("<< /Subtype 4 0 R /Widths [250] >>", {"/Type0"});
    EXPECT_FALSE(m.composite);
    EXPECT_FLOAT_EQ(width(m, 0), 0.25F);
}

TEST(LoadFontMetrics, ToUnicodeIsReadForEveryKindOfFont) {
    const std::string cmap = test::stream_body("", "1 beginbfchar <0041> <05D0> endbfchar");
    // /ToUnicode is read in a step of its own before the kind is chosen, so it survives even where
    // the rest of the font gives nothing. The two-byte <0041> is entered as code 0x41 for one-byte
    // fonts too.
    for (const std::string subtype : {"/Type1", "/Type0", "/Type3"}) {
        const FontMetrics m = metrics_of("<< /Subtype " + subtype + " /ToUnicode 4 0 R >>", {cmap});
        EXPECT_EQ(m.to_unicode, (ToUnicodeMap{{0x41, "א"}})) << subtype;
    }
}

}  // namespace
}  // namespace qv
