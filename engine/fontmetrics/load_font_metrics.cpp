#include "fontmetrics/load_font_metrics.hpp"

#include <exception>

#include "fontmetrics/font_entries.hpp"
#include "fontmetrics/font_kinds.hpp"

namespace qv {
namespace {

// qpdf throws on damaged objects; a step that meets one keeps what it read before.
template <typename F>
void read_step(F&& step) noexcept {
    try {
        std::forward<F>(step)();
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the defaults stand
    }
}

// The one entry read as stored: a /Subtype behind a reference selects no kind.
std::string direct_subtype(QPDFObjectHandle font) {
    QPDFObjectHandle subtype = font.getKey("/Subtype");
    return subtype.isName() && !subtype.isIndirect() ? subtype.getName() : std::string();
}

}  // namespace

FontMetrics load_font_metrics(QPDF& doc, QPDFObjectHandle font) {
    FontMetrics metrics = default_font_metrics();
    read_step([&] {
        if (!font.isDictionary()) return;
        read_to_unicode_cmap(stream_text(font_entry(doc, font, "/ToUnicode")), metrics.to_unicode);
    });
    read_step([&] {
        if (!font.isDictionary()) return;
        const std::string subtype = direct_subtype(font);
        if (subtype == "/Type3")
            read_type3_font(doc, font, metrics);
        else if (subtype == "/Type0")
            read_composite_font(doc, font, metrics);
        else
            read_simple_font(doc, font, metrics);
    });
    return metrics;
}

}  // namespace qv
