// The hidden-information report, the revision count and page text over any file that opens as a
// source: none of them fails or throws, the report says what the source holds (its page count, pages
// with hidden text among them, in order, at least one revision), stays within a bound of the file's
// size and reads back as the JSON it wrote.
#include <cmath>
#include <cstdint>
#include <tuple>

#include "base/json.hpp"
#include "check.hpp"
#include "inspect/page_text.hpp"
#include "inspect/report.hpp"
#include "inspect/revisions.hpp"
#include "source/source.hpp"

// Every key of the report is written, whatever the file holds.
constexpr std::size_t kReportKeys = std::tuple_size_v<decltype(qv::json::Record<qv::InspectionReport>::fields)>;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    if (size > 1 << 16) return 0;
    const Bytes bytes(data, data + size);
    QV_FUZZ_CHECK(count_revisions(bytes) >= 1);
    Result<Source> source = load_source({"fuzz", "fuzz.pdf", std::nullopt, bytes, std::nullopt});
    if (!source) return 0;

    const InspectionReport report = build_inspection_report(*source, bytes);
    QV_FUZZ_CHECK(report.page_count == source->page_count());
    QV_FUZZ_CHECK(report.revisions >= 1);
    std::uint64_t last = 0;
    for (const std::uint64_t page : report.hidden_text_pages) {
        QV_FUZZ_CHECK(page > last && page <= report.page_count);
        last = page;
    }
    std::string text;
    json::append_json(text, report);
    const auto parsed = json::parse_json_value(text);
    QV_FUZZ_CHECK(parsed.has_value() && parsed->is_object() && parsed->size() == kReportKeys);
    // Each item of the report stands for some bytes of the file; a shared annotation drawn on many
    // pages is the largest gain, a comment of 300 characters for a reference of a few bytes.
    QV_FUZZ_CHECK(text.size() <= 128 * size + 65536);

    Result<std::unique_ptr<QPDF>> doc = source->open_document();
    QV_FUZZ_CHECK(doc.has_value());
    for (std::size_t i = 0; i < source->page_count() && i < 8; ++i)
        for (const PlacedText& piece : extract_page_text(**doc, source->pages[i].object))
            QV_FUZZ_CHECK(!(piece.box.x0 > piece.box.x1) && !(piece.box.y0 > piece.box.y1));
    return 0;
}
