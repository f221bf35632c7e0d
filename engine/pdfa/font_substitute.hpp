#pragma once
// Which installed face stands in for a simple font that a PDF names without carrying it, and how wide
// each of its codes is then. Three families are served, by their standard and their Windows names:
// Arial (Helvetica), Times New Roman (Times) and Courier New (Courier). Where the Windows face is not
// installed, its metric twin of Liberation 2 (Sans, Serif, Mono) takes its place.

#include <cstdint>
#include <optional>
#include <string_view>

#include "fonts/loaded_font.hpp"
#include "fonts/registry.hpp"
#include "pdfa/simple_encodings.hpp"

namespace qv {

enum class SubstituteFamily { Arial, TimesNewRoman, CourierNew };

struct SubstituteStyle {
    SubstituteFamily family = SubstituteFamily::Arial;
    bool bold = false;
    bool italic = false;

    bool operator==(const SubstituteStyle&) const = default;
};

// "ABCDEF+Arial,BoldItalic", "Helvetica-Oblique", "TimesNewRomanPS-ItalicMT", "Courier": the family of
// the name's base (before the first "," or "-") and the style after it, any trailing "MT" dropped,
// ASCII case ignored. None for every other family (Symbol, ZapfDingbats, Arial Black) and for a style
// that is not one of regular, roman, bold, italic, oblique and their bold pairs ("Helvetica-Narrow").
std::optional<SubstituteStyle> substitute_for_base_font(std::string_view base_font);

// The first face of the registry's list of the family and style (face 0 of its file), else the same
// of its Liberation 2 twin; null when neither is installed or loads.
SharedFont find_substitute_face(const FontRegistry& fonts, const SubstituteStyle& style);

// The width of a code in thousandths of an em: Courier New's 600 for every code; for the other two the
// published Helvetica or Times width of the code's glyph name where there is one, else the face's own
// advance for the name's character, else 0.
int substitute_width(SimpleEncoding encoding, const SubstituteStyle& style, const LoadedFont& face,
                     std::uint8_t code);

}  // namespace qv
