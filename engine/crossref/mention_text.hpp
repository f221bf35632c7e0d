#pragma once
// The text in which mentions of exhibits are looked for: a page's glyphs joined into one line of
// characters, each remembering the glyph it came from, with quotation marks, Hebrew points and
// geresh marks dropped, so that "נספח ג׳" and נספח "3" read as the label they name. Text that a
// file stores in visual (reversed) order is found too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/geometry.hpp"
#include "redact/plan.hpp"

namespace qv {

struct MentionText {
    std::u32string chars;
    // For each character the index of the piece of page text it came from; -1 for a space put
    // between pieces that stand apart.
    std::vector<std::int64_t> source;
};

// The pieces in their order, a space between two that are on different lines or far apart.
MentionText mention_text(const std::vector<PlacedText>& pieces);

// The pieces in the order they stand on the page: lines from the top, each from left to right, so
// that right-to-left words read reversed and numbers in order, whatever order the file draws them
// in (cairo draws a line's runs from left to right, each Hebrew run's letters in reading order).
MentionText visual_mention_text(const std::vector<PlacedText>& pieces);

// A prefix or label read by the same rules, its surrounding blanks removed first.
std::u32string normalize_reference_text(std::string_view text);

struct MentionMatch {
    std::size_t start = 0, end = 0;  // [start, end) in the text
};

// Every mention of prefix and label in the text, in logical order and then in visual order; a
// visual one that overlaps a mention already found is left out. Nothing is found when either is
// empty.
std::vector<MentionMatch> find_mentions(const std::u32string& text, const std::u32string& prefix,
                                        const std::u32string& label);

// Whether the pieces a match covers stand together on one line, each within a blank's width of the
// next: a prefix and a label that only meet in the file's drawing order are no mention.
bool mention_stands_together(const MentionText& text, const std::vector<PlacedText>& pieces,
                             const MentionMatch& match);

// The union of the boxes of the pieces a match covers; none when it covers no piece or the union
// has no area.
std::optional<RectCorners> mention_box(const MentionText& text, const std::vector<PlacedText>& pieces,
                                       const MentionMatch& match);

}  // namespace qv
