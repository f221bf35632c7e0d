/*
 * Writes a page number as text in the style asked for. format_page_number hands the number to the
 * Roman, Latin or Hebrew builder, and the lower-case styles fold the upper-case result afterwards.
 * Roman numerals and Hebrew hundreds come from tables walked from the largest value down, while
 * Latin letters come from repeated division. The functions keep no state between calls.
 */
#include "export/number_styles.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace qv {
namespace {

constexpr std::array<std::string_view, 10> units = {"", "א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט"};
constexpr std::array<std::string_view, 10> tens = {"", "י", "כ", "ל", "מ", "נ", "ס", "ע", "פ", "צ"};
constexpr std::array<std::pair<int, std::string_view>, 4> hundreds = {
    {{400, "ת"}, {300, "ש"}, {200, "ר"}, {100, "ק"}}};
constexpr std::string_view geresh = "׳", gershayim = "״";
constexpr std::size_t hebrew_letter_bytes = 2;  // every letter above is two bytes of UTF-8

// The letters of 1 to 999.
std::string below_thousand(int r) {
    // The hundreds are taken greedily, so the table must stay in falling order: 999 gives 400
    // twice, then 100, and leaves 99 for the tens and units.
    std::string out;
    for (const auto& [value, letter] : hundreds)
        while (r >= value) out += letter, r -= value;
    // Tested on what the hundreds leave, so 115 and 216 get the special pair as well as 15 and 16.
    if (r == 15) return out + "טו";
    if (r == 16) return out + "טז";
    out += tens[r / 10];
    out += units[r % 10];
    return out;
}

// Needs at least one letter: with none, the insert position would wrap below zero. hebrew_numeral
// ensures it by returning early for whole thousands.
std::string punctuated(std::string letters) {
    if (letters.size() == hebrew_letter_bytes) return letters + std::string(geresh);
    letters.insert(letters.size() - hebrew_letter_bytes, gershayim);
    return letters;
}

std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::string roman_numeral(std::int64_t n) {
    if (n < 1 || n > 3999) return std::to_string(n);
    static constexpr std::array<std::pair<int, std::string_view>, 13> pairs = {{{1000, "M"},
                                                                                {900, "CM"},
                                                                                {500, "D"},
                                                                                {400, "CD"},
                                                                                {100, "C"},
                                                                                {90, "XC"},
                                                                                {50, "L"},
                                                                                {40, "XL"},
                                                                                {10, "X"},
                                                                                {9, "IX"},
                                                                                {5, "V"},
                                                                                {4, "IV"},
                                                                                {1, "I"}}};
    std::string out;
    // The subtractive pairs stand in the table as symbols of their own, so plain subtraction is
    // enough: 1994 gives M, CM, XC, IV.
    for (const auto& [value, symbol] : pairs)
        while (n >= value) out += symbol, n -= value;
    return out;
}

std::string latin_numeral(std::int64_t n) {
    if (n < 1) return std::to_string(n);
    std::string out;
    // The last letter is found first, hence the insertion at the front. Taking 1 off makes the
    // digits run from 1 to 26 with no zero: 28 gives B, then 27 / 26 = 1 gives A, so "AB".
    for (; n > 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
    return out;
}

std::string hebrew_numeral(std::int64_t n, bool punctuate) {
    if (n < 1) return std::to_string(n);
    std::string out;
    if (n >= 1000) {
        // The thousands are a numeral themselves, without punctuation: 5784 is the numeral of 5,
        // the apostrophe, then the letters of 784. From a million on, the recursion adds a second
        // apostrophe.
        out = hebrew_numeral(n / 1000, false) + "'";
        if (n % 1000 == 0) return out;
    }
    std::string letters = below_thousand(static_cast<int>(n % 1000));
    return out + (punctuate ? punctuated(std::move(letters)) : letters);
}

std::string format_page_number(std::int64_t n, NumberStyle style) {
    switch (style) {
    case NumberStyle::Arabic: return std::to_string(n);
    case NumberStyle::RomanUpper: return roman_numeral(n);
    // The decimal digits of a number outside the Roman range pass through the folding unchanged.
    case NumberStyle::RomanLower: return lower_ascii(roman_numeral(n));
    case NumberStyle::Hebrew: return hebrew_numeral(n, false);
    case NumberStyle::LatinUpper: return latin_numeral(n);
    case NumberStyle::LatinLower: return lower_ascii(latin_numeral(n));
    }
    return std::to_string(n);
}

}  // namespace qv
