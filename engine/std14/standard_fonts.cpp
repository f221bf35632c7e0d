/*
 * Answers questions about the standard PDF fonts: whether a name is one of the fourteen, which
 * face a font name stands for, and which width table and glyph names go with it. A caller can turn
 * a name into a face with classify_font_name and pass that to standard_widths. The glyph functions
 * translate between WinAnsi codes and names in both directions over the same two tables.
 * Everything is constant data, and the functions keep no state.
 */
#include "std14/standard_fonts.hpp"

#include <algorithm>
#include <string>

#include "std14/width_tables.hpp"

namespace qv {
namespace {

constexpr std::array<std::string_view, 14> standard_14_names = {
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats"};

// WinAnsiEncoding's glyph names from code 128 (ISO 32000-1, D.2); empty where it assigns none.
// Codes 32 to 126 are the ASCII names, 160 to 255 the Latin-1 ones.
// clang-format off
constexpr std::array<std::string_view, 128> winansi_high_names = {
    "Euro", "", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",
    "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", "", "Zcaron", "",
    "", "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash",
    "tilde", "trademark", "scaron", "guilsinglright", "oe", "", "zcaron", "Ydieresis",
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron",
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered",
    "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown",
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",
    "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla",
    "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide",
    "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis"};

// Indexed by code - 32, so the order is part of the data: code 65 reads entry 33, "A". The last
// entry is code 126.
constexpr std::array<std::string_view, 95> winansi_ascii_names = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "grave",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "braceleft", "bar", "braceright", "asciitilde"};
// clang-format on

std::string ascii_lower(std::string_view text) {
    // Changes A to Z alone, whatever the locale; bytes of multi-byte characters pass through
    // untouched.
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::ranges::any_of(words, [&](std::string_view word) { return text.contains(word); });
}

}  // namespace

// Compares exactly, with case and without dropping a subset prefix: "Arial" is not a standard name
// here, although classify_font_name maps it to Helvetica.
bool is_standard_14_name(std::string_view name) {
    return std::ranges::find(standard_14_names, name) != standard_14_names.end();
}

// The oblique Helvetica faces share the upright tables, while each Times face has its own.
const StandardWidths& standard_widths(StandardFace face) {
    switch (face) {
    case StandardFace::Helvetica:
    case StandardFace::HelveticaOblique: return helvetica_widths;
    case StandardFace::HelveticaBold:
    case StandardFace::HelveticaBoldOblique: return helvetica_bold_widths;
    case StandardFace::TimesRoman: return times_roman_widths;
    case StandardFace::TimesBold: return times_bold_widths;
    case StandardFace::TimesItalic: return times_italic_widths;
    case StandardFace::TimesBoldItalic: return times_bold_italic_widths;
    }
    // Reached just for a value outside the listed faces, so the function returns a valid reference
    // in that case too.
    return helvetica_widths;
}

// Gives an empty view for control codes, for 127 and for the high codes without a name. The views
// point at static text and stay valid.
std::string_view winansi_glyph_name(std::uint8_t code) {
    if (code >= 32 && code < 32 + winansi_ascii_names.size()) return winansi_ascii_names[code - 32];
    if (code >= 128) return winansi_high_names[code - 128];
    return {};
}

// The lowest matching code wins where a name occurs twice: "space" gives 32 and not 160, "hyphen"
// 45 and not 173.
std::optional<std::uint8_t> winansi_code_of_glyph(std::string_view glyph) {
    // Unassigned codes have empty names, so without this check an empty glyph would match code
    // 127.
    if (glyph.empty()) return std::nullopt;
    // The counter is wider than a byte because a uint8_t would wrap from 255 to 0 and the loop
    // would not end.
    for (unsigned code = 32; code < 256; ++code)
        if (winansi_glyph_name(static_cast<std::uint8_t>(code)) == glyph)
            return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

std::optional<StandardFace> classify_font_name(std::string_view name) {
    // Drops a subset prefix up to the first plus sign: "ABCDEF+Arial-BoldMT" is classified as
    // "Arial-BoldMT", which gives HelveticaBold.
    if (const std::size_t plus = name.find('+'); plus != std::string_view::npos) name.remove_prefix(plus + 1);
    const std::string lower = ascii_lower(name);
    // Style words count anywhere in the name, so "Arial-Black" is bold and
    // "TimesNewRomanPS-BoldItalicMT" is both bold and italic.
    const bool bold = contains_any(lower, {"bold", "black", "heavy"});
    const bool italic = contains_any(lower, {"italic", "oblique"});
    // The family has to start the name; a name that merely contains "arial" further on does not
    // match.
    if (lower.starts_with("helvetica") || lower.starts_with("arial")) {
        if (bold) return italic ? StandardFace::HelveticaBoldOblique : StandardFace::HelveticaBold;
        return italic ? StandardFace::HelveticaOblique : StandardFace::Helvetica;
    }
    if (lower.starts_with("times")) {
        if (bold) return italic ? StandardFace::TimesBoldItalic : StandardFace::TimesBold;
        return italic ? StandardFace::TimesItalic : StandardFace::TimesRoman;
    }
    // Other families have no face here, and that includes Courier, Symbol and ZapfDingbats, even
    // though is_standard_14_name accepts them.
    return std::nullopt;
}

}  // namespace qv
