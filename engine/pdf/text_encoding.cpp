/*
 * Decodes byte strings into UTF-8. text_string_to_utf8 picks the decoder by the mark at the start
 * of the bytes; valid_utf8, which it also uses for marked UTF-8, walks its input with
 * valid_sequence and copies or replaces it piece by piece.
 */
#include "pdf/text_encoding.hpp"

#include <cstdint>

#include <qpdf/QUtil.hh>

namespace qv {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the start of s, or 0.
std::size_t valid_sequence(std::string_view s) {
    const auto byte = [&](std::size_t i) { return std::uint8_t(s[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // A smaller second byte would be an overlong form: E0 80 80 would spell U+0000 in three
        // bytes. The limits for F0 and F4 likewise hold the value between U+10000 and U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t n = valid_sequence(bytes);
        if (n == 0) {
            out += kReplacement;
            // One byte is dropped, not the whole broken sequence, so E2 82 41 gives two
            // replacements and then the letter A.
            bytes.remove_prefix(1);
        } else {
            out.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
        }
    }
    return out;
}

std::string text_string_to_utf8(std::string_view bytes) {
    if (bytes.starts_with("\xFE\xFF")) return QUtil::utf16_to_utf8(std::string(bytes));
    if (bytes.starts_with("\xEF\xBB\xBF")) return valid_utf8(bytes.substr(3));
    return QUtil::pdf_doc_to_utf8(std::string(bytes));
}

}  // namespace qv
