/*
 * Checks how page range texts are read, as a list of pages and as a set that only answers whether
 * a page is in it. Pages count from 1, and the document's page count bounds what a text can name.
 * PageSetCache keeps the sets that have been read, by text and page count.
 */
#include <gtest/gtest.h>

#include <limits>

#include "export/page_ranges.hpp"

namespace qv {
namespace {

using Pages = std::vector<std::uint64_t>;

// The ends of a range are clamped to the document, so 12-16 of 10 pages gives 10 and 3-0 gives 3,
// 2, 1. A single number is not clamped: 0 and 11 name nothing.
TEST(PageRanges, TextsNameThePagesInTheirOrderWithinTheDocument) {
    struct Case {
        const char* text;
        Pages pages;
    } const cases[] = {
        {"1, 4, 12-16", {1, 4, 10}},
        {"1, 4, 6-8", {1, 4, 6, 7, 8}},
        {"5-3", {5, 4, 3}},
        {"-3", {1, 2, 3}},
        {"8-", {8, 9, 10}},
        {"3-0", {3, 2, 1}},
        {"0", {}},
        {"11", {}},
        {"3,3", {3, 3}},
        {"2\u20134", {2, 3, 4}},
        {"2 \u2014 3", {2, 3}},
        {"1;2\u060C3", {1, 2, 3}},
        {"+4", {4}},
        {"-", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"x-2", {1, 2}},
        {"9-1-3", {9, 10}},
        {"", {}},
        {" , ;", {}},
        {"\u00a07\u2003", {7}},
        {"4 5", {}},
        {"\u0664", {}},  // an Arabic-Indic four is not read as 4
        {"99999999999999999999", {}},
        {"99999999999999999999-", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // an unreadable start is the first page
        {"\xff\xfe,2", {2}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_page_ranges(c.text, 10), c.pages) << c.text;
}

// With no pages there is nothing to clamp to, so even a bare dash stays empty.
TEST(PageRanges, ADocumentWithoutPagesHasNone) {
    for (const char* text : {"1", "-", "1-5", "5-1", "0-0"}) {
        EXPECT_EQ(parse_page_ranges(text, 0), Pages{}) << text;
        EXPECT_FALSE(decoration_on_page(text, 1, 0)) << text;
    }
}

TEST(PageRanges, DecorationsFollowTheirPagesText) {
    // A blank text puts the decoration on every page, although parse_page_ranges reads blank as no
    // pages. A text that cannot be read, such as abc, puts it on none.
    EXPECT_TRUE(decoration_on_page("  ", 7, 10));
    EXPECT_TRUE(decoration_on_page("2-3", 2, 10));
    EXPECT_TRUE(decoration_on_page("2-3", 3, 10));
    EXPECT_FALSE(decoration_on_page("2-3", 4, 10));
    EXPECT_FALSE(decoration_on_page("abc", 1, 10));
    EXPECT_TRUE(decoration_on_page("9-7, 1", 8, 10));
    EXPECT_FALSE(decoration_on_page("9-7, 1", 2, 10));
}

TEST(PageRanges, AHugeDocumentIsAskedWithoutListingItsPages) {
    // Listing these pages would take 2^64 - 1 entries, so the set has to answer from the bounds of
    // its ranges.
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    const PageSet set = PageSet::read("-, 5", huge);
    EXPECT_TRUE(set.contains(huge));
    EXPECT_TRUE(set.contains(1));
    EXPECT_FALSE(set.contains(0));
    EXPECT_TRUE(PageSet::read("3-", huge).contains(huge - 1));
}

TEST(PageRanges, OneExportReadsEachTextOnce) {
    PageSetCache cache;
    const PageSet& first = cache.get("1-3", 10);
    EXPECT_EQ(&cache.get("1-3", 10), &first);
    // The page count belongs to the key: of 2 pages, 1-3 holds only 1 and 2.
    EXPECT_NE(&cache.get("1-3", 2), &first);
    EXPECT_FALSE(cache.get("1-3", 2).contains(3));
}

}  // namespace
}  // namespace qv
