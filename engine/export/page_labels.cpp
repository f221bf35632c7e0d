/*
 * Turns a page numbering into label ranges with zero-based starts: a plain range for the pages
 * before the start, then one range in the numbering's style, or one per page for Hebrew.
 */
#include "export/page_labels.hpp"

#include <string>

#include "export/number_styles.hpp"

namespace qv {
namespace {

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

std::vector<PageLabelRange> page_label_ranges(const PageNumbering& numbering, std::size_t page_count) {
    // start_page counts from 1, and 0 is taken as 1; a start on page 3 gives index 2, so indexes 0
    // and 1 fall in the plain range.
    const std::size_t start = numbering.start_page == 0 ? 0 : numbering.start_page - 1;
    std::vector<PageLabelRange> ranges;
    if (numbering.start_page > 1 && page_count > 0) ranges.push_back({"", 0, 1, 'D'});
    if (start >= page_count) return ranges;
    if (numbering.style != NumberStyle::Hebrew) {
        ranges.push_back({"", start, numbering.start_number, style_letter(numbering.style)});
        return ranges;
    }
    // Starting on page 3 with number 7, index 4 gets the numeral for 9.
    for (std::size_t page = start; page < page_count; ++page)
        ranges.push_back(
            {hebrew_numeral(static_cast<std::int64_t>(numbering.start_number + (page - start)), false), page,
             1, std::nullopt});
    return ranges;
}

}  // namespace qv
