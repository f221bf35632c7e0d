// An encoding CMap embedded in a Type0 font, as text. Any text reads; a string decoded with its
// ranges splits into codes of one to four bytes that cover it exactly once, and the ranges and the
// CID table stay within their bounds.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "check.hpp"
#include "fontmetrics/cmap_text.hpp"
#include "fontmetrics/decode_codes.hpp"
#include "fontmetrics/encoding_cmap.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    EncodingCmap cmap = read_encoding_cmap(to_valid_utf8(bytes));
    QV_FUZZ_CHECK(cmap.codespace_ranges.size() <= 1024);
    QV_FUZZ_CHECK(cmap.code_to_cid.size() <= size + kMaxCmapCodes);
    FontMetrics metrics = default_font_metrics();
    metrics.composite = true;
    metrics.codespace_ranges = std::move(cmap.codespace_ranges);
    metrics.code_to_cid = std::move(cmap.code_to_cid);
    const std::string_view operand = bytes.substr(0, 256);
    std::size_t at = 0;
    for (const DecodedCode& code : decode_codes(metrics, operand)) {
        QV_FUZZ_CHECK(code.start == at && code.end > code.start && code.end - code.start <= 4);
        QV_FUZZ_CHECK(code.text.empty());  // a composite font without ToUnicode says nothing
        at = code.end;
    }
    QV_FUZZ_CHECK(at == operand.size());
    return 0;
}
