#pragma once
// What the engine knows of a font found in a source PDF: how a string operand splits into character
// codes, and each code's CID, advance and text. An approximation: what a font leaves out or gets wrong
// keeps a default, and the flags tell a consumer where not to trust the result.
//
// Widths, ascent and descent are in text-space units per unit of font size (thousandths of an em
// divided by 1000): a width of 0.5 moves the text position by half the font size.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fontmetrics/encoding_cmap.hpp"
#include "fontmetrics/to_unicode_cmap.hpp"

namespace qv {

// How a simple font's codes read as text when neither its ToUnicode CMap nor its /Differences says:
// WinAnsi fonts by that encoding (0xE9 is "é"), every other font by ASCII from 32 to 126 alone.
enum class FallbackText { Ascii, WinAnsi };

struct FontMetrics {
    std::vector<CodespaceRange> codespace_ranges{};  // only a Type0 font with an embedded CMap has any
    std::unordered_map<std::uint32_t, float>
        widths{};  // by code for simple and Type3 fonts, by CID for Type0
    ToUnicodeMap to_unicode{};
    std::optional<std::unordered_map<std::uint32_t, std::uint32_t>> code_to_cid{};  // embedded CMap
    std::optional<std::map<std::uint8_t, char32_t>> differences{};  // simple fonts' /Differences
    std::optional<std::pair<float, float>> glyph_x_extent{};        // min and max x of a Type3 font's glyphs
    float default_width = 0.6F;                                     // of a key that `widths` lacks
    float ascent = 0.9F;                                            // above the baseline, positive
    float descent = -0.25F;                                         // below the baseline, negative
    bool composite = false;         // Type0: codes split by the ranges (two bytes without), widths by CID
    bool widths_estimated = true;   // widths not the font's own, or only partly: allow a margin
    bool vertical = false;          // written top to bottom: positions are not measured precisely
    bool unsupported_cmap = false;  // a predefined CMap other than Identity: codes are a guess
    // A Type 3 font whose glyphs' reach could not be found (no FontBBox, and procedures that show
    // text, fill a shading or cannot be read): a glyph may draw anywhere.
    bool glyph_extent_unknown = false;
    FallbackText fallback_text = FallbackText::Ascii;
};

// The metrics of a font that cannot be read: every code one byte, 0.6 wide.
inline FontMetrics default_font_metrics() {
    return FontMetrics{};
}

}  // namespace qv
