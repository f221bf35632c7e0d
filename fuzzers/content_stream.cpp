// The content-stream parser, the operator table and the state tracker. Any bytes parse or fail; what
// parses writes back to content that parses to the same operations, in either damage mode.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>

#include "check.hpp"
#include "pdf/content.hpp"
#include "pdf/graphics_state.hpp"

using namespace qv;

namespace {

void walk(const std::vector<Operation>& operations) {
    GraphicsTracker tracker;
    std::optional<QPDF> doc;
    for (const Operation& operation : operations) {
        tracker.apply(operation);
        (void)tracker.text_rendering_matrix();
        if (operation.op != Operator::InlineImage) continue;
        if (!doc) doc.emplace().emptyPDF();
        QV_FUZZ_CHECK(inline_image_stream(*doc, operation).has_value() == operation.operands_fit());
    }
}

std::vector<std::string_view> operators_of(const std::vector<Operation>& operations) {
    std::vector<std::string_view> texts;
    for (const Operation& operation : operations) texts.push_back(operation.text());
    return texts;
}

// Whether encoding keeps an unknown operator: printable, and not letters mixed with other bytes.
bool could_be_operator(std::string_view word) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '*'; };
    return std::ranges::all_of(word, [](char c) { return c > ' ' && c < 0x7F; }) &&
           (std::ranges::all_of(word, letter) || std::ranges::none_of(word, letter));
}

std::vector<std::string_view> written_operators_of(const std::vector<Operation>& operations) {
    std::vector<std::string_view> texts;
    for (const Operation& operation : operations)
        if (operation.op != Operator::Unknown || could_be_operator(operation.text()))
            texts.push_back(operation.text());
    return texts;
}

}  // namespace

// Skipping damage is only for reading: what it leaves of damaged content is not meant to be written
// back, so the round trip holds for content that parses whole. On such content both modes agree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView content(data, size);
    ContentLimits limits;
    limits.max_operations = 100'000;  // a run stays short; the limit itself is tested elsewhere
    const Result<std::vector<Operation>> skipped = parse_content(content, limits, ContentDamage::Skip);
    if (skipped) walk(*skipped);
    (void)save_balance(content);

    const Result<std::vector<Operation>> operations = parse_content(content, limits);
    if (!operations) return 0;
    QV_FUZZ_CHECK(skipped && operators_of(*skipped) == operators_of(*operations));
    walk(*operations);
    const Result<Bytes> encoded = encode_operations(*operations);
    QV_FUZZ_CHECK(encoded.has_value());
    const Result<std::vector<Operation>> again = parse_content(*encoded, limits);
    QV_FUZZ_CHECK(again && operators_of(*again) == written_operators_of(*operations));
    QV_FUZZ_CHECK(encode_operations(*again) == encoded);
    return 0;
}
