/*
 * Feeds literal CMap texts and glyph names straight to the readers, with no PDF document around
 * them, and checks the maps and characters that come back. The ToUnicode cases pass through the
 * two helpers, which start from an empty map and wrap bare entries in one bfrange block. Their
 * maps are mostly compared whole, so a stray entry fails a case as surely as a lost one. The
 * encoding CMap cases then check code lengths and CIDs, and the last test glyph names.
 */
#include <gtest/gtest.h>

#include "fontmetrics/cmap_text.hpp"
#include "fontmetrics/encoding_cmap.hpp"
#include "fontmetrics/glyph_names.hpp"
#include "fontmetrics/to_unicode_cmap.hpp"

namespace qv {
namespace {

ToUnicodeMap to_unicode(std::string_view cmap) {
    ToUnicodeMap map;
    read_to_unicode_cmap(cmap, map);
    return map;
}

std::string bfrange(std::string_view lines) {
    return "1 beginbfrange\n" + std::string(lines) + "\nendbfrange\n";
}

TEST(ToUnicodeCmap, DestinationsReadAsBytesOrUtf16) {
    // Up to two digits are one byte's character, more are UTF-16 units. Digits that fill no unit
    // are dropped: <0041004> keeps 0041 and loses 004. A lone surrogate becomes U+FFFD.
    const std::pair<std::string_view, std::string> cases[] = {
        {"<00E9>", "é"},      {"<E9>", "é"}, {"<D835DC00>", "\U0001D400"}, {"<0041004>", "A"},
        {"<0>", ""},          {"<004>", ""}, {"<D835>", "\uFFFD"},         {"<00 41 0042>", "AB"},
        {"<05D005D1>", "אב"},
    };
    for (const auto& [destination, text] : cases) EXPECT_EQ(hex_to_text(destination), text) << destination;
}

TEST(ToUnicodeCmap, RangesIncrementTheLastUnitOrListTheirTexts) {
    const ToUnicodeMap incrementing = to_unicode(bfrange("<0000> <0002> <0041>"));
    EXPECT_EQ(incrementing, (ToUnicodeMap{{0, "A"}, {1, "B"}, {2, "C"}}));
    // The list decides how many codes are mapped, not the range's end: the fourth text lands on
    // code 3, past <0002>.
    const ToUnicodeMap listed = to_unicode(bfrange("<0000> <0002> [<0041> <0042> <0043> <0044>]"));
    EXPECT_EQ(listed, (ToUnicodeMap{{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}}));
    // Only the low surrogate is incremented, DE00 to DE01, which keeps the pair valid.
    const ToUnicodeMap surrogates = to_unicode(bfrange("<0010> <0011> <D83DDE00>"));
    EXPECT_EQ(surrogates, (ToUnicodeMap{{0x10, "\U0001F600"}, {0x11, "\U0001F601"}}));
    const ToUnicodeMap ligature = to_unicode(bfrange("<05> <06> <00660066>"));
    EXPECT_EQ(ligature, (ToUnicodeMap{{5, "ff"}, {6, "fg"}}));
    // An empty destination still makes an entry, so the code counts as named, with no text.
    EXPECT_EQ(to_unicode(bfrange("<01> <02> <>")), (ToUnicodeMap{{1, ""}, {2, ""}}));
}

TEST(ToUnicodeCmap, RangesAreBoundedAndBadLinesSkippedAlone) {
    // 0 to 0x10000 is 65537 codes, one over the limit, and the whole range is dropped rather than
    // cut.
    EXPECT_TRUE(to_unicode(bfrange("<00000000> <00010000> <0041>")).empty());
    EXPECT_EQ(to_unicode(bfrange("<00000000> <0000FFFF> <0041>")).size(), 65536U);
    // A reversed range, bad digits and a missing destination each lose only their own line. A plus
    // sign is accepted, and the last line holds two entries.
    const ToUnicodeMap mixed =
        to_unicode(bfrange("<0005> <0001> <0041>\n"
                           "<00zz> <0002> <0041>\n"
                           "<0001> <0002>\n"
                           "<+0003> <0003> <0058>\r\n"
                           "  \n"
                           "<0004> <0004> <0059> <0007> <0007> <005A>"));
    EXPECT_EQ(mixed, (ToUnicodeMap{{3, "X"}, {4, "Y"}, {7, "Z"}}));
}

// Text under a redaction area that the map does not name is not recognised as text.
TEST(ToUnicodeCmap, EntriesReadWhateverTheirLinesAre) {
    const ToUnicodeMap one_line = to_unicode(
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 2 beginbfchar <01> <0041> <02> <0042> "
        "endbfchar 2 beginbfrange <10> <11> <0061> <20> <21> [<0078> <0079>] endbfrange endcmap");
    EXPECT_EQ(one_line,
              (ToUnicodeMap{{1, "A"}, {2, "B"}, {0x10, "a"}, {0x11, "b"}, {0x20, "x"}, {0x21, "y"}}));
    // Entries, and even one hexadecimal string, run across line ends here. The % comment hides
    // code 0x30, which must stay out of the map.
    const ToUnicodeMap broken = to_unicode(
        "beginbfchar\n<01>\n<0041>\n<02> <00\n42>\nendbfchar\n"
        "beginbfrange\n<10> <11>\n<0061>\n<20> <21> [<0078>\n<0079>]\n% <30> <30> <0051>\n<40> <40> <0052>\n"
        "endbfrange");
    EXPECT_EQ(
        broken,
        (ToUnicodeMap{{1, "A"}, {2, "B"}, {0x10, "a"}, {0x11, "b"}, {0x20, "x"}, {0x21, "y"}, {0x40, "R"}}));
}

TEST(ToUnicodeCmap, LinesEndingInCarriageReturnsAloneStillReadOneEntryEach) {
    const ToUnicodeMap map = to_unicode("beginbfrange\r<01> <01> <0041>\r<02> <03> <0061>\rendbfrange");
    EXPECT_EQ(map, (ToUnicodeMap{{1, "A"}, {2, "a"}, {3, "b"}}));
}

TEST(ToUnicodeCmap, BfcharPairsThenBfrangesWhichWin) {
    // Code 2 is first paired with <05D0> across a line break, then replaced by the bfrange's X.
    // Codes 4 and 0x0A have no destination and give no entry.
    const ToUnicodeMap map = to_unicode(
        "2 beginbfchar\n<0001> <0041> <0002>\n<05D0> endbfchar\n"
        "1 beginbfchar <\t0003 > <0043> <0004> endbfchar\n"
        "beginbfrange <0002> <0002> <0058> endbfrange\n"
        "beginbfchar <0009> <0049> <000A>");  // an unended block runs to the text's end
    EXPECT_EQ(map, (ToUnicodeMap{{1, "A"}, {2, "X"}, {3, "C"}, {9, "I"}}));
}

TEST(ToUnicodeCmap, ManyUnendedBlocksEachStopAtTheNextBegin) {
    std::string cmap;
    // If each block were read to the text's end instead of the next begin, this would visit about
    // 200 million pairs for the same one-entry map.
    for (int i = 0; i < 20000; ++i) cmap += "beginbfchar <01> <0041> ";
    EXPECT_EQ(to_unicode(cmap), (ToUnicodeMap{{1, "A"}}));
}

TEST(ToUnicodeCmap, AHostileCmapEntersNoMoreThanItsBudget) {
    std::string lines;
    // Each range holds 65536 codes, which is allowed for one range, and the differing upper halves
    // keep all codes distinct. Only a limit on the total can stop the 2621440 entries.
    for (std::uint32_t i = 0; i < 40; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "<%04X0000> <%04XFFFF> <0041>\n", i, i);
        lines += line;
    }
    EXPECT_EQ(to_unicode(bfrange(lines)).size(), kMaxCmapCodes);
}

TEST(EncodingCmap, HexTokensKeepTheirLength) {
    // The length counts all the bytes while the value keeps the first four, as in <123456789A>. An
    // odd last digit and an unclosed token are dropped.
    EXPECT_EQ(parse_hex_tokens("<00> <8140> <> <123456789A> <1 2> <7"),
              (std::vector<HexToken>{{0, 1}, {0x8140, 2}, {0, 0}, {0x12345678, 5}, {0x12, 1}}));
}

TEST(EncodingCmap, RangesAndCidsFromTheirBlocks) {
    // <817E> lies 62 past <8140>, so its CID is 633 + 62 = 695. The reversed range, the one with a
    // third code and the CID that is no number are skipped.
    const EncodingCmap cmap = read_encoding_cmap(
        "/CIDInit /ProcSet findresource begin\n"
        "2 begincodespacerange\n<00> <80>\n<8140> <9FFC>\nendcodespacerange\n"
        "3 begincidrange\n<8140> <817E> 633\n<20> <7E> +1\n<9000> <8000> 5\n<A0> <A1> <A2> 7\n"
        "endcidrange\n"
        "2 begincidchar\n<8150> 9000\n<9FFC> x\nendcidchar\nendcmap");
    EXPECT_EQ(cmap.codespace_ranges, (std::vector<CodespaceRange>{{1, 0x00, 0x80}, {2, 0x8140, 0x9FFC}}));
    EXPECT_EQ(cmap.code_to_cid.at(0x8140), 633U);
    EXPECT_EQ(cmap.code_to_cid.at(0x817E), 695U);
    EXPECT_EQ(cmap.code_to_cid.at(0x20), 1U);
    EXPECT_EQ(cmap.code_to_cid.at(0x8150), 9000U);  // a cidchar replaces the range's CID
    EXPECT_FALSE(cmap.code_to_cid.contains(0x9FFC));
    EXPECT_FALSE(cmap.code_to_cid.contains(0x9000));
    EXPECT_FALSE(cmap.code_to_cid.contains(0xA0));
    EXPECT_EQ(cmap.code_to_cid.size(), 63U + 95U);
}

TEST(EncodingCmap, ACidRangeMapsAtMost65536Codes) {
    // Unlike an oversized bfrange, this one is cut to its first 65536 codes and not dropped.
    const EncodingCmap cmap = read_encoding_cmap("begincidrange <00000000> <FFFFFFFF> 0 endcidrange");
    EXPECT_EQ(cmap.code_to_cid.size(), 65536U);
    EXPECT_EQ(cmap.code_to_cid.at(0xFFFF), 0xFFFFU);
}

TEST(GlyphNames, NamesOfOneCharacterUniNamesAndTheTable) {
    // After "uni" fewer than four digits or a plus sign will do, and what follows the fourth
    // character is ignored. A surrogate is no scalar value, so uniD800 names nothing.
    const std::pair<std::string_view, std::optional<char32_t>> cases[] = {
        {"A", U'A'},
        {"א", U'\u05D0'},
        {"uni05D0", U'\u05D0'},
        {"uni5D0", U'\u05D0'},
        {"uni+5D0", U'\u05D0'},
        {"uniD800", std::nullopt},
        {"uni", std::nullopt},
        {"u05D0", std::nullopt},
        {"uni 5D0", std::nullopt},
        {"uni05D0X", U'\u05D0'},
        {"space", U' '},
        {"nine", U'9'},
        {"alef", U'\u05D0'},
        {"finalkaf", U'\u05DA'},
        {"tav", U'\u05EA'},
        {"slash", U'/'},
        {"eacute", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, c] : cases) EXPECT_EQ(glyph_name_to_char(name), c) << name;
}

}  // namespace
}  // namespace qv
