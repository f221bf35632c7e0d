/*
 * Checks the width tables, the name classification, the exact names and the glyph names of
 * standard_fonts.hpp against values written out here, so that a wrong table entry cannot confirm
 * itself. The first two tests walk a table of cases and print the failing code or name; the other
 * two call the lookups directly. No test changes any state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "std14/standard_fonts.hpp"

namespace qv {
namespace {

// Rows of the published metrics: a code, then Helvetica, Helvetica-Bold, Times-Roman, Times-Bold,
// Times-Italic and Times-BoldItalic.
struct WidthRow {
    int code;
    // Column f belongs to faces[f] in the first test; reordering one of the two alone would
    // compare a face with another face's widths.
    std::array<std::uint16_t, 6> widths;
};

TEST(StandardFonts, WidthsAreThePublishedMetricsByWinAnsiCode) {
    const std::array<StandardFace, 6> faces = {StandardFace::Helvetica,   StandardFace::HelveticaBold,
                                               StandardFace::TimesRoman,  StandardFace::TimesBold,
                                               StandardFace::TimesItalic, StandardFace::TimesBoldItalic};
    // The codes include both ends of the zero range (0 and 31), unassigned codes with the bullet's
    // width (127 and 157, as 149), and 160, which has the width of 32.
    const WidthRow rows[] = {
        {32, {278, 278, 250, 250, 250, 250}},
        {39, {191, 238, 180, 278, 214, 278}},
        {48, {556, 556, 500, 500, 500, 500}},
        {65, {667, 722, 722, 722, 611, 667}},
        {87, {944, 944, 944, 1000, 833, 889}},
        {96, {333, 333, 333, 333, 333, 333}},
        {97, {556, 556, 444, 500, 500, 500}},
        {109, {833, 889, 778, 833, 722, 778}},
        {128, {556, 556, 500, 500, 500, 500}},
        {146, {222, 278, 333, 333, 333, 333}},
        {149, {350, 350, 350, 350, 350, 350}},
        {151, {1000, 1000, 1000, 1000, 889, 1000}},
        {160, {278, 278, 250, 250, 250, 250}},
        {233, {556, 556, 444, 444, 444, 444}},
        {127, {350, 350, 350, 350, 350, 350}},
        {157, {350, 350, 350, 350, 350, 350}},
        {0, {0, 0, 0, 0, 0, 0}},
        {31, {0, 0, 0, 0, 0, 0}},
    };
    for (const WidthRow& row : rows)
        for (std::size_t f = 0; f < faces.size(); ++f)
            EXPECT_EQ(standard_widths(faces[f])[row.code], row.widths[f])
                << "code " << row.code << " face " << f;
    // The oblique faces have no column in the rows, so their whole tables of 256 entries are
    // compared, by value, with the upright ones.
    EXPECT_EQ(standard_widths(StandardFace::HelveticaOblique), standard_widths(StandardFace::Helvetica));
    EXPECT_EQ(standard_widths(StandardFace::HelveticaBoldOblique),
              standard_widths(StandardFace::HelveticaBold));
}

// Only the part up to the first "+" is dropped: "A+B+Arial" leaves "B+Arial", which begins with no
// known family. "Helvetic" and "Tim" show that a shortened family name is not enough.
TEST(StandardFonts, NamesFindTheFaceWhoseWidthsStandIn) {
    const std::pair<std::string_view, std::optional<StandardFace>> cases[] = {
        {"ABCDEF+Helvetica-BoldOblique", StandardFace::HelveticaBoldOblique},
        {"ArialMT", StandardFace::Helvetica},
        {"Arial-Black", StandardFace::HelveticaBold},
        {"Arial,BoldItalic", StandardFace::HelveticaBoldOblique},
        {"HELVETICA-HEAVY", StandardFace::HelveticaBold},
        {"TimesNewRomanPS-ItalicMT", StandardFace::TimesItalic},
        {"Times", StandardFace::TimesRoman},
        {"Times-BoldItalic", StandardFace::TimesBoldItalic},
        {"Helvetic", std::nullopt},
        {"Tim", std::nullopt},
        {"Courier", std::nullopt},
        {"Symbol", std::nullopt},
        {"", std::nullopt},
        {"A+B+Arial", std::nullopt},
    };
    for (const auto& [name, face] : cases) EXPECT_EQ(classify_font_name(name), face) << name;
}

TEST(StandardFonts, TheFourteenNamesAreExact) {
    EXPECT_TRUE(is_standard_14_name("ZapfDingbats"));
    EXPECT_TRUE(is_standard_14_name("Courier-BoldOblique"));
    EXPECT_FALSE(is_standard_14_name("helvetica"));
    EXPECT_FALSE(is_standard_14_name("Arial"));
}

TEST(StandardFonts, WinAnsiNamesAndCodesReadBothWays) {
    EXPECT_EQ(winansi_glyph_name(32), "space");
    EXPECT_EQ(winansi_glyph_name(160), "space");
    EXPECT_EQ(winansi_glyph_name(39), "quotesingle");
    EXPECT_EQ(winansi_glyph_name(146), "quoteright");
    EXPECT_EQ(winansi_glyph_name(233), "eacute");
    for (const unsigned code : {0U, 31U, 127U, 129U, 141U, 143U, 144U, 157U})
        EXPECT_EQ(winansi_glyph_name(static_cast<std::uint8_t>(code)), "") << code;
    // An empty optional equals no number, so a glyph that is not found fails the comparison
    // without being dereferenced.
    EXPECT_EQ(winansi_code_of_glyph("space"), 32);
    EXPECT_EQ(winansi_code_of_glyph("Euro"), 128);
    EXPECT_EQ(winansi_code_of_glyph("ydieresis"), 255);
    EXPECT_EQ(winansi_code_of_glyph("bullet"), 149);
    EXPECT_EQ(winansi_code_of_glyph("fi"), std::nullopt);
    // Unassigned codes have an empty name, so a plain search through the names would find code 0
    // here; the empty name must give none.
    EXPECT_EQ(winansi_code_of_glyph(""), std::nullopt);
}

}  // namespace
}  // namespace qv
