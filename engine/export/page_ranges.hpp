#pragma once
// Page-range texts such as "1, 4, 12-16", which say on which pages a decoration is drawn. Items are
// separated by ",", ";" or the Arabic comma; each is a page number or two joined by "-" (en and em
// dashes count as "-"). A single number outside the document is ignored; the ends of a range are
// clamped into it, a missing or unreadable start is the first page and end the last, and a
// descending range runs downward. Numbers are ASCII digits with an optional "+".

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The page numbers (from 1) in the order the text names them, duplicates kept; empty for a
// document without pages. The list is as long as the ranges are wide: a caller that only asks
// whether a page is named uses PageSet.
std::vector<std::uint64_t> parse_page_ranges(std::string_view spec, std::uint64_t page_count);

// The pages a range text names, read once and asked for page after page.
class PageSet {
  public:
    // A blank text names every page.
    static PageSet read(std::string_view spec, std::uint64_t page_count);
    bool contains(std::uint64_t page_number) const;
    bool every_page() const { return every_page_; }

  private:
    bool every_page_ = false;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans_;  // inclusive, ascending, disjoint
};

// Whether a decoration with that pages text is drawn on the page (its number from 1).
bool decoration_on_page(std::string_view pages, std::uint64_t page_number, std::uint64_t page_count);

// The range texts of one export, each read the first time a page asks.
class PageSetCache {
  public:
    const PageSet& get(std::string_view spec, std::uint64_t page_count);

  private:
    std::map<std::pair<std::string, std::uint64_t>, PageSet, std::less<>> sets_;
};

}  // namespace qv
