#include "fontmetrics/to_unicode_cmap.hpp"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "fontmetrics/cmap_text.hpp"

namespace qv {
namespace {

constexpr std::uint32_t kMaxRangeSpan = 65535;

// One token of a bfchar or bfrange block. Entries are read token by token, so that a CMap written on
// one line, or with an entry broken over two, reads whole; after a malformed entry reading starts
// again at the next line, where a writer that puts one entry on each line began the next one.
struct Token {
    enum class Kind { Hex, Open, Close, Other } kind = Kind::Other;
    std::string_view text;  // between the angle brackets for Hex
    bool starts_line = false;
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

bool is_delimiter(char c) {
    return is_space(c) || c == '<' || c == '>' || c == '[' || c == ']' || c == '/' || c == '%';
}

std::vector<Token> tokens(std::string_view block) {
    std::vector<Token> out;
    bool line_start = true;
    std::size_t at = 0;
    while (at < block.size()) {
        const char c = block[at];
        if (is_space(c)) {
            if (c == '\n' || c == '\r') line_start = true;
            ++at;
            continue;
        }
        if (c == '%') {
            while (at < block.size() && block[at] != '\n' && block[at] != '\r') ++at;
            continue;
        }
        Token token;
        token.starts_line = line_start;
        line_start = false;
        if (c == '<') {
            const std::size_t close = block.find('>', at + 1);
            const std::size_t end = close == std::string_view::npos ? block.size() : close;
            token.kind = Token::Kind::Hex;
            token.text = block.substr(at + 1, end - at - 1);
            // A line break inside the brackets belongs to the entry; the next token does not start
            // a line because of it.
            at = end + 1;
        } else if (c == '[' || c == ']') {
            token.kind = c == '[' ? Token::Kind::Open : Token::Kind::Close;
            token.text = block.substr(at, 1);
            ++at;
        } else {
            const std::size_t begin = at++;
            while (at < block.size() && !is_delimiter(block[at])) ++at;
            token.text = block.substr(begin, at - begin);
        }
        out.push_back(token);
    }
    return out;
}

// Digits of a hexadecimal string with its blanks taken out; none when anything else is in it.
std::optional<std::string> clean_hex(const Token& token) {
    if (token.kind != Token::Kind::Hex) return std::nullopt;
    std::string digits;
    for (char c : token.text) {
        if (is_space(c)) continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        digits.push_back(c);
    }
    return digits;
}

// A source code: as a hexadecimal string, a leading "+" tolerated as older files write it.
std::optional<std::uint32_t> code_of(const Token& token) {
    if (token.kind != Token::Kind::Hex) return std::nullopt;
    std::string digits;
    for (char c : token.text)
        if (!is_space(c)) digits.push_back(c);
    return read_hex_u32(digits);
}

// Where reading starts again after a malformed entry that began at `at`.
std::size_t next_line(const std::vector<Token>& list, std::size_t at) {
    std::size_t next = at + 1;
    while (next < list.size() && !list[next].starts_line) ++next;
    return next;
}

void read_bfchar_block(std::string_view block, ToUnicodeMap& map) {
    const std::vector<Token> list = tokens(block);
    std::size_t at = 0;
    while (at + 1 < list.size()) {
        const std::optional<std::uint32_t> code = code_of(list[at]);
        const std::optional<std::string> text = clean_hex(list[at + 1]);
        if (!code || !text) {
            at = next_line(list, at);
            continue;
        }
        map[*code] = hex_to_text(*text);
        at += 2;
    }
}

// `<low> <high> [<dst> <dst> ...]`: the array's length, not high, says how many codes follow low.
// Answers the index after the closing bracket, or none when an element is not a hexadecimal string.
std::optional<std::size_t> read_array_range(std::uint32_t low, const std::vector<Token>& list,
                                            std::size_t open, ToUnicodeMap& map, CodeBudget& budget) {
    std::vector<std::string> texts;
    std::size_t at = open + 1;
    for (; at < list.size() && list[at].kind != Token::Kind::Close; ++at) {
        std::optional<std::string> digits = clean_hex(list[at]);
        if (!digits) return std::nullopt;
        texts.push_back(std::move(*digits));
    }
    if (budget.take(texts.size()))
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::uint64_t code = std::uint64_t{low} + i;
            if (code > UINT32_MAX) break;
            map[static_cast<std::uint32_t>(code)] = hex_to_text(texts[i]);
        }
    return at + 1;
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

void read_bfrange_block(std::string_view block, ToUnicodeMap& map, CodeBudget& budget) {
    const std::vector<Token> list = tokens(block);
    std::size_t at = 0;
    while (at + 2 < list.size()) {
        const std::optional<std::uint32_t> low = code_of(list[at]);
        const std::optional<std::uint32_t> high = code_of(list[at + 1]);
        if (!low || !high || *high < *low || *high - *low > kMaxRangeSpan) {
            at = next_line(list, at);
            continue;
        }
        if (list[at + 2].kind == Token::Kind::Open) {
            const std::optional<std::size_t> after = read_array_range(*low, list, at + 2, map, budget);
            at = after ? *after : next_line(list, at);
        } else if (const std::optional<std::string> first = clean_hex(list[at + 2])) {
            read_incrementing_range(*low, *high, *first, map, budget);
            at += 3;
        } else {
            at = next_line(list, at);
        }
    }
}

}  // namespace

void read_to_unicode_cmap(std::string_view cmap, ToUnicodeMap& map) {
    for (std::string_view block : cmap_blocks(cmap, "beginbfchar", "endbfchar"))
        read_bfchar_block(block, map);
    CodeBudget budget;
    for (std::string_view block : cmap_blocks(cmap, "beginbfrange", "endbfrange"))
        read_bfrange_block(block, map, budget);
}

}  // namespace qv
