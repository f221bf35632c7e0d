#include "inspect/revisions.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string_view>

namespace qv {
namespace {

constexpr std::size_t kMaxSections = 4096;
// A linearisation dictionary is the first object of the file, within its first kilobyte.
constexpr std::size_t kLinearisationWindow = 1024;

bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The unsigned integer after blanks at `at`, if there is one.
std::optional<std::size_t> number_at(std::string_view text, std::size_t at) {
    while (at < text.size() && is_space(text[at])) ++at;
    if (at >= text.size() || !is_digit(text[at])) return std::nullopt;
    std::size_t value = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
        if (value > (std::size_t{1} << 50)) return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(text[at] - '0');
    }
    return value;
}

// The /Prev of a trailer or cross-reference stream dictionary that lies in text.
std::optional<std::size_t> previous_section(std::string_view text) {
    for (std::size_t at = text.find("/Prev"); at != std::string_view::npos; at = text.find("/Prev", at + 1)) {
        const std::size_t after = at + 5;
        if (after < text.size() && (is_space(text[after]) || is_digit(text[after])))
            return number_at(text, after);
    }
    return std::nullopt;
}

// The text from `from` to the first `end` after it, or to the end of the file.
std::string_view up_to(std::string_view text, std::size_t from, std::string_view end) {
    const std::size_t stop = text.find(end, from);
    return text.substr(from, stop == std::string_view::npos ? std::string_view::npos : stop - from);
}

struct Section {
    std::optional<std::size_t> previous;
};

// The section at offset: a table ("xref" ... "trailer" << ... >>) or a stream ("N G obj" << ... >>).
std::optional<Section> section_at(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return std::nullopt;
    std::size_t at = offset;
    while (at < text.size() && is_space(text[at])) ++at;
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("xref")) {
        const std::size_t trailer = text.find("trailer", at);
        if (trailer == std::string_view::npos) return std::nullopt;
        return Section{previous_section(up_to(text, trailer, "startxref"))};
    }
    // "N G obj": two numbers, then the keyword.
    std::size_t cursor = 0;
    for (int number = 0; number < 2; ++number) {
        while (cursor < rest.size() && is_space(rest[cursor])) ++cursor;
        const std::size_t begin = cursor;
        while (cursor < rest.size() && is_digit(rest[cursor])) ++cursor;
        if (cursor == begin) return std::nullopt;
    }
    while (cursor < rest.size() && is_space(rest[cursor])) ++cursor;
    if (!rest.substr(cursor).starts_with("obj")) return std::nullopt;
    return Section{previous_section(up_to(text, at, "stream"))};
}

std::size_t keyword_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("startxref"); at != std::string_view::npos;
         at = text.find("startxref", at + 1))
        ++count;
    return count;
}

std::optional<std::size_t> chain_length(std::string_view text) {
    const std::size_t last = text.rfind("startxref");
    if (last == std::string_view::npos) return std::nullopt;
    std::optional<std::size_t> offset = number_at(text, last + 9);
    std::set<std::size_t> seen;
    std::size_t sections = 0;
    while (offset && sections < kMaxSections && seen.insert(*offset).second) {
        const std::optional<Section> section = section_at(text, *offset);
        if (!section) break;
        ++sections;
        offset = section->previous;
    }
    if (sections == 0) return std::nullopt;
    return sections;
}

bool is_linearised(std::string_view text) {
    return text.substr(0, kLinearisationWindow).find("/Linearized") != std::string_view::npos;
}

}  // namespace

std::uint64_t count_revisions(ByteView file) {
    const std::string_view text = as_chars(file);
    const std::optional<std::size_t> chain = chain_length(text);
    std::size_t count = chain ? *chain : keyword_count(text);
    if (count >= 2 && is_linearised(text)) --count;
    return std::max<std::size_t>(count, 1);
}

}  // namespace qv
