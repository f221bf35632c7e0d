/*
 * Joins a report and its PDF in one buffer, sized up front.
 */
#include "annex/report.hpp"

#include <cstring>

namespace qv {

Bytes frame_preview(const AnnexReport& report, const Bytes& pdf) {
    const std::string text = json::to_json(report);
    const auto length = static_cast<std::uint32_t>(text.size());
    Bytes framed(4 + text.size() + pdf.size());
    // Lowest byte first: a length of 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) framed[i] = static_cast<std::uint8_t>(length >> (8 * i));
    std::memcpy(framed.data() + 4, text.data(), text.size());
    // An empty vector may give a null pointer, which memcpy must not get.
    if (!pdf.empty()) std::memcpy(framed.data() + 4 + text.size(), pdf.data(), pdf.size());
    return framed;
}

}  // namespace qv
