/*
 * Cuts CMap text into keyword blocks, lines and bracketed strings, and turns those into numbers or
 * UTF-8. The views that the block, line, piece and trimming functions return point into the
 * caller's text, which must outlive them; tokens and converted strings are copies. Nothing is kept
 * between calls, and malformed input gives fewer pieces or no value, not an error.
 */
#include "fontmetrics/cmap_text.hpp"

#include <charconv>

#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace qv {
namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Whatever is not a hexadecimal digit is dropped without notice, so "00 41" and "0041" read the
// same.
std::string hex_digits(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (hex_digit(c) >= 0) digits.push_back(c);
    return digits;
}

std::optional<std::uint32_t> read_u32(std::string_view text, int base) {
    text = trim_white_space(text);
    // from_chars accepts no plus sign, so one is removed by hand; a second sign is then refused.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character it cannot use, so the comparison with the end is
    // what refuses "12x". A value past 32 bits, such as hexadecimal "100000000", comes back as an
    // error.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::vector<std::string_view> cmap_blocks(std::string_view text, std::string_view begin,
                                          std::string_view end) {
    std::vector<std::string_view> blocks;
    std::size_t at = text.find(begin);
    std::size_t end_at = 0;  // the first end keyword at or after the current block, found once
    while (at != std::string_view::npos) {
        const std::size_t start = at + begin.size();
        const std::size_t next = text.find(begin, start);
        // Searched again only when the known end lies before this block; otherwise many begins
        // without an end would each rescan the text. With begins at 0 and 40 and one end at 90,
        // the first block stops at 40 and the second reuses 90. Once no end is found, none can
        // follow later either.
        if (end_at != std::string_view::npos && end_at < start) end_at = text.find(end, start);
        const std::size_t stop = std::min(end_at, next);
        // Both positions may be npos, so the stop is held to the text's size before the
        // subtraction.
        blocks.push_back(text.substr(start, std::min(stop, text.size()) - start));
        at = next;
    }
    return blocks;
}

std::vector<std::string_view> cmap_lines(std::string_view block) {
    std::vector<std::string_view> lines;
    while (!block.empty()) {
        const std::size_t end = block.find_first_of("\r\n");
        const std::string_view line = trim_white_space(block.substr(0, end));
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        block.remove_prefix(end + (block.substr(end).starts_with("\r\n") ? 2 : 1));
    }
    return lines;
}

std::vector<std::string_view> angle_pieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t at = text.find('<');
    while (at != std::string_view::npos) {
        const std::size_t next = text.find('<', at + 1);
        // A "<" closes the previous piece even without a ">": "<00<41>" gives "00" and "41", where
        // parse_hex_tokens reads one token, 0041.
        std::string_view piece =
            text.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
        pieces.push_back(piece.substr(0, piece.find('>')));
        at = next;
    }
    return pieces;
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const Utf8Char first = decode_utf8_at(text, 0);
        if (!is_white_space(first.value)) break;
        text.remove_prefix(first.length);
    }
    while (!text.empty()) {
        // Steps back over continuation bytes to the first byte of the last character, so that
        // white space of several bytes, such as U+00A0 (C2 A0), is recognized and removed whole.
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (!is_white_space(decode_utf8_at(text, start).value)) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

std::optional<std::uint32_t> read_hex_u32(std::string_view text) {
    return read_u32(text, 16);
}

std::optional<std::uint32_t> read_decimal_u32(std::string_view text) {
    return read_u32(text, 10);
}

std::string utf16_to_utf8(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00));
            ++i;
        } else {
            append_utf8(out, unit);  // a lone surrogate comes out as U+FFFD
        }
    }
    return out;
}

std::string hex_to_text(std::string_view text) {
    const std::string digits = hex_digits(text);
    std::string out;
    // Exactly two digits are a single byte, so "E9" is U+00E9. One or three digits fill no group
    // of four below and give an empty string.
    if (digits.size() == 2) {
        append_utf8(out, static_cast<char32_t>(hex_digit(digits[0]) * 16 + hex_digit(digits[1])));
        return out;
    }
    std::u16string units;
    for (std::size_t i = 0; i + 4 <= digits.size(); i += 4) {
        char16_t unit = 0;
        for (std::size_t k = 0; k < 4; ++k)
            unit = static_cast<char16_t>(unit * 16 + hex_digit(digits[i + k]));
        units.push_back(unit);
    }
    return utf16_to_utf8(units);
}

std::vector<HexToken> parse_hex_tokens(std::string_view text) {
    std::vector<HexToken> tokens;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        const std::size_t close = text.find('>', at + 1);
        // An unclosed "<" ends the reading; the tokens before it are kept.
        if (close == std::string_view::npos) break;
        const std::string digits = hex_digits(text.substr(at + 1, close - at - 1));
        // The length is kept beside the value because leading zeros count: "<41>" and "<0041>" are
        // both 0x41, but one and two bytes long.
        HexToken token{0, (digits.size() + 1) / 2};
        for (std::size_t k = 0; k < digits.size() && k < 8; ++k)
            token.value = token.value * 16 + static_cast<std::uint32_t>(hex_digit(digits[k]));
        tokens.push_back(token);
        at = close + 1;
    }
    return tokens;
}

}  // namespace qv
