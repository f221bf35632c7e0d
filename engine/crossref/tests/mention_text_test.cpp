#include "crossref/mention_text.hpp"

#include <gtest/gtest.h>

#include <unicode/utf8.h>

namespace qv {
namespace {

// One piece per character, as a page's text gives them: 6 points wide, 10 high, touching, on a line
// whose bottom is `y`.
std::vector<PlacedText> line_of(std::string_view text, float x = 0, float y = 700) {
    std::vector<PlacedText> pieces;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 code = 0;
        U8_NEXT(bytes, i, length, code);
        pieces.push_back({std::string(text.substr(start, i - start)), {x, y, x + 6, y + 10}});
        x += 6;
    }
    return pieces;
}

std::size_t mentions(std::string_view page, std::string_view prefix, std::string_view label) {
    return find_mentions(mention_text(line_of(page)).chars, normalize_reference_text(prefix),
                         normalize_reference_text(label))
        .size();
}

TEST(Mentions, AreFoundInEitherOrderAndOnlyAtAWordsEnd) {
    struct Case {
        std::string_view page, prefix, label;
        std::size_t found;
    };
    const Case cases[] = {
        {"ראה נספח 3.", "נספח", "3", 1},
        {"ראה נספח 31", "נספח", "3", 0},  // another exhibit
        {"נספח3", "נספח", "3", 1},
        {"בנספח 3", "נספח", "3", 1},  // a prefix letter before the word
        {"נספח   3 ונספח 3", "נספח", "3", 2},
        {"3 חפסנ", "נספח", "3", 1},    // stored in visual order
        {"x3 חפסנ", "נספח", "3", 0},   // the label is part of a longer word
        {"בי חפסנ", "נספח", "יב", 1},  // a Hebrew label reversed with the word
        {"12 חפסנ", "נספח", "12", 1},  // digits keep their order
        {"21 חפסנ", "נספח", "12", 0},
        {"ראה נספח \"3\"", "נספח", "3", 1},
        {"ראה נספח ג׳ להלן", "נספח", "ג", 1},
        {"ראה נספח ג", "נספח", "ג׳", 1},  // the mark is dropped from the label too
        {"נְסְפָּח 3", "נספח", "3", 1},       // points
        {"Exhibit 3", "", "3", 0},
        {"Exhibit 3", "\"\"", "3", 0},  // a prefix of marks alone is empty
        {"Exhibit 3", " Exhibit ", " 3 ", 1},
        {"exhibit 3", "Exhibit", "3", 0},  // no case folding
        {"א א", "א", "א", 1},              // read both ways, counted once
        // Punctuation around a mention, in either order, and a mention that ends the line.
        {"(ראו נספח 3)", "נספח", "3", 1},
        {"ובנספח 25, וכן", "נספח", "25", 1},
        {"ובנספח 25,", "נספח", "25", 1},
        {"(3 חפסנ ואר)", "נספח", "3", 1},
        {",25 חפסנבו", "נספח", "25", 1},
        {"(נספח 3)", "נספח", "3", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(mentions(c.page, c.prefix, c.label), c.found) << c.page;
}

TEST(Mentions, PiecesApartAreSeparatedAndTheBoxJoinsTheirLines) {
    // The label starts the next line, and the word after it stands a gap away without a space.
    std::vector<PlacedText> pieces = line_of("ראה נספח");
    for (PlacedText& piece : line_of("3", 0, 680)) pieces.push_back(piece);
    for (PlacedText& piece : line_of("והלאה", 9, 680)) pieces.push_back(piece);
    const MentionText text = mention_text(pieces);
    EXPECT_EQ(text.chars, U"ראה נספח 3 והלאה");
    EXPECT_EQ(text.chars.size(), text.source.size());
    EXPECT_EQ(text.source[8], -1);  // the space between the lines belongs to no piece
    const auto found = find_mentions(text.chars, U"נספח", U"3");
    ASSERT_EQ(found.size(), 1U);
    const auto box = mention_box(text, pieces, found[0]);
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->x0, 0);
    EXPECT_FLOAT_EQ(box->y0, 680);
    EXPECT_FLOAT_EQ(box->x1, 48);
    EXPECT_FLOAT_EQ(box->y1, 710);
}

TEST(Mentions, BlanksCollapseAndAMatchWithoutAreaIsDropped) {
    std::vector<PlacedText> pieces = line_of("נספח \t\n3");
    EXPECT_EQ(mention_text(pieces).chars, U"נספח 3");
    for (PlacedText& piece : pieces) piece.box.y1 = piece.box.y0;  // glyphs without height
    const MentionText text = mention_text(pieces);
    const auto found = find_mentions(text.chars, U"נספח", U"3");
    ASSERT_EQ(found.size(), 1U);
    EXPECT_FALSE(mention_box(text, pieces, found[0]));
}

}  // namespace
}  // namespace qv
