#pragma once
// The standard 14 fonts, which a PDF may name without carrying (ISO 32000-1, 9.6.2.2), and the
// advance widths of the Helvetica and Times faces among them.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// Whether a BaseFont names one of the standard 14 fonts, compared exactly (case and all).
bool is_standard_14_name(std::string_view name);

// The eight Helvetica and Times faces, the ones a width table exists for.
enum class StandardFace {
    Helvetica,
    HelveticaBold,
    HelveticaOblique,
    HelveticaBoldOblique,
    TimesRoman,
    TimesBold,
    TimesItalic,
    TimesBoldItalic,
};

// Advance widths in thousandths of an em, indexed by WinAnsiEncoding code. Codes 0 to 31 are 0; the
// codes the encoding leaves unassigned (127, 129, 141, 143, 144, 157) have the bullet's 350, which is
// what viewers draw for them. An oblique face has its upright face's widths.
using StandardWidths = std::array<std::uint16_t, 256>;

const StandardWidths& standard_widths(StandardFace face);

// The glyph name WinAnsiEncoding gives a code ("eacute" for 233, "space" for 32 and 160); empty for
// the codes it leaves unassigned: 0 to 31, 127, 129, 141, 143, 144 and 157.
std::string_view winansi_glyph_name(std::uint8_t code);

// The WinAnsiEncoding code of a glyph name ("eacute" is 233, "quoteright" 146), the first where two
// codes share it ("space" is 32), so that a font that renames its codes finds their widths; none for a
// glyph the encoding does not hold.
std::optional<std::uint8_t> winansi_code_of_glyph(std::string_view glyph);

// The face whose widths stand in for a font of that name: the Helvetica family for names beginning
// "helvetica" or "arial", the Times family for "times", after dropping a subset prefix (up to the
// first "+") and ignoring ASCII case; bold for "bold", "black" or "heavy" anywhere in it, italic for
// "italic" or "oblique". None for every other name: Courier's fixed 600 is its caller's business.
std::optional<StandardFace> classify_font_name(std::string_view name);

}  // namespace qv
