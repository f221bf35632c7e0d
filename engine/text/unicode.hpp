#pragma once
// The Unicode services the layout needs, over ICU: bidirectional levels and runs, line-break
// opportunities and character classes. Positions are byte offsets of UTF-8 text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

enum class Direction { Ltr, Rtl };

// The direction of the paragraph's first strong character, isolates skipped; none without one.
std::optional<Direction> first_strong_direction(std::string_view paragraph);

bool is_white_space(char32_t c);

// The end of [start, end) after dropping its trailing White_Space characters; never below start.
std::size_t trim_trailing_space(std::string_view text, std::size_t start, std::size_t end);

// Break opportunities, mandatory and allowed alike, as byte positions; the text's end is the last.
std::vector<std::size_t> line_break_positions(std::string_view paragraph);

struct VisualRun {
    std::size_t start = 0;  // bytes, logical range of the paragraph
    std::size_t end = 0;
    std::uint8_t level = 0;  // odd: right to left
};

// One paragraph through the bidirectional algorithm at a given paragraph level.
class BidiParagraph {
  public:
    BidiParagraph(std::string_view paragraph, Direction direction);
    ~BidiParagraph();
    BidiParagraph(const BidiParagraph&) = delete;
    BidiParagraph& operator=(const BidiParagraph&) = delete;

    // The resolved level of every byte.
    const std::vector<std::uint8_t>& byte_levels() const { return byte_levels_; }
    // The runs of the line [start, end) in display order.
    std::vector<VisualRun> visual_runs(std::size_t start, std::size_t end) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::uint8_t> byte_levels_;
};

}  // namespace qv
