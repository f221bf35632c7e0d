/*
 * Reads page-range texts into spans and answers either with the listed pages or with a membership
 * test. read_spans is the shared parser: it splits the text, and read_item checks or clamps each
 * piece against the page count. parse_page_ranges expands the spans with their order and direction
 * kept, while PageSet drops both and merges the spans so that a lookup is a binary search.
 * PageSetCache keeps the sets already read.
 */
#include "export/page_ranges.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/utf8.hpp"
#include "text/unicode.hpp"

namespace qv {
namespace {

struct Span {
    std::uint64_t from = 0, to = 0;  // inclusive; from > to runs downward
};

// The text without White_Space at either end.
std::string_view trimmed(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const Utf8Char c = decode_utf8_at(text, start);
        if (!is_white_space(c.value)) break;
        start += c.length;
    }
    return text.substr(start, trim_trailing_space(text, start, text.size()) - start);
}

std::optional<std::uint64_t> read_number(std::string_view text) {
    // std::from_chars accepts no plus sign, so one is removed here. A number too large for 64 bits
    // is treated as unreadable, not cut down.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<Span> read_item(std::string_view item, std::uint64_t page_count) {
    const std::size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
        const auto page = read_number(item);
        if (!page || *page < 1 || *page > page_count) return std::nullopt;
        return Span{*page, *page};
    }
    // With 10 pages, "5-" is 5 to 10, "-3" is 1 to 3, "8-20" is 8 to 10 and "-" alone is the whole
    // document. The clamps need page_count to be at least 1, which read_spans ensures by returning
    // early for 0.
    const std::uint64_t from = read_number(trimmed(item.substr(0, dash))).value_or(1);
    const std::uint64_t to = read_number(trimmed(item.substr(dash + 1))).value_or(page_count);
    return Span{std::clamp<std::uint64_t>(from, 1, page_count), std::clamp<std::uint64_t>(to, 1, page_count)};
}

// The spans in the order the text names them.
std::vector<Span> read_spans(std::string_view spec, std::uint64_t page_count) {
    std::vector<Span> spans;
    if (page_count == 0) return spans;
    const std::string text = replace_with_dash(to_valid_utf8(spec), U'\u2013', U'\u2014');
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size();) {
        // A made-up comma at the end of the text closes the last item. Its length is 0, so the
        // loop must leave by the break below or it would never advance.
        const Utf8Char c = at < text.size() ? decode_utf8_at(text, at) : Utf8Char{U',', 0};
        if (c.value == U',' || c.value == U';' || c.value == U'\u060C') {
            const std::string_view item = trimmed(std::string_view(text).substr(start, at - start));
            if (!item.empty())
                if (const auto span = read_item(item, page_count)) spans.push_back(*span);
            if (at == text.size()) break;
            start = at + c.length;
        }
        at += c.length;
    }
    return spans;
}

}  // namespace

std::vector<std::uint64_t> parse_page_ranges(std::string_view spec, std::uint64_t page_count) {
    std::vector<std::uint64_t> pages;
    for (const Span& span : read_spans(spec, page_count)) {
        if (span.from <= span.to)
            for (std::uint64_t page = span.from;; ++page) {
                pages.push_back(page);
                if (page == span.to) break;
            }
        else
            for (std::uint64_t page = span.from;; --page) {
                pages.push_back(page);
                if (page == span.to) break;
            }
    }
    return pages;
}

PageSet PageSet::read(std::string_view spec, std::uint64_t page_count) {
    PageSet set;
    // Only a blank text means every page. One that has characters but no usable item, such as ","
    // or "abc", gives an empty set that contains no page.
    if (trimmed(to_valid_utf8(spec)).empty()) {
        set.every_page_ = true;
        return set;
    }
    for (const Span& span : read_spans(spec, page_count))
        set.spans_.emplace_back(std::min(span.from, span.to), std::max(span.from, span.to));
    std::ranges::sort(set.spans_);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
    // Sorting by start means only the last merged span can overlap the next one. "8-5, 1-3, 2-6"
    // sorts to 1-3, 2-6, 5-8 and merges into 1-8.
    for (const auto& span : set.spans_)
        if (!merged.empty() && span.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    set.spans_ = std::move(merged);
    return set;
}

bool PageSet::contains(std::uint64_t page_number) const {
    if (every_page_) return true;
    // Finds the first span starting after the page; as the spans are disjoint, only the one before
    // it can hold the page. With 1-3 and 7-9, page 5 is tested against 1-3 and fails.
    const auto after =
        std::ranges::upper_bound(spans_, page_number, {}, [](const auto& span) { return span.first; });
    return after != spans_.begin() && page_number <= std::prev(after)->second;
}

bool decoration_on_page(std::string_view pages, std::uint64_t page_number, std::uint64_t page_count) {
    return PageSet::read(pages, page_count).contains(page_number);
}

const PageSet& PageSetCache::get(std::string_view spec, std::uint64_t page_count) {
    // The page count belongs to the key because clamping and open ends depend on it. Returned
    // references stay valid as sets are added, since std::map does not move its entries.
    const auto key = std::make_pair(std::string(spec), page_count);
    auto found = sets_.find(key);
    if (found == sets_.end()) found = sets_.emplace(key, PageSet::read(spec, page_count)).first;
    return found->second;
}

}  // namespace qv
