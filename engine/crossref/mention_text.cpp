/*
 * Turns placed page text into a string that can be searched for a prefix and label, and leads each
 * match back to its place on the page. mention_text and visual_mention_text build the characters
 * together with a list of the piece each came from; find_mentions looks at the characters alone,
 * and mention_stands_together and mention_box follow the list back to the pieces. Those two need
 * the same pieces, in the same order, that the text was built from. Page text, prefixes and labels
 * all go through decoded and append_char, so marks and blanks are treated alike on both sides.
 */
#include "crossref/mention_text.hpp"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "base/utf8.hpp"

namespace qv {
namespace {

// Marks that one writer puts around or after a label and another leaves out: quotation marks,
// apostrophes, geresh and gershayim, and the Hebrew accents and points (the maqaf stays, it joins
// words).
bool dropped(char32_t c) {
    switch (c) {
    case U'"':
    case U'\'':
    case U'`':
    case U'\u2018':
    case U'\u2019':
    case U'\u201C':
    case U'\u201D':
    case U'\u05F3':
    case U'\u05F4': return true;
    // The range also takes in punctuation that stands among the points, such as the sof pasuq
    // U+05C3.
    default: return c >= U'\u0591' && c <= U'\u05C7' && c != U'\u05BE';
    }
}

// Unicode's White_Space property, so a no-break space counts as a blank and a zero-width space
// does not.
bool white(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

// Decides whether a label goes on past its match, so letter-like and other numbers count too: the
// ½ in "3½" keeps it from reading as 3.
bool alphanumeric(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(code);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool hebrew_letter(char32_t c) {
    return c >= U'\u05D0' && c <= U'\u05EA';
}

// Characters and sources grow together and must stay equally long. A run of blanks becomes one
// space with the source of the first. Marks are dropped before blanks are looked at, so a
// quotation mark between two blanks does not leave two spaces.
void append_char(MentionText& out, char32_t c, std::int64_t source) {
    if (dropped(c)) return;
    if (white(c)) {
        if (!out.chars.empty() && out.chars.back() == U' ') return;
        c = U' ';
    }
    out.chars.push_back(c);
    out.source.push_back(source);
}

// Invalid UTF-8 reads as U+FFFD.
std::u32string decoded(std::string_view utf8) {
    const std::string valid = to_valid_utf8(utf8);
    std::u32string chars;
    for (std::size_t at = 0; at < valid.size();) {
        const Utf8Char c = decode_utf8_at(valid, at);
        chars.push_back(c.value);
        at += c.length;
    }
    return chars;
}

float height(const PlacedText& piece) {
    return std::abs(piece.box.y1 - piece.box.y0);
}

// Two pieces are apart when their middles are on different lines or a gap lies between their
// boxes, in either writing direction.
bool apart(const PlacedText& prev, const PlacedText& cur) {
    // The height is at least 1, and a NaN height is ignored. For pieces 12 high the limits below
    // are 7.2 between middles and 2.4 for the gap.
    float h = 1;
    for (const float side : {height(prev), height(cur)})
        if (!std::isnan(side)) h = std::max(h, side);
    const float dy = std::abs((cur.box.y0 + cur.box.y1) - (prev.box.y0 + prev.box.y1)) * 0.5F;
    // The larger difference is the real gap whichever piece is on the left: boxes at x 40 to 50
    // and 53 to 60 give max(3, -20) = 3. It is negative when they overlap.
    const float gap = std::max(cur.box.x0 - prev.box.x1, prev.box.x0 - cur.box.x1);
    return dy > 0.6F * h || gap > 0.2F * h;
}

// The length check comes first because compare throws when at lies past the end. An empty pattern
// would match, which find_mentions rules out beforehand.
bool stands_at(const std::u32string& text, std::size_t at, const std::u32string& pattern) {
    return at + pattern.size() <= text.size() && text.compare(at, pattern.size(), pattern) == 0;
}

// Spaces are optional: without any the position comes back unchanged, so "Exhibit3" matches like
// "Exhibit 3". The result may be the end of the text.
std::size_t after_spaces(const std::u32string& text, std::size_t at) {
    while (at < text.size() && text[at] == U' ') ++at;
    return at;
}

}  // namespace

MentionText mention_text(const std::vector<PlacedText>& pieces) {
    MentionText out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && apart(pieces[i - 1], pieces[i]) && (out.chars.empty() || out.chars.back() != U' ')) {
            out.chars.push_back(U' ');
            out.source.push_back(-1);
        }
        for (const char32_t c : decoded(pieces[i].text)) append_char(out, c, static_cast<std::int64_t>(i));
    }
    return out;
}

MentionText visual_mention_text(const std::vector<PlacedText>& pieces) {
    std::vector<std::size_t> order;
    // A NaN compares false with everything and would give the sorts no consistent order, so pieces
    // with one in x0 or y0 are left out.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (!std::isnan(pieces[i].box.y0) && !std::isnan(pieces[i].box.x0)) order.push_back(i);
    const auto middle = [&](std::size_t i) { return (pieces[i].box.y0 + pieces[i].box.y1) / 2; };
    // PDF's y axis points up, so the greatest middle is the top of the page.
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return middle(a) > middle(b); });
    // Lines: runs of pieces, from the top, whose middles lie within 0.6 of a height of the line's first.
    std::vector<std::vector<std::size_t>> lines;
    float line_middle = 0, line_height = 1;
    for (const std::size_t i : order) {
        // Measured from the line's first piece, not the previous one, so small steps do not add
        // up: with height 10 and middles 700, 696 and 692, the third is 8 away, over the limit of
        // 6, and starts a new line.
        if (lines.empty() || std::abs(middle(i) - line_middle) > 0.6F * line_height) {
            lines.emplace_back();
            line_middle = middle(i);
            line_height = std::max(1.0F, height(pieces[i]));
        }
        lines.back().push_back(i);
    }
    std::vector<PlacedText> placed;
    for (std::vector<std::size_t>& line : lines) {
        std::ranges::stable_sort(
            line, [&](std::size_t a, std::size_t b) { return pieces[a].box.x0 < pieces[b].box.x0; });
        for (const std::size_t i : line) placed.push_back(pieces[i]);
    }
    MentionText out = mention_text(placed);
    // Point back at the pieces as given.
    std::vector<std::size_t> given;
    for (const std::vector<std::size_t>& line : lines) given.insert(given.end(), line.begin(), line.end());
    // given lists the original indices in the order of placed. If piece 1 stands left of piece 0,
    // given is {1, 0} and source 0 becomes 1; the -1 of an inserted space stays.
    for (std::int64_t& source : out.source)
        if (source >= 0) source = static_cast<std::int64_t>(given[static_cast<std::size_t>(source)]);
    return out;
}

