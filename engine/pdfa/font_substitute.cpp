/*
 * Turns the font name written in a PDF into a family and style, picks an installed face for that
 * pair, and works out how wide each code is. The parsed SubstituteStyle drives both the face
 * search and the width lookup, so parsing comes first. A name must match one table for its family
 * and another for its style; missing either means no substitute at all.
 */
#include "pdfa/font_substitute.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "std14/standard_fonts.hpp"

namespace qv {
namespace {

struct FamilyNames {
    SubstituteFamily family;
    std::array<std::string_view, 4> bases;  // lower case; empty entries are unused
};

// Bases are compared whole, so "arialblack" matches no row and is not taken for Arial.
constexpr FamilyNames family_names[] = {
    {SubstituteFamily::Arial, {"arial", "arialmt", "helvetica", ""}},
    {SubstituteFamily::CourierNew, {"courier", "couriernew", "couriernewps", "couriernewpsmt"}},
    {SubstituteFamily::TimesNewRoman, {"times", "timesnewroman", "timesnewromanps", "timesnewromanpsmt"}},
};

struct StyleName {
    std::string_view name;
    bool bold;
    bool italic;
};

// The empty name is the regular style of a font name with nothing after its base, such as
// "Helvetica".
constexpr StyleName style_names[] = {
    {"", false, false},         {"regular", false, false},   {"roman", false, false},
    {"bold", true, false},      {"italic", false, true},     {"oblique", false, true},
    {"bolditalic", true, true}, {"boldoblique", true, true},
};

// The face installed on Windows, then its metric twin that Linux desktops have instead.
std::array<std::string_view, 2> installed_families(SubstituteFamily family) {
    switch (family) {
    case SubstituteFamily::Arial: return {"Arial", "Liberation Sans"};
    case SubstituteFamily::TimesNewRoman: return {"Times New Roman", "Liberation Serif"};
    case SubstituteFamily::CourierNew: return {"Courier New", "Liberation Mono"};
    }
    // Reached only by a value outside the three enumerators, since the switch has no default.
    return {"Arial", "Liberation Sans"};
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Courier has no entry here because substitute_width answers its fixed width before asking.
std::optional<StandardFace> standard_face(const SubstituteStyle& style) {
    if (style.family == SubstituteFamily::Arial) {
        if (style.bold)
            return style.italic ? StandardFace::HelveticaBoldOblique : StandardFace::HelveticaBold;
        return style.italic ? StandardFace::HelveticaOblique : StandardFace::Helvetica;
    }
    if (style.family == SubstituteFamily::TimesNewRoman) {
        if (style.bold) return style.italic ? StandardFace::TimesBoldItalic : StandardFace::TimesBold;
        return style.italic ? StandardFace::TimesItalic : StandardFace::TimesRoman;
    }
    return std::nullopt;
}

// The standard tables are indexed by WinAnsi code, so a name is found by its first WinAnsi code.
std::optional<int> standard_width(StandardFace face, std::string_view glyph) {
    // Matching by name matters because the encodings disagree on codes: 39 is quoteright in
    // StandardEncoding but quotesingle in WinAnsi. A name WinAnsi lacks, such as "fi", or a zero
    // table width gives none, which sends the caller to the face's own advance.
    const StandardWidths& widths = standard_widths(face);
    // The counter is an int because a std::uint8_t would wrap at 255 and never end the loop.
    for (int code = 0; code < 256; ++code)
        if (encoding_glyph_name(SimpleEncoding::WinAnsi, static_cast<std::uint8_t>(code)) == glyph)
            return widths[static_cast<std::size_t>(code)] == 0
                       ? std::nullopt
                       : std::optional<int>(widths[static_cast<std::size_t>(code)]);
    return std::nullopt;
}

}  // namespace

std::optional<SubstituteStyle> substitute_for_base_font(std::string_view base_font) {
    if (const std::size_t plus = base_font.find('+'); plus != std::string_view::npos)
        base_font.remove_prefix(plus + 1);
    // base and style are views into this string, so it must outlive them; the result holds no view
    // of it.
    const std::string lower = ascii_lower(base_font);
    // "TimesNewRomanPS-ItalicMT" splits into "timesnewromanps" and "italicmt", and the latter
    // loses its "mt" below. With no separator, split is npos and base takes the whole name, which
    // is why the bases list "arialmt" themselves.
    const std::size_t split = lower.find_first_of(",-");
    const std::string_view base = std::string_view(lower).substr(0, split);
    std::string_view style =
        split == std::string::npos ? std::string_view() : std::string_view(lower).substr(split + 1);
    const auto* family = std::ranges::find_if(family_names, [&](const FamilyNames& names) {
        return std::ranges::find(names.bases, base) != names.bases.end();
    });
    // The empty check is needed because an unused "" slot in family_names would match a name such
    // as "-Bold" as Arial.
    if (base.empty() || family == std::end(family_names)) return std::nullopt;
    while (style.ends_with("mt")) style.remove_suffix(2);
    const auto* named = std::ranges::find(style_names, style, &StyleName::name);
    if (named == std::end(style_names)) return std::nullopt;
    return SubstituteStyle{family->family, named->bold, named->italic};
}

SharedFont find_substitute_face(const FontRegistry& fonts, const SubstituteStyle& style) {
    // Only the first matching entry of each family is tried; if it fails to load, the search moves
    // to the next family name, not to another entry of the same one.
    for (std::string_view family : installed_families(style.family)) {
        const auto entry = std::ranges::find_if(fonts.fonts(), [&](const FontInfo& info) {
            return info.family == family && info.bold == style.bold && info.italic == style.italic &&
                   info.face_index == 0;
        });
        if (entry == fonts.fonts().end()) continue;
        // The registry answers its default face for an id it cannot load; that is no substitute.
        if (SharedFont face = fonts.load_font(entry->id); face && face->id == entry->id) return face;
    }
    return nullptr;
}

int substitute_width(SimpleEncoding encoding, const SubstituteStyle& style, const LoadedFont& face,
                     std::uint8_t code) {
    if (style.family == SubstituteFamily::CourierNew) return 600;
    const std::string_view glyph = encoding_glyph_name(encoding, code);
    if (const std::optional<StandardFace> standard = standard_face(style))
        if (const std::optional<int> width = standard_width(*standard, glyph)) return *width;
    const std::optional<char32_t> c = glyph_unicode(glyph);
    // A name without a character, or a face with no usable em size, ends in width 0; the check
    // also keeps the division below from dividing by zero.
    if (!c || face.units_per_em <= 0) return 0;
    const std::optional<std::uint32_t> id = glyph_for_char(face, *c);
    if (!id) return 0;
    const std::optional<float> advance = glyph_advance(face, *id);
    // Scales font units to thousandths: an advance of 1139 in a 2048-unit em gives 556.15, rounded
    // to 556.
    return advance ? static_cast<int>(std::lround(*advance * 1000.0F / face.units_per_em)) : 0;
}

}  // namespace qv
