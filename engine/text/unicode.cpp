/*
 * Answers the text layout's Unicode questions through ICU: base direction, white space, line
 * breaks and the visual order of mixed runs. Callers speak in UTF-8 byte offsets while ICU counts
 * UTF-16 units, so Utf16Text converts the paragraph once and keeps maps both ways. BidiParagraph
 * resolves the levels of a whole paragraph when built, then orders any line of it on request. When
 * ICU fails to open a break iterator or resolve a paragraph, the text is treated as unbreakable or
 * as running in one direction.
 */
#include "text/unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "base/utf8.hpp"

namespace qv {
namespace {

// UTF-16 text with the byte offset of every code unit (and of the end).
struct Utf16Text {
    std::u16string units;
    std::vector<std::size_t> byte_of_unit;
    // Continuation bytes hold the unit of their character's start, and the last entry maps the end
    // of the text.
    std::vector<std::int32_t> unit_of_byte;  // for character starts

    // For "a" followed by U+1F600, five bytes, units are 0061 D83D DE00, byte_of_unit is 0 1 1 5
    // and unit_of_byte is 0 1 1 1 1 3.
    explicit Utf16Text(std::string_view text) : unit_of_byte(text.size() + 1, 0) {
        for (std::size_t i = 0; i < text.size();) {
            const Utf8Char c = decode_utf8_at(text, i);
            unit_of_byte[i] = static_cast<std::int32_t>(units.size());
            const char32_t value = c.value;
            if (value < 0x10000) {
                units.push_back(static_cast<char16_t>(value));
                byte_of_unit.push_back(i);
            } else {
                // Above the first plane: 1F600 less 10000 is F600, whose upper bits 3D give D83D
                // and whose lower ten bits 200 give DE00. Both halves map to the same byte.
                units.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
                units.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
                byte_of_unit.push_back(i);
                byte_of_unit.push_back(i);
            }
            for (std::size_t k = 1; k < c.length; ++k) unit_of_byte[i + k] = unit_of_byte[i];
            i += c.length;
        }
        unit_of_byte[text.size()] = static_cast<std::int32_t>(units.size());
        byte_of_unit.push_back(text.size());
    }

