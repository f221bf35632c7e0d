/*
 * Splits a string operand into character codes and gives each its text, its width and whether word
 * spacing applies. At each position the code's length is settled first, then its bytes are joined,
 * high byte first, into the number that keys both lookups. The metrics are only read, and a code
 * without text or width of its own still yields an entry.
 */
#include "fontmetrics/decode_codes.hpp"

#include <algorithm>
#include <array>

#include "base/utf8.hpp"

namespace qv {
namespace {

// WinAnsiEncoding's codes 128 to 159 (ISO 32000-1, D.2); 0 where it assigns none.
constexpr std::array<char16_t, 32> winansi_128_to_159 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The character a WinAnsi code draws: Latin-1 from 160, except that the encoding's 160 is the glyph
// "space" and 173 the glyph "hyphen", so that the text reads as the page looks.
char32_t winansi_char(std::uint32_t code) {
    // 0 stands for no character: 128 gives U+20AC from the table's first place, while 129, 127 and
    // the codes below 32 give 0.
    if (code >= 32 && code <= 126) return code;
    if (code >= 128 && code <= 159) return winansi_128_to_159[code - 128];
    if (code == 160) return U' ';
    if (code == 173) return U'-';
    if (code >= 161 && code <= 255) return code;
    return 0;
}

std::size_t code_length(const FontMetrics& metrics, std::string_view operand, std::size_t at) {
    if (!metrics.composite) return 1;
    if (metrics.codespace_ranges.empty()) return 2;
    std::uint32_t value = 0;
    // A range is tried only at its own length. With ranges 00 to 80 and 8140 to 9FFC, the bytes 81
    // 40 fail at one byte, since 0x81 is above 0x80, and match at two.
    for (std::size_t length = 1; length <= 4 && at + length <= operand.size(); ++length) {
        value = value << 8 | static_cast<unsigned char>(operand[at + length - 1]);
        const bool matches = std::ranges::any_of(metrics.codespace_ranges, [&](const CodespaceRange& range) {
            return range.byte_count == length && value >= range.low && value <= range.high;
        });
        if (matches) return length;
    }
    // This may be more than the operand has left; decode_codes cuts the code at the end.
    return 2;
}

std::string code_text(const FontMetrics& metrics, std::uint32_t code) {
    if (const auto found = metrics.to_unicode.find(code); found != metrics.to_unicode.end())
        return found->second;
    // The fallbacks below are for one-byte codes: the cast to eight bits would turn a composite
    // font's 0x0141 into 0x41 and give it the wrong text.
    if (metrics.composite) return {};
    std::string text;
    if (metrics.differences)
        if (const auto found = metrics.differences->find(static_cast<std::uint8_t>(code));
            found != metrics.differences->end()) {
            append_utf8(text, found->second);
            return text;
        }
    const char32_t c = metrics.fallback_text == FallbackText::WinAnsi ? winansi_char(code)
                       : code >= 32 && code <= 126                    ? code
                                                                      : 0;
    if (c != 0) append_utf8(text, c);
    return text;
}

float code_width(const FontMetrics& metrics, std::uint32_t code) {
    // If code 0x8140 maps to CID 633, the width comes from widths[633]; a code the map lacks is
    // looked up under its own number.
    std::uint32_t key = code;
    if (metrics.composite && metrics.code_to_cid)
        if (const auto cid = metrics.code_to_cid->find(code); cid != metrics.code_to_cid->end())
            key = cid->second;
    const auto width = metrics.widths.find(key);
    return width == metrics.widths.end() ? metrics.default_width : width->second;
}

}  // namespace

std::vector<DecodedCode> decode_codes(const FontMetrics& metrics, std::string_view operand) {
    std::vector<DecodedCode> codes;
    for (std::size_t at = 0; at < operand.size();) {
        const std::size_t length = code_length(metrics, operand, at);
        const std::size_t end = std::min(at + length, operand.size());
        std::uint32_t code = 0;
        for (std::size_t i = at; i < end; ++i) code = code << 8 | static_cast<unsigned char>(operand[i]);
        // The test uses the intended length, not the bytes at hand: neither the two-byte code
        // 0x0020 nor a two-byte code cut down to a lone 0x20 takes word spacing.
        codes.push_back(
            {code_text(metrics, code), at, end, code_width(metrics, code), length == 1 && code == 32});
        at = end;
    }
    return codes;
}

}  // namespace qv
