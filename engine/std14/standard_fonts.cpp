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

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::ranges::any_of(words, [&](std::string_view word) { return text.contains(word); });
}

}  // namespace

bool is_standard_14_name(std::string_view name) {
    return std::ranges::find(standard_14_names, name) != standard_14_names.end();
}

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
    return helvetica_widths;
}

std::optional<StandardFace> classify_font_name(std::string_view name) {
    if (const std::size_t plus = name.find('+'); plus != std::string_view::npos) name.remove_prefix(plus + 1);
    const std::string lower = ascii_lower(name);
    const bool bold = contains_any(lower, {"bold", "black", "heavy"});
    const bool italic = contains_any(lower, {"italic", "oblique"});
    if (lower.starts_with("helvetica") || lower.starts_with("arial")) {
        if (bold) return italic ? StandardFace::HelveticaBoldOblique : StandardFace::HelveticaBold;
        return italic ? StandardFace::HelveticaOblique : StandardFace::Helvetica;
    }
    if (lower.starts_with("times")) {
        if (bold) return italic ? StandardFace::TimesBoldItalic : StandardFace::TimesBold;
        return italic ? StandardFace::TimesItalic : StandardFace::TimesRoman;
    }
    return std::nullopt;
}

}  // namespace qv
