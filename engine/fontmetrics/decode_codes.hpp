#pragma once
// The character codes of a text-showing operator's string operand.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fontmetrics/font_metrics.hpp"

namespace qv {

struct DecodedCode {
    std::string text;  // UTF-8, empty when the font does not say
    std::size_t start = 0;
    std::size_t end = 0;      // exclusive
    float width = 0;          // advance per unit of font size
    bool word_space = false;  // a one-byte code 32: word spacing applies (ISO 32000-1, 9.3.3)

    bool operator==(const DecodedCode&) const = default;
};

// The codes in order, covering every byte once. A simple font's codes take one byte; a composite
// font's take the length of the codespace range that holds them (shortest first), or two bytes when
// none does or it has no ranges. The last code may be cut short by the operand's end. A consumer moves
// the text position by width × font size plus the character spacing, and the word spacing when set.
std::vector<DecodedCode> decode_codes(const FontMetrics& metrics, std::string_view operand);

}  // namespace qv
