/*
 * Builds small PDF values for the export: text strings, rectangles, and copies that can be edited
 * without touching the original. Text that is not pure ASCII is decoded from UTF-8 and written as
 * UTF-16BE behind a byte order mark.
 */
#include "export/pdf_values.hpp"

#include <algorithm>

#include "pdf/objects.hpp"

namespace qv {
namespace {

void append_unit(std::string& out, char32_t unit) {
    out += static_cast<char>((unit >> 8) & 0xFF);
    out += static_cast<char>(unit & 0xFF);
}

// Each code point of valid UTF-8; a broken sequence becomes U+FFFD.
std::string utf16be_with_bom(std::string_view s) {
    std::string out = "\xFE\xFF";
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC0 ? 2
                                                  : 0;
        char32_t c = 0xFFFD;
        // A broken sequence consumes one byte only, so the next character survives: C3 followed by
        // "A" gives U+FFFD and then "A".
        std::size_t used = 1;
        if (length > 0 && i + length <= s.size()) {
            // The shift keeps just the lead byte's payload bits: 1F for two bytes, 0F for three,
            // 07 for four.
            char32_t value = length == 1 ? lead : lead & (0x7F >> length);
            bool ok = true;
            for (std::size_t k = 1; k < length && ok; ++k) {
                const auto next = static_cast<unsigned char>(s[i + k]);
                ok = (next & 0xC0) == 0x80;
                value = (value << 6) | (next & 0x3F);
            }
            if (ok && value <= 0x10FFFF) {
                c = value;
                used = length;
            }
        }
        i += used;
        if (c >= 0x10000) {
            // Code points above FFFF need two units: U+1F600 leaves F600 after the subtraction and
            // becomes D83D DE00.
            c -= 0x10000;
            append_unit(out, 0xD800 + (c >> 10));
            append_unit(out, 0xDC00 + (c & 0x3FF));
        } else {
            append_unit(out, c);
        }
    }
    return out;
}

}  // namespace

QPDFObjectHandle text_string_object(std::string_view utf8) {
    // One byte from 0x80 up switches the whole string to UTF-16; an empty text stays an empty
    // string with no mark.
    if (std::ranges::all_of(utf8, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QPDFObjectHandle::newString(std::string(utf8));
    return QPDFObjectHandle::newString(utf16be_with_bom(utf8));
}

QPDFObjectHandle rect_array(const RectCorners& r) {
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    // At most three decimals are written, with trailing zeros trimmed.
    for (const float v : {r.x0, r.y0, r.x1, r.y1}) array.appendItem(QPDFObjectHandle::newReal(v, 3, true));
    return array;
}

QPDFObjectHandle resolve_object_copy(QPDF& pdf, const QPDFObjectHandle& object) {
    QPDFObjectHandle resolved = resolve_object(pdf, object);
    // qpdf cannot shallow-copy a stream, so a stream comes back as itself and changes to it reach
    // the document. For the rest only the top level is copied; references inside still lead to the
    // same objects.
    return resolved.isStream() ? resolved : resolved.shallowCopy();
}

std::optional<QPDFObjectHandle> take_dictionary(QPDFObjectHandle object) {
    if (!object.isDictionary()) return std::nullopt;
    // The copy lets the caller set or remove keys without changing the dictionary it came from.
    return object.shallowCopy();
}

}  // namespace qv
