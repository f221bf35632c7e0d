#include "base/utf8.hpp"

namespace qv {
namespace {

// How many bytes of an invalid sequence starting at `at` belong to it: a lead byte and the
// continuation bytes that could still have completed it.
std::size_t invalid_prefix_length(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t expected = 0;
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
        return 1;
    }
    std::size_t n = 1;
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

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return 1;
    const std::size_t n = invalid_prefix_length(bytes, at);
    const std::size_t expected = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    return n == expected && lead >= 0xc2 ? n : 0;
}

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

}  // namespace qv