bool mention_stands_together(const MentionText& text, const std::vector<PlacedText>& pieces,
                             const MentionMatch& match) {
    const PlacedText* previous = nullptr;
    for (std::size_t i = match.start; i < match.end && i < text.source.size(); ++i) {
        const std::int64_t source = text.source[i];
        if (source < 0 || static_cast<std::size_t>(source) >= pieces.size()) continue;
        const PlacedText& piece = pieces[static_cast<std::size_t>(source)];
        if (previous) {
            const float h = std::max({1.0F, height(*previous), height(piece)});
            const float dy =
                std::abs((piece.box.y0 + piece.box.y1) - (previous->box.y0 + previous->box.y1)) * 0.5F;
            const float gap = std::max(piece.box.x0 - previous->box.x1, previous->box.x0 - piece.box.x1);
            // The gap limit is wider than in apart, so that a normal blank passes: at height 12 a
            // gap of 4 puts a space into the text, yet is well under the 9.6 allowed here.
            // Characters of the same piece always pass, their gap being minus its width.
            if (dy > 0.6F * h || gap > 0.8F * h) return false;
        }
        previous = &piece;
    }
    return true;
}

std::u32string normalize_reference_text(std::string_view text) {
    const std::u32string chars = decoded(text);
    std::size_t first = 0, last = chars.size();
    while (first < last && white(chars[first])) ++first;
    while (last > first && white(chars[last - 1])) --last;
    // The source is a filler here, since only the characters are returned.
    MentionText read;
    for (std::size_t i = first; i < last; ++i) append_char(read, chars[i], 0);
    return std::move(read.chars);
}

