// The page labels an export writes for its page numbers, from the numbering as the interface sends
// it. The first two bytes are the page count, the rest the numbering's JSON. The ranges start on
// pages that exist, in order, and a Hebrew numeral is never empty.
#include <cstdint>
#include <string_view>

#include "base/json_record.hpp"
#include "check.hpp"
#include "export/number_styles.hpp"
#include "export/page_labels.hpp"
#include "model/model_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    if (size < 2) return 0;
    const std::size_t page_count = std::size_t{data[0]} << 8 | data[1];
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const json::Read<PageNumbering> numbering = json::parse_json_as<PageNumbering>(text);
    if (!numbering) return 0;
    const std::vector<PageLabelRange> ranges = page_label_ranges(*numbering, page_count);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        QV_FUZZ_CHECK(ranges[i].start_page < page_count);
        QV_FUZZ_CHECK(i == 0 || ranges[i - 1].start_page < ranges[i].start_page);
        if (numbering->style == NumberStyle::Hebrew && ranges[i].start_page + 1 >= numbering->start_page)
            QV_FUZZ_CHECK(!ranges[i].prefix.empty());
    }
    const std::uint64_t n = numbering->start_number * std::uint64_t{0x9E3779B97F4A7C15} + page_count;
    QV_FUZZ_CHECK(n == 0 || !hebrew_numeral(static_cast<std::int64_t>(n), false).empty());
    return 0;
}
