#include "fontmetrics/to_unicode_cmap.hpp"

#include "base/utf8.hpp"
#include "fontmetrics/cmap_text.hpp"

namespace qv {
namespace {

constexpr std::uint32_t kMaxRangeSpan = 65535;

void read_bfchar_block(std::string_view block, ToUnicodeMap& map) {
    const std::vector<std::string_view> pieces = angle_pieces(block);
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2)
        if (const std::optional<std::uint32_t> code = read_hex_u32(pieces[i]))
            map[*code] = hex_to_text(pieces[i + 1]);
}

// `<low> <high> [<dst> <dst> ...]`: the array's length, not high, says how many codes follow low.
void read_array_range(std::uint32_t low, const std::vector<std::string_view>& pieces, ToUnicodeMap& map,
                      CodeBudget& budget) {
    if (!budget.take(pieces.size() - 2)) return;
    for (std::size_t i = 2; i < pieces.size(); ++i) {
        const std::uint64_t code = std::uint64_t{low} + (i - 2);
        if (code > UINT32_MAX) break;
        map[static_cast<std::uint32_t>(code)] = hex_to_text(pieces[i]);
    }
}

// `<low> <high> <dst>`: each later code's text is the previous one's with its last UTF-16 unit
// increased by one.
void read_incrementing_range(std::uint32_t low, std::uint32_t high, std::string_view first, ToUnicodeMap& map,
                             CodeBudget& budget) {
    if (!budget.take(std::size_t{high - low} + 1)) return;
    std::u16string units = to_utf16(hex_to_text(first));
    for (std::uint64_t code = low; code <= high; ++code) {
        map[static_cast<std::uint32_t>(code)] = utf16_to_utf8(units);
        if (!units.empty()) ++units.back();
    }
}

void read_bfrange_line(std::string_view line, ToUnicodeMap& map, CodeBudget& budget) {
    const std::vector<std::string_view> pieces = angle_pieces(line);
    if (pieces.size() < 3) return;
    const std::optional<std::uint32_t> low = read_hex_u32(pieces[0]);
    const std::optional<std::uint32_t> high = read_hex_u32(pieces[1]);
    if (!low || !high || *high < *low || *high - *low > kMaxRangeSpan) return;
    if (line.contains('['))
        read_array_range(*low, pieces, map, budget);
    else
        read_incrementing_range(*low, *high, pieces[2], map, budget);
}

}  // namespace

void read_to_unicode_cmap(std::string_view cmap, ToUnicodeMap& map) {
    for (std::string_view block : cmap_blocks(cmap, "beginbfchar", "endbfchar"))
        read_bfchar_block(block, map);
    CodeBudget budget;
    for (std::string_view block : cmap_blocks(cmap, "beginbfrange", "endbfrange"))
        for (std::string_view line : cmap_lines(block)) read_bfrange_line(line, map, budget);
}

}  // namespace qv