std::vector<MentionMatch> find_mentions(const std::u32string& text, const std::u32string& prefix,
                                        const std::u32string& label) {
    std::vector<MentionMatch> found;
    if (prefix.empty() || label.empty()) return found;
    // In logical order: the prefix, maybe spaces, the label, and no letter or digit right after it.
    // A letter before the prefix is allowed, as in בנספח 3.
    for (std::size_t s = 0; s < text.size(); ++s) {
        if (!stands_at(text, s, prefix)) continue;
        const std::size_t at = after_spaces(text, s + prefix.size());
        if (!stands_at(text, at, label)) continue;
        const std::size_t e = at + label.size();
        // In "See Exhibit 3." the prefix starts at 4 and the label at 12, giving [4, 13), and the
        // full stop is allowed. In "Exhibit 31" the 1 after the label rules the match out.
        if (e < text.size() && alphanumeric(text[e])) continue;
        found.push_back({s, e});
    }
    // In visual order the words come reversed, and so does a Hebrew label; digits and Latin letters
    // keep their own order.
    const std::u32string reversed_prefix(prefix.rbegin(), prefix.rend());
    // So נספח 3 is looked for as "3 חפסנ", and the label 12 stays 12.
    const std::u32string reversed_label =
        std::ranges::any_of(label, hebrew_letter) ? std::u32string(label.rbegin(), label.rend()) : label;
    for (std::size_t s = 0; s < text.size(); ++s) {
        // The label now comes first, so the character to check is the one before it: the 3 of "13
        // חפסנ" is not taken for label 3.
        if (!stands_at(text, s, reversed_label) || (s > 0 && alphanumeric(text[s - 1]))) continue;
        const std::size_t at = after_spaces(text, s + reversed_label.size());
        if (!stands_at(text, at, reversed_prefix)) continue;
        const std::size_t e = at + reversed_prefix.size();
        // A prefix that reads the same backwards can match both ways around one label: in "aa 1
        // aa" the logical match is [0, 4), and the visual one at [3, 7) is dropped.
        const bool overlaps = std::any_of(found.begin(), found.end(),
                                          [&](const MentionMatch& m) { return m.start < e && s < m.end; });
        if (!overlaps) found.push_back({s, e});
    }
    return found;
}

std::optional<RectCorners> mention_box(const MentionText& text, const std::vector<PlacedText>& pieces,
                                       const MentionMatch& match) {
    std::optional<RectCorners> box;
    for (std::size_t i = match.start; i < match.end && i < text.source.size(); ++i) {
        const std::int64_t source = text.source[i];
        if (source < 0 || static_cast<std::size_t>(source) >= pieces.size()) continue;
        const RectCorners& piece = pieces[static_cast<std::size_t>(source)].box;
        if (!box) {
            box = piece;
            continue;
        }
        // The box covers whole pieces, even when the match takes just some of a piece's
        // characters.
        box->x0 = std::min(box->x0, piece.x0);
        box->y0 = std::min(box->y0, piece.y0);
        box->x1 = std::max(box->x1, piece.x1);
        box->y1 = std::max(box->y1, piece.y1);
    }
    // Written as a negation so that a NaN corner, which std::min and std::max carry along from the
    // first piece, also gives no box.
    if (!box || !(box->x0 < box->x1 && box->y0 < box->y1)) return std::nullopt;
    return box;
}

}  // namespace qv
