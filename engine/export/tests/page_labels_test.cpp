/*
 * Checks how a page numbering becomes PDF page label ranges, and how numbers are spelled as Hebrew
 * numerals.
 */
#include <gtest/gtest.h>

#include "export/number_styles.hpp"
#include "export/page_labels.hpp"

namespace qv {
namespace {

TEST(PageLabels, RangesForEachStyle) {
    PageNumbering numbering;
    // The numbering counts pages from 1 and the ranges from 0, so page 3 starts a range at 2. The
    // pages before it get plain decimal labels.
    numbering.start_page = 3;
    numbering.style = NumberStyle::RomanLower;
    const auto roman = page_label_ranges(numbering, 5);
    ASSERT_EQ(roman.size(), 2u);
    EXPECT_EQ(roman[0].start_page, 0u);
    EXPECT_EQ(roman[0].numbering_style, 'D');
    EXPECT_EQ(roman[1].start_page, 2u);
    EXPECT_EQ(roman[1].numbering_style, 'r');
    EXPECT_EQ(roman[1].first_number, 1u);

    numbering.start_page = 1;
    numbering.style = NumberStyle::Hebrew;
    const auto hebrew = page_label_ranges(numbering, 3);
    // PDF has no Hebrew numbering style, so each page gets a range whose prefix is the finished
    // numeral.
    ASSERT_EQ(hebrew.size(), 3u);
    EXPECT_EQ(hebrew[0].prefix, "א");
    EXPECT_EQ(hebrew[2].prefix, "ג");
    EXPECT_FALSE(hebrew[2].numbering_style);
    // 15 is spelled 9 + 6, not 10 + 5.
    EXPECT_EQ(hebrew_numeral(15, false), "טו");
    EXPECT_EQ(hebrew_numeral(745, false), "תשמה");
    EXPECT_EQ(hebrew_numeral(5784, false), "ה'תשפד");
}

TEST(PageLabels, NoRangeStartsPastTheLastPage) {
    PageNumbering numbering;
    numbering.start_page = 9;
    numbering.start_number = 4;
    const auto ranges = page_label_ranges(numbering, 5);
    // Page 9 of 5 does not exist, so only the leading range remains.
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].start_page, 0u);
}

}  // namespace
}  // namespace qv
