/*
 * Checks how page numbers are written in each numeral style and how a decoration's template text
 * is filled in. Each case is a pure call compared with an exact UTF-8 string, so the tests share
 * nothing and can run in any order.
 */
#include <gtest/gtest.h>

#include "export/decoration_template.hpp"
#include "export/number_styles.hpp"

namespace qv {
namespace {

// Letters count without a zero digit: 52 = 1 × 26 + 26 is AZ, and 703 = 26 × 26 + 26 + 1 is AAA.
// Zero, negative numbers and Roman numbers above 3999 fall back to plain digits.
TEST(NumberStyles, EveryStyleWritesItsNumeralsAndDigitsOutsideItsDomain) {
    struct Case {
        std::int64_t n;
        NumberStyle style;
        const char* text;
    } const cases[] = {
        {0, NumberStyle::RomanUpper, "0"},
        {0, NumberStyle::Hebrew, "0"},
        {0, NumberStyle::LatinLower, "0"},
        {-3, NumberStyle::Hebrew, "-3"},
        {-1, NumberStyle::LatinUpper, "-1"},
        {4000, NumberStyle::RomanUpper, "4000"},
        {3999, NumberStyle::RomanLower, "mmmcmxcix"},
        {4, NumberStyle::RomanUpper, "IV"},
        {1994, NumberStyle::RomanUpper, "MCMXCIV"},
        {27, NumberStyle::LatinLower, "aa"},
        {26, NumberStyle::LatinUpper, "Z"},
        {52, NumberStyle::LatinUpper, "AZ"},
        {53, NumberStyle::LatinUpper, "BA"},
        {702, NumberStyle::LatinUpper, "ZZ"},
        {703, NumberStyle::LatinUpper, "AAA"},
        {-12, NumberStyle::Arabic, "-12"},
        {15, NumberStyle::Hebrew, "טו"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_page_number(c.n, c.style), c.text) << c.n;
}

// 15 and 16 are written as 9 + 6 and 9 + 7. Hundreds above 400 are summed, so 999 is 400 + 400 +
// 100 + 90 + 9. Thousands come first with an apostrophe: 5784 is 5, then 784. Punctuation puts a
// mark after a lone letter or before the last of several, and adds none to 2000, which already
// ends in an apostrophe.
TEST(NumberStyles, HebrewNumeralsAreWrittenAsACourtWritesThem) {
    struct Case {
        std::int64_t n;
        bool punctuate;
        const char* text;
    } const cases[] = {
        {1, false, "א"},     {10, false, "י"},      {11, false, "יא"},       {20, false, "כ"},
        {15, false, "טו"},   {16, false, "טז"},     {115, false, "קטו"},     {270, false, "רע"},
        {304, false, "שד"},  {500, false, "תק"},    {800, false, "תת"},      {999, false, "תתקצט"},
        {1000, false, "א'"}, {1015, false, "א'טו"}, {5784, false, "ה'תשפד"}, {1000000, false, "א''"},
        {5, true, "ה׳"},     {10, true, "י׳"},      {15, true, "ט״ו"},       {5784, true, "ה'תשפ״ד"},
        {2000, true, "ב'"},  {3000, true, "ג'"},
    };
    for (const Case& c : cases) EXPECT_EQ(hebrew_numeral(c.n, c.punctuate), c.text) << c.n;
}

TEST(DecorationTemplate, TokensAreFilledOnceAndANameIsInsertedAsItIs) {
    // The page index counts from 0, so {page} is 1. The name itself looks like tokens, which shows
    // whether inserted text is filled again.
    const TemplateValues values{"29/12/2026", "{page} {date}", 0, 12};
    EXPECT_EQ(fill_template("Page {page} of {total}", values), "Page 1 of 12");
    EXPECT_EQ(fill_template("{page}/{page} {n} {Page}", values), "1/1 {n} {Page}");
    EXPECT_EQ(fill_template("{name} – {date}", values), "{page} {date} – 29/12/2026");
    // The first two letters become "a" and the search goes on behind it, so the new "a" never
    // pairs with the last one.
    EXPECT_EQ(replace_all("aaa", "aa", "a"), "aa");
    // Searching the inserted text again would never end here.
    EXPECT_EQ(replace_all("{n}{n}", "{n}", "{n}{n}"), "{n}{n}{n}{n}");
    // An empty search text would match everywhere, so the text comes back unchanged.
    EXPECT_EQ(replace_all("abc", "", "x"), "abc");
}

}  // namespace
}  // namespace qv
