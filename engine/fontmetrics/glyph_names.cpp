/*
 * Turns a glyph name into a character by trying rules in order: a name that is itself one
 * character, "uni" with hexadecimal digits, then two fixed tables. A longer name that starts with
 * "uni" is settled by its digits and never reaches the tables.
 */
#include "fontmetrics/glyph_names.hpp"

#include <array>
#include <utility>

#include "base/utf8.hpp"
#include "fontmetrics/cmap_text.hpp"

namespace qv {
namespace {

constexpr std::array<std::pair<std::string_view, char32_t>, 19> latin_names = {{
    {"space", U' '},     {"period", U'.'},    {"comma", U','},      {"hyphen", U'-'}, {"colon", U':'},
    {"semicolon", U';'}, {"zero", U'0'},      {"one", U'1'},        {"two", U'2'},    {"three", U'3'},
    {"four", U'4'},      {"five", U'5'},      {"six", U'6'},        {"seven", U'7'},  {"eight", U'8'},
    {"nine", U'9'},      {"parenleft", U'('}, {"parenright", U')'}, {"slash", U'/'},
}};

// U+05D0 to U+05EA in order.
constexpr std::array<std::string_view, 27> hebrew_names = {
    "alef", "bet",      "gimel", "dalet",      "he",       "vav", "zayin",    "het",  "tet",
    "yod",  "finalkaf", "kaf",   "lamed",      "finalmem", "mem", "finalnun", "nun",  "samekh",
    "ayin", "finalpe",  "pe",    "finaltsadi", "tsadi",    "qof", "resh",     "shin", "tav"};

std::optional<char32_t> uni_name(std::string_view digits) {
    // What follows the fourth digit is ignored, so "uni05D0.alt" is U+05D0; fewer digits also
    // pass, as in "uni41".
    digits = digits.substr(0, 4);
    // read_hex_u32 trims its input, so without this test "uni 41" would read as U+0041.
    if (trim_white_space(digits) != digits) return std::nullopt;
    const std::optional<std::uint32_t> value = read_hex_u32(digits);
    if (!value) return std::nullopt;
    // Surrogates are halves of UTF-16 pairs, not characters.
    if (*value >= 0xD800 && *value <= 0xDFFF) return std::nullopt;
    return static_cast<char32_t>(*value);
}

}  // namespace

std::optional<char32_t> glyph_name_to_char(std::string_view name) {
    if (!name.empty() && utf8_sequence_length(name, 0) == name.size()) return decode_utf8_at(name, 0).value;
    if (name.size() > 3 && name.starts_with("uni")) return uni_name(name.substr(3));
    for (const auto& [glyph, c] : latin_names)
        if (glyph == name) return c;
    // The place in the table is the offset from U+05D0: "bet", at index 1, gives U+05D1. Adding or
    // moving a name would shift the letters after it.
    for (std::size_t i = 0; i < hebrew_names.size(); ++i)
        if (hebrew_names[i] == name) return static_cast<char32_t>(0x05D0 + i);
    return std::nullopt;
}

}  // namespace qv
