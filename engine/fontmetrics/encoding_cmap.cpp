/*
 * Reads an embedded CMap in three passes over the same text: codespace ranges, CID ranges, then
 * single CIDs. The last two fill one map, so a single entry overrides a range that covers its
 * code. A CID line that does not parse is skipped and reading goes on.
 */
#include "fontmetrics/encoding_cmap.hpp"

#include "fontmetrics/cmap_text.hpp"

namespace qv {
namespace {

// A distance from first to last code, not a count.
constexpr std::uint64_t kMaxRangeSpan = 65535;
// Every code of a string is tried against the ranges; a CMap may declare 100 to a block, and a
// hostile one thousands of blocks.
constexpr std::size_t kMaxCodespaceRanges = 1024;

void read_codespace_block(std::string_view block, std::vector<CodespaceRange>& ranges) {
    const std::vector<HexToken> tokens = parse_hex_tokens(block);
    // Tokens pair up across the whole block, so a range may be split over two lines, and an odd
    // token at the end is dropped. The low end alone gives the byte count.
    for (std::size_t i = 0; i + 1 < tokens.size() && ranges.size() < kMaxCodespaceRanges; i += 2)
        ranges.push_back({tokens[i].byte_count, tokens[i].value, tokens[i + 1].value});
}

// The decimal CID that follows a line's last ">".
std::optional<std::uint32_t> line_cid(std::string_view line) {
    const std::size_t close = line.rfind('>');
    return read_decimal_u32(close == std::string_view::npos ? line : line.substr(close + 1));
}

void read_cidrange_line(std::string_view line, EncodingCmap& cmap, CodeBudget& budget) {
    const std::vector<HexToken> tokens = parse_hex_tokens(line);
    const std::optional<std::uint32_t> cid = line_cid(line);
    if (tokens.size() != 2 || !cid || tokens[1].value < tokens[0].value) return;
    const std::uint64_t low = tokens[0].value;
    // A range that is too long is shortened, not skipped. "<20> <7E> 1" maps 0x20 to CID 1 and so
    // on up to 0x7E, which gets 95.
    const std::uint64_t high = std::min<std::uint64_t>(tokens[1].value, low + kMaxRangeSpan);
    if (!budget.take(high - low + 1)) return;
    for (std::uint64_t code = low; code <= high; ++code) {
        const std::uint64_t selected = *cid + (code - low);
        if (selected > UINT32_MAX) break;
        cmap.code_to_cid[static_cast<std::uint32_t>(code)] = static_cast<std::uint32_t>(selected);
    }
}

void read_cidchar_line(std::string_view line, EncodingCmap& cmap) {
    const std::vector<HexToken> tokens = parse_hex_tokens(line);
    // No budget is needed here, since a line enters one code at most.
    if (const std::optional<std::uint32_t> cid = line_cid(line); cid && !tokens.empty())
        cmap.code_to_cid[tokens[0].value] = *cid;
}

}  // namespace

EncodingCmap read_encoding_cmap(std::string_view text) {
    EncodingCmap cmap;
    for (std::string_view block : cmap_blocks(text, "begincodespacerange", "endcodespacerange"))
        read_codespace_block(block, cmap.codespace_ranges);
    // Declared outside the loops so that all cidrange blocks draw on one allowance.
    CodeBudget budget;
    for (std::string_view block : cmap_blocks(text, "begincidrange", "endcidrange"))
        for (std::string_view line : cmap_lines(block)) read_cidrange_line(line, cmap, budget);
    for (std::string_view block : cmap_blocks(text, "begincidchar", "endcidchar"))
        for (std::string_view line : cmap_lines(block)) read_cidchar_line(line, cmap);
    return cmap;
}

}  // namespace qv