    std::int32_t length() const { return static_cast<std::int32_t>(units.size()); }
};

struct UBiDiFree {
    void operator()(UBiDi* p) const { ubidi_close(p); }
};
using UBiDiHandle = std::unique_ptr<UBiDi, UBiDiFree>;

struct UBreakFree {
    void operator()(UBreakIterator* p) const { ubrk_close(p); }
};

bool is_isolate_initiator(UCharDirection d) {
    return d == U_LEFT_TO_RIGHT_ISOLATE || d == U_RIGHT_TO_LEFT_ISOLATE || d == U_FIRST_STRONG_ISOLATE;
}

}  // namespace

// Digits, spaces and punctuation decide nothing, so "12 שלום abc" is Rtl. Text inside isolates is
// skipped, to the end if one is left open, and nullopt means that no strong character was found.
std::optional<Direction> first_strong_direction(std::string_view paragraph) {
    int isolates = 0;
    for (std::size_t i = 0; i < paragraph.size();) {
        const Utf8Char c = decode_utf8_at(paragraph, i);
        i += c.length;
        const UCharDirection d = u_charDirection(static_cast<UChar32>(c.value));
        if (d == U_BLOCK_SEPARATOR) break;
        if (is_isolate_initiator(d)) {
            ++isolates;
        } else if (d == U_POP_DIRECTIONAL_ISOLATE) {
            // A closing mark without an opener is ignored; a negative count would hide the strong
            // characters after it.
            if (isolates > 0) --isolates;
        } else if (isolates == 0) {
            if (d == U_LEFT_TO_RIGHT) return Direction::Ltr;
            if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return Direction::Rtl;
        }
    }
    return std::nullopt;
}

// Uses the White_Space property, which includes the no-break space but not the zero-width space.
bool is_white_space(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

// Steps back a whole character at a time, over continuation bytes (10xxxxxx) to the lead byte.
// "a", U+3000 and a space end at 5, then 4, then 1. A blank range gives start.
std::size_t trim_trailing_space(std::string_view text, std::size_t start, std::size_t end) {
    while (end > start) {
        std::size_t lead = end - 1;
        while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
        if (!is_white_space(decode_utf8_at(text, lead).value)) break;
        end = lead;
    }
    return end;
}

// Byte offsets where a line may end, ascending, the last being the paragraph's end: "ab cd" gives
// 3 and 5, and an empty paragraph gives 0.
std::vector<std::size_t> line_break_positions(std::string_view paragraph) {
    const Utf16Text text(paragraph);
    std::vector<std::size_t> positions;
    UErrorCode status = U_ZERO_ERROR;
    // The iterator refers to text's units without copying them, so text is declared first and
    // outlives it.
    std::unique_ptr<UBreakIterator, UBreakFree> breaks(
        ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(text.units.data()), text.length(), &status));
    if (U_SUCCESS(status)) {
        // Starting after 0 leaves out the boundary at the paragraph's start, which would make an
        // empty line.
        for (std::int32_t at = ubrk_following(breaks.get(), 0); at != UBRK_DONE; at = ubrk_next(breaks.get()))
            positions.push_back(text.byte_of_unit[static_cast<std::size_t>(at)]);
    }
    if (positions.empty() || positions.back() != paragraph.size()) positions.push_back(paragraph.size());
    return positions;
}

// ICU's paragraph object points into text.units, so the two live and die together; paragraph,
// declared later, is closed first.
struct BidiParagraph::Impl {
    Utf16Text text;
    UBiDiHandle paragraph;
    std::uint8_t level;
};

// setPara runs only once the text rests in its final place on the heap, since moving a short
// string would change its address. byte_levels_ reads impl_, which must therefore be initialised
// before it.
BidiParagraph::BidiParagraph(std::string_view paragraph, Direction direction)
    : impl_(std::make_unique<Impl>(Impl{Utf16Text(paragraph), UBiDiHandle(ubidi_open()),
                                        static_cast<std::uint8_t>(direction == Direction::Rtl ? 1 : 0)})),
      byte_levels_(paragraph.size(), impl_->level) {
    UErrorCode status = U_ZERO_ERROR;
    ubidi_setPara(impl_->paragraph.get(), reinterpret_cast<const UChar*>(impl_->text.units.data()),
                  impl_->text.length(), impl_->level, nullptr, &status);
    if (U_FAILURE(status)) {
        // A null paragraph tells visual_runs to fall back; byte_levels_ keeps the base level
        // throughout.
        impl_->paragraph.reset();
        return;
    }
    const UBiDiLevel* levels = ubidi_getLevels(impl_->paragraph.get(), &status);
    if (U_FAILURE(status) || !levels) return;
    for (std::size_t b = 0; b < paragraph.size(); ++b)
        byte_levels_[b] = levels[static_cast<std::size_t>(impl_->text.unit_of_byte[b])];
}

BidiParagraph::~BidiParagraph() = default;

// Runs from left to right for the bytes [start, end), which must lie within the paragraph. In a
// left-to-right "ab שלום" they are 0 to 3 at level 0 and 3 to 11 at level 1; odd levels run right
// to left.
std::vector<VisualRun> BidiParagraph::visual_runs(std::size_t start, std::size_t end) const {
    if (start >= end) return {};
    const Utf16Text& text = impl_->text;
    const std::int32_t from = text.unit_of_byte[start], to = text.unit_of_byte[end];
    UErrorCode status = U_ZERO_ERROR;
    UBiDiHandle line(ubidi_openSized(to - from, 0, &status));
    // Ordering is done per line, after wrapping, because trailing spaces of a line return to the
    // base level.
    if (impl_->paragraph) ubidi_setLine(impl_->paragraph.get(), from, to, line.get(), &status);
    if (!impl_->paragraph || U_FAILURE(status)) return {{start, end, impl_->level}};
    const std::int32_t count = ubidi_countRuns(line.get(), &status);
    std::vector<VisualRun> runs;
    for (std::int32_t r = 0; U_SUCCESS(status) && r < count; ++r) {
        std::int32_t logical = 0, length = 0;
        ubidi_getVisualRun(line.get(), r, &logical, &length);
        // ICU counts a run's start from the line's start, so from is added before looking up
        // bytes.
        const auto first = static_cast<std::size_t>(from) + static_cast<std::size_t>(logical);
        runs.push_back({text.byte_of_unit[first], text.byte_of_unit[first + static_cast<std::size_t>(length)],
                        ubidi_getLevelAt(line.get(), logical)});
    }
    return runs;
}

}  // namespace qv
