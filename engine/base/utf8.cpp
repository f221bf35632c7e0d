/*
 * Checks, decodes and encodes UTF-8, and carries file paths, which may hold any bytes, through
 * text that must be valid. Everything that reads rests on utf8_sequence_length, which answers 0
 * for an invalid sequence; decode_utf8_at builds on it, and the loops step by the length it gives.
 * path_text and path_from_text are a pair that must change together: bytes that are no valid text
 * travel as characters from a range above path_byte_base, and come back from it unchanged.
 */
#include "base/utf8.hpp"

namespace qv {
namespace {

// How many bytes of an invalid sequence starting at `at` belong to it: a lead byte and the
// continuation bytes that could still have completed it.
std::size_t invalid_prefix_length(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t expected = 0;
    // The range allowed for the second byte, narrowed for four lead bytes. After e0 and f0 a lower
    // byte would be an overlong form, after ed a higher one would be a surrogate, and after f4 it
    // would pass U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        expected = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        expected = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        expected = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        // 80 to bf only continue a sequence, and c0, c1 and f5 upwards begin none, so such a byte
        // stands alone.
        return 1;
    }
    std::size_t n = 1;
    // Also stops at the end of the text, so a sequence cut short counts only the bytes that are
    // there.
    while (n < expected && at + n < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[at + n]);
        const unsigned char lo = n == 1 ? low : 0x80;
        const unsigned char hi = n == 1 ? high : 0xbf;
        if (b < lo || b > hi) break;
        ++n;
    }
    return n;
}

}  // namespace

// Answers the length of a valid sequence or 0 for an invalid one, so callers can use it as a
// condition. `at` must lie inside the text.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return 1;
    const std::size_t n = invalid_prefix_length(bytes, at);
    const std::size_t expected = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    // The count reaches the length that the lead byte promises only when the bytes after it fit:
    // e2 82 at the end of a text counts 2 of 3 and answers 0.
    return n == expected && lead >= 0xc2 ? n : 0;
}

// Writes one U+FFFD for each invalid prefix, not for each byte. The bytes ed a0 80 still give
// three, because a0 may not follow ed and so none of them belongs with the next.
std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (const std::size_t n = utf8_sequence_length(bytes, i)) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append("\xef\xbf\xbd");
            i += invalid_prefix_length(bytes, i);
        }
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no UTF-8 form; replacing them keeps the output
    // valid for any argument.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+05D0 gives d7 from its upper five bits and 90 from its lower six.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

Utf8Char decode_utf8_at(std::string_view text, std::size_t at) {
    const std::size_t n = utf8_sequence_length(text, at);
    // The length is 1 whatever the sequence, so callers always move on and lose no byte. It also
    // tells an invalid byte from a real U+FFFD, whose length is 3.
    if (n == 0) return {0xFFFD, 1};
    const auto byte = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(text[at + k]));
    };
    switch (n) {
    case 1: return {byte(0), 1};
    case 2: return {(byte(0) & 0x1F) << 6 | (byte(1) & 0x3F), 2};
    case 3: return {(byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F), 3};
    default:
        return {(byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F),
                4};
    }
}

std::u16string to_utf16(std::string_view text) {
    std::u16string out;
    // Enough for any text: one to three bytes give one unit, and four give two.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.length;
        if (c.value < 0x10000) {
            out.push_back(static_cast<char16_t>(c.value));
        } else {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits give D83D and its lower ten DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c.value - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c.value - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

std::string replace_with_dash(std::string_view text, char32_t first, char32_t second) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        // An invalid byte decodes as U+FFFD. Unless that is one of the two characters sought, the
        // byte is copied as it was and not repaired.
        if (c.value == first || c.value == second)
            out.push_back('-');
        else
            out.append(text.substr(i, c.length));
        i += c.length;
    }
    return out;
}

namespace {

bool is_path_byte(char32_t c) {
    // The range starts at 0x80 because smaller bytes are valid text by themselves and never need
    // to be carried this way.
    return c >= path_byte_base + 0x80 && c <= path_byte_base + 0xFF;
}

}  // namespace

std::string path_text(std::string_view path) {
    std::string out;
    // Enough for a path that is valid text; a byte that has to be carried grows to four.
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t n = utf8_sequence_length(path, i);
        if (n != 0 && !is_path_byte(decode_utf8_at(path, i).value)) {
            out.append(path.substr(i, n));
            i += n;
            continue;
        }
        // An invalid byte, or one of the four bytes of a character that would read back as one.
        for (const std::size_t end = i + (n == 0 ? 1 : n); i < end; ++i)
            append_utf8(out, path_byte_base + static_cast<unsigned char>(path[i]));
    }
    return out;
}

// Undoes path_text. The difference from path_byte_base lies between 0x80 and 0xff, so it fits one
// byte; everything else is copied, invalid bytes included.
std::string path_from_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (utf8_sequence_length(text, i) != 0 && is_path_byte(c.value))
            out.push_back(static_cast<char>(c.value - path_byte_base));
        else
            out.append(text.substr(i, c.length));
        i += c.length;
    }
    return out;
}

Status check_path_bytes(std::string_view path) {
    // System calls take a path only up to its first NUL, so the rest would be dropped and another
    // file named.
    if (path.find('\0') != std::string_view::npos)
        return fail(EngineError::invalid_input("a path cannot hold a NUL character"));
    return {};
}

Result<std::string> checked_path(std::string_view text) {
    std::string path = path_from_text(text);
    // Checks the converted path, the one the caller gets. An error leaves from here as the Result
    // of this function.
    QV_TRY(check_path_bytes(path));
    return path;
}

}  // namespace qv
