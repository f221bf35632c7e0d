#include "export/page_labels.hpp"

#include <array>
#include <string>

namespace qv {
namespace {

constexpr std::array<const char*, 10> units = {"", "א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט"};
constexpr std::array<const char*, 10> tens = {"", "י", "כ", "ל", "מ", "נ", "ס", "ע", "פ", "צ"};
constexpr std::array<const char*, 5> hundreds = {"", "ק", "ר", "ש", "ת"};

// 1 to 999 in letters.
std::string below_thousand(std::uint64_t n) {
    std::string out;
    for (std::uint64_t h = n / 100; h > 0; h -= std::min<std::uint64_t>(h, 4))
        out += hundreds[std::min<std::uint64_t>(h, 4)];
    const std::uint64_t rest = n % 100;
    if (rest == 15) return out + "טו";
    if (rest == 16) return out + "טז";
    return out + tens[rest / 10] + units[rest % 10];
}

char style_letter(NumberStyle style) {
    switch (style) {
    case NumberStyle::RomanUpper: return 'R';
    case NumberStyle::RomanLower: return 'r';
    case NumberStyle::LatinUpper: return 'A';
    case NumberStyle::LatinLower: return 'a';
    case NumberStyle::Arabic:
    case NumberStyle::Hebrew: break;
    }
    return 'D';
}

}  // namespace

std::string hebrew_numeral_plain(std::uint64_t n) {
    if (n < 1) return std::to_string(n);
    std::string out;
    if (n >= 1000) out = hebrew_numeral_plain(n / 1000) + "'";
    if (n % 1000 > 0) out += below_thousand(n % 1000);
    return out;
}

std::vector<PageLabelRange> page_label_ranges(const PageNumbering& numbering, std::size_t page_count) {
    const std::size_t start = numbering.start_page == 0 ? 0 : numbering.start_page - 1;
    std::vector<PageLabelRange> ranges;
    if (numbering.start_page > 1 && page_count > 0) ranges.push_back({"", 0, 1, 'D'});
    if (start >= page_count) return ranges;
    if (numbering.style != NumberStyle::Hebrew) {
        ranges.push_back({"", start, numbering.start_number, style_letter(numbering.style)});
        return ranges;
    }
    for (std::size_t page = start; page < page_count; ++page)
        ranges.push_back(
            {hebrew_numeral_plain(numbering.start_number + (page - start)), page, 1, std::nullopt});
    return ranges;
}

}  // namespace qv
