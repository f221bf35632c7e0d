// The page-range reader that decides on which pages a decoration is drawn. The first two bytes are
// the page count, the rest the range text. Every page named lies in the document, and the set read
// once for an export answers for each page what the list says.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "export/page_ranges.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    if (size < 2) return 0;
    // Up to 4,095 pages, so that a range over all of them stays quick to list.
    const std::uint64_t page_count = (std::uint64_t{data[0]} << 8 | data[1]) & 0x0FFF;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::vector<std::uint64_t> pages = parse_page_ranges(text, page_count);
    QV_FUZZ_CHECK(page_count > 0 || pages.empty());
    for (const std::uint64_t page : pages) QV_FUZZ_CHECK(page >= 1 && page <= page_count);

    const PageSet set = PageSet::read(text, page_count);
    // A blank text lists no page and puts a decoration on all of them.
    QV_FUZZ_CHECK(!set.every_page() || pages.empty());
    std::vector<std::uint64_t> sorted = pages;
    std::ranges::sort(sorted);
    for (std::uint64_t page = 1; page <= page_count && !set.every_page(); ++page)
        QV_FUZZ_CHECK(set.contains(page) == std::ranges::binary_search(sorted, page));
    QV_FUZZ_CHECK(set.every_page() || (!set.contains(0) && !set.contains(page_count + 1)));
    return 0;
}
