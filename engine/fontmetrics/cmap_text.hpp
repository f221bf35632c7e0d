#pragma once
// The text-level pieces that the CMap readers share: blocks between keywords, lines, hexadecimal
// strings. A CMap here is text (invalid UTF-8 already replaced); nothing of PostScript is run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A hostile CMap may list range after range; past this many codes entered into one table, further
// lines are skipped. A real font's ranges enter at most a few times 65,536.
inline constexpr std::size_t kMaxCmapCodes = std::size_t{1} << 20;

// What one table may still take; a line is entered whole or not at all.
class CodeBudget {
  public:
    bool take(std::size_t codes) {
        if (codes > left_) return false;
        left_ -= codes;
        return true;
    }

  private:
    std::size_t left_ = kMaxCmapCodes;
};

// The text of each "begin…" block up to its "end…" keyword. A block whose end is missing, or comes
// only after another begin, stops at that next begin or at the end of the text.
std::vector<std::string_view> cmap_blocks(std::string_view text, std::string_view begin,
                                          std::string_view end);

// The lines of a block, trimmed, empty ones left out. "\n", "\r\n" and a lone "\r" all end a line.
std::vector<std::string_view> cmap_lines(std::string_view block);

// The pieces of a text between "<" and ">": the text is split at every "<", what comes before the
// first is dropped, and each piece is cut at its first ">" (a piece without one runs to the next "<").
std::vector<std::string_view> angle_pieces(std::string_view text);

// The text without Unicode White_Space at either end.
std::string_view trim_white_space(std::string_view text);

// A number after trimming: one optional "+", then at least one digit and nothing else; none when it
// does not fit 32 bits.
std::optional<std::uint32_t> read_hex_u32(std::string_view text);
std::optional<std::uint32_t> read_decimal_u32(std::string_view text);

// A destination string as text: its hexadecimal digits, two of them one byte (U+0000 to U+00FF),
// otherwise groups of four as UTF-16 code units, a trailing shorter group dropped and an unpaired
// surrogate read as U+FFFD.
std::string hex_to_text(std::string_view text);

// UTF-16 code units as UTF-8, an unpaired surrogate as U+FFFD.
std::string utf16_to_utf8(const std::u16string& units);

// One "<…>" of an encoding CMap: the value of its first eight digits and its length in bytes (half
// its digits, rounded up). "<>" is (0, 0).
struct HexToken {
    std::uint32_t value = 0;
    std::size_t byte_count = 0;

    bool operator==(const HexToken&) const = default;
};
std::vector<HexToken> parse_hex_tokens(std::string_view text);

}  // namespace qv
