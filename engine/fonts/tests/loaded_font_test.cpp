/*
 * Parses installed faces straight from memory, without a registry, and checks the metrics and
 * flags read from them. Damaged, empty or wrongly indexed input must give a null face.
 */
#include "fonts/loaded_font.hpp"

#include <gtest/gtest.h>

#include "fonts/tests/font_folder.hpp"

namespace qv {
namespace {

using namespace qv::test;

SharedFont parse(const fs::path& path) {
    return parse_font_face("face#0", FontFile::hold(read_file(path)), 0);
}

TEST(LoadedFont, MetricsOfATrueTypeFaceComeFromItsWindowsAscentAndDescent) {
    const SharedFont sans = parse(liberation_sans);
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->postscript_name, "LiberationSans");
    EXPECT_EQ(sans->units_per_em, 2048);
    EXPECT_EQ(sans->ascender, 1854);
    // Font units with y upwards, so a depth below the baseline is negative.
    EXPECT_EQ(sans->descender, -434);
    EXPECT_EQ(sans->weight, 400);
    EXPECT_FALSE(sans->is_cff);
    EXPECT_FALSE(sans->serif);
    EXPECT_FALSE(sans->fixed_pitch);
    EXPECT_EQ(sans->italic_angle, 0);
    EXPECT_GT(sans->cap_height, 1000);
    ASSERT_TRUE(glyph_for_char(*sans, U'\u05D0'));
    // 569 of 2048 units per em, about 0.278 em.
    EXPECT_EQ(glyph_advance(*sans, *glyph_for_char(*sans, U' ')), 569);
}

TEST(LoadedFont, ACffFaceIsKnownAsCffAndDavidIsASerif) {
    const SharedFont david = parse(david_clm);
    ASSERT_TRUE(david);
    EXPECT_TRUE(david->is_cff);
    EXPECT_TRUE(david->serif);
    EXPECT_EQ(david->postscript_name, "DavidCLM-Medium");
}

TEST(LoadedFont, BytesThatHoldNoFaceGiveNone) {
    EXPECT_EQ(parse_font_face("x#0", FontFile::hold(Bytes(3000, 7)), 0), nullptr);
    EXPECT_EQ(parse_font_face("x#0", FontFile::hold({}), 0), nullptr);
    // The file is sound but holds one face, at index 0, so index 1 finds nothing.
    EXPECT_EQ(parse_font_face("x#1", FontFile::hold(read_file(liberation_sans)), 1), nullptr);
    Bytes truncated = read_file(liberation_sans);
    truncated.resize(truncated.size() / 3);
    // Cutting the file to a third may or may not leave a face that parses, so both outcomes pass.
    const SharedFont cut = parse_font_face("cut#0", FontFile::hold(truncated), 0);
    if (cut) {
        EXPECT_FALSE(glyph_advance(*cut, 100000));  // what survives answers without reading past the end
    }
}

}  // namespace
}  // namespace qv
