#pragma once
// The generated width tables behind standard_fonts.hpp; callers use standard_widths().

#include "std14/standard_fonts.hpp"

namespace qv {

extern const StandardWidths helvetica_widths;
extern const StandardWidths helvetica_bold_widths;
extern const StandardWidths times_roman_widths;
extern const StandardWidths times_bold_widths;
extern const StandardWidths times_italic_widths;
extern const StandardWidths times_bold_italic_widths;

}  // namespace qv
