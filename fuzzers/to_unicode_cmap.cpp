// A font's ToUnicode CMap, as text. Any text reads; every code's text is valid UTF-8, a range enters
// no more than its bound, and the codes of a string decoded with the map each come out once.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "check.hpp"
#include "fontmetrics/cmap_text.hpp"
#include "fontmetrics/decode_codes.hpp"
#include "fontmetrics/to_unicode_cmap.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    const std::string text = to_valid_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
    FontMetrics metrics = default_font_metrics();
    read_to_unicode_cmap(text, metrics.to_unicode);
    for (const auto& [code, unicode] : metrics.to_unicode) QV_FUZZ_CHECK(to_valid_utf8(unicode) == unicode);
    QV_FUZZ_CHECK(metrics.to_unicode.size() <= size + kMaxCmapCodes);
    const std::string_view operand = std::string_view(text).substr(0, 64);
    for (const bool composite : {false, true}) {
        metrics.composite = composite;
        std::size_t at = 0;
        for (const DecodedCode& code : decode_codes(metrics, operand)) {
            QV_FUZZ_CHECK(code.start == at && code.end > code.start);
            at = code.end;
        }
        QV_FUZZ_CHECK(at == operand.size());
    }
    return 0;
}
