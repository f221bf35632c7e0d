#pragma once
// Numbers written in the six styles of page numbering, and the Hebrew numerals that page labels and
// bundle labels use as well. A number outside a style's domain (below 1, or above 3999 for Roman)
// is written in decimal digits, so no number ever gives an empty text.

#include <cstdint>
#include <string>

#include "model/decorations.hpp"

namespace qv {

std::string format_page_number(std::int64_t n, NumberStyle style);

// Upper case, 1 to 3999.
std::string roman_numeral(std::int64_t n);
// Upper case in bijective base 26: 1 "A", 26 "Z", 27 "AA".
std::string latin_numeral(std::int64_t n);
// Letters of value, 15 and 16 as tet-vav and tet-zayin, never final forms. Thousands are written
// as a numeral followed by an ASCII apostrophe. `punctuate` adds the geresh after a single letter or
// the gershayim before the last of several, over the part below a thousand only.
std::string hebrew_numeral(std::int64_t n, bool punctuate);

}  // namespace qv
