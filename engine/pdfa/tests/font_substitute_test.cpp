#include "pdfa/font_substitute.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fonts/tests/font_folder.hpp"

namespace qv {
namespace {

using namespace qv::test;

constexpr SubstituteFamily arial = SubstituteFamily::Arial, times = SubstituteFamily::TimesNewRoman,
                           courier = SubstituteFamily::CourierNew;

// Scans at the moment of the call: a registry made earlier is not relied on to know a face placed
// later, so the tests scan again.
std::unique_ptr<FontRegistry> scan_one(const fs::path& folder) {
    const fs::path folders[] = {folder};
    return FontRegistry::scan(folders);
}

TEST(FontSubstitute, StandardAndWindowsNamesFindTheirFamilyAndStyle) {
    struct Case {
        const char* name;
        std::optional<SubstituteStyle> style;
    };
    // No style means the name must be refused. The accepted rows cover a subset prefix, a style
    // after a comma or a hyphen, the PS and MT endings, Oblique for italic, and capitals. The
    // refused ones hold two comma parts, a family of another width or weight, the symbol fonts,
    // and a style with no family.
    const Case cases[] = {
        {"ABCDEF+Arial,BoldItalic", SubstituteStyle{arial, true, true}},
        {"Arial-BoldMT", SubstituteStyle{arial, true, false}},
        {"ArialMT", SubstituteStyle{arial, false, false}},
        {"Helvetica", SubstituteStyle{arial, false, false}},
        {"Helvetica-Oblique", SubstituteStyle{arial, false, true}},
        {"TimesNewRomanPS-ItalicMT", SubstituteStyle{times, false, true}},
        {"Times-Roman", SubstituteStyle{times, false, false}},
        {"Times-BoldItalic", SubstituteStyle{times, true, true}},
        {"CourierNewPSMT", SubstituteStyle{courier, false, false}},
        {"Courier", SubstituteStyle{courier, false, false}},
        {"Courier-BoldOblique", SubstituteStyle{courier, true, true}},
        {"Arial-BoldMTMT", SubstituteStyle{arial, true, false}},
        {"HELVETICA-BOLD", SubstituteStyle{arial, true, false}},
        {"Arial,Bold,Italic", std::nullopt},
        {"Helvetica-Narrow", std::nullopt},
        {"Arial Black", std::nullopt},
        {"Symbol", std::nullopt},
        {"ZapfDingbats", std::nullopt},
        {"", std::nullopt},
        {"-Bold", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(substitute_for_base_font(c.name), c.style) << c.name;
}

TEST(FontSubstitute, TheWindowsFaceComesFirstThenItsLiberationTwinInItsOwnStyle) {
    const fs::path folder = fresh_folder("substitutes");
    place_font(folder, "liberationsans-regular.ttf", liberation_sans);
    place_font(folder, "liberationsans-bold.ttf", liberation_sans_bold);
    place_font(folder, "liberationserif-regular.ttf", liberation_serif);
    const auto fonts = scan_one(folder);

    // The bold face has to be chosen although the regular one of the same family is there too.
    const SharedFont bold = find_substitute_face(*fonts, {arial, true, false});
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->id, "liberationsans-bold.ttf#0");
    EXPECT_EQ(bold->postscript_name, "LiberationSans-Bold");
    // Asserted first because the next line reads through the result, which is empty when no face
    // fits.
    ASSERT_TRUE(find_substitute_face(*fonts, {times, false, false}));
    EXPECT_EQ(find_substitute_face(*fonts, {times, false, false})->postscript_name, "LiberationSerif");
    // No italic face is installed, and another style is no stand-in: its widths and slant differ.
    EXPECT_FALSE(find_substitute_face(*fonts, {arial, false, true}));
    EXPECT_FALSE(find_substitute_face(*fonts, {courier, false, false}));

    // The scan after this must still pass over it for the Liberation face: the family is read from
    // the font, not from the file's name.
    place_font(folder, "arial.ttf", dejavu_sans);  // a face whose family is not Arial, whatever its file
    EXPECT_EQ(find_substitute_face(*scan_one(folder), {arial, false, false})->id,
              "liberationsans-regular.ttf#0");
}

TEST(FontSubstitute, WidthsFollowTheStandardMetricsByGlyphNameAndTheFaceBeyondThem) {
    const fs::path folder = fresh_folder("widths");
    place_font(folder, "liberationserif-regular.ttf", liberation_serif);
    place_font(folder, "liberationsans-regular.ttf", liberation_sans);
    const auto fonts = scan_one(folder);
    const SharedFont serif = find_substitute_face(*fonts, {times, false, false});
    const SharedFont sans = find_substitute_face(*fonts, {arial, false, false});
    ASSERT_TRUE(serif && sans);
    using enum SimpleEncoding;
    // The style picks the standard metrics, apart from the face passed along with it. That is why
    // the bold style below is given the regular face and still expects 722 for 'A', against 667.
    const SubstituteStyle helvetica{arial, false, false}, helvetica_bold{arial, true, false},
        times_roman{times, false, false};
    // One code, two glyphs: in StandardEncoding 39 is quoteright, so the width is looked up by
    // glyph name and not by code.
    EXPECT_EQ(substitute_width(Standard, helvetica, *sans, 39), 222) << "quoteright, WinAnsi's 146";
    EXPECT_EQ(substitute_width(Standard, times_roman, *serif, 39), 333);
    EXPECT_EQ(substitute_width(WinAnsi, helvetica, *sans, 128), 556) << "Euro";
    EXPECT_EQ(substitute_width(WinAnsi, helvetica, *sans, 65), 667);
    EXPECT_EQ(substitute_width(WinAnsi, helvetica_bold, *sans, 65), 722);
    EXPECT_EQ(substitute_width(Standard, helvetica, *sans, 127), 0) << "no glyph name";
    // fraction is not in WinAnsiEncoding, so the face's own advance for U+2044 counts.
    const float advance = *glyph_advance(*serif, *glyph_for_char(*serif, U'\u2044'));
    // Font units are scaled to thousandths of the em and rounded: an advance of 1024 in a face of
    // 2048 units per em gives 500.
    EXPECT_EQ(substitute_width(Standard, times_roman, *serif, 164),
              static_cast<int>(std::lround(advance * 1000 / serif->units_per_em)));
    // Two zeros would satisfy the comparison above, so the width must also be a real one.
    EXPECT_GT(substitute_width(Standard, times_roman, *serif, 164), 0);
    // Courier is 600 throughout, even at code 127, which has no glyph name and is 0 for Helvetica
    // above. A sans face is passed in, so the 600 cannot have come from its advances.
    for (int code = 32; code < 256; ++code)
        ASSERT_EQ(substitute_width(Standard, {courier, false, false}, *sans, static_cast<std::uint8_t>(code)),
                  600);
}

TEST(SimpleEncodings, TheTablesNameWhatTheStandardNames) {
    using enum SimpleEncoding;
    EXPECT_EQ(encoding_glyph_name(Standard, 39), "quoteright");
    EXPECT_EQ(encoding_glyph_name(WinAnsi, 39), "quotesingle");
    EXPECT_EQ(encoding_glyph_name(Standard, 164), "fraction");
    EXPECT_EQ(encoding_glyph_name(WinAnsi, 164), "currency");
    EXPECT_EQ(encoding_glyph_name(Standard, 251), "germandbls");
    EXPECT_EQ(encoding_glyph_name(WinAnsi, 128), "Euro");
    // Codes that WinAnsiEncoding gives no glyph of their own still have a name, unlike code 127 in
    // StandardEncoding below.
    for (const std::uint8_t code : {127, 129, 141, 143, 144, 157})
        EXPECT_EQ(encoding_glyph_name(WinAnsi, code), "bullet");
    EXPECT_EQ(encoding_glyph_name(WinAnsi, 160), "space");
    EXPECT_EQ(encoding_glyph_name(WinAnsi, 173), "hyphen");
    EXPECT_EQ(encoding_glyph_name(Standard, 127), "");
    EXPECT_EQ(encoding_glyph_name(WinAnsi, 31), "");

    // The micro sign, not the Greek letter U+03BC.
    EXPECT_EQ(glyph_unicode("mu"), U'\u00B5');
    EXPECT_EQ(glyph_unicode("periodcentered"), U'\u00B7');
    EXPECT_EQ(glyph_unicode("fraction"), U'\u2044');
    EXPECT_EQ(glyph_unicode("Euro"), U'\u20AC');
    EXPECT_EQ(glyph_unicode("fi"), U'\uFB01');
    EXPECT_EQ(glyph_unicode("dotlessi"), U'\u0131');
    EXPECT_EQ(glyph_unicode("A"), U'A');
    EXPECT_EQ(glyph_unicode("Ydieresis"), U'\u0178');
    // A real glyph name, but of neither encoding, so it has no value here.
    EXPECT_EQ(glyph_unicode("alef"), std::nullopt);
    EXPECT_EQ(glyph_unicode(""), std::nullopt);
    // Every name either table uses reads back as a character.
    for (const SimpleEncoding encoding : {Standard, WinAnsi})
        for (int code = 0; code < 256; ++code) {
            const std::string_view glyph = encoding_glyph_name(encoding, static_cast<std::uint8_t>(code));
            // Unnamed codes are passed over, since the empty name has no character, as checked
            // above.
            if (!glyph.empty()) {
                EXPECT_TRUE(glyph_unicode(glyph)) << glyph;
            }
        }
}

}  // namespace
}  // namespace qv
