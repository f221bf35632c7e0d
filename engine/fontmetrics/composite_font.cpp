/*
 * Fills the metrics of a composite font in two steps: the encoding settles how codes split and
 * which CID they select, then the first descendant font supplies widths by CID, the default width,
 * ascent and descent. Defaults are set before anything is read, so a missing or malformed
 * descendant leaves them in place.
 */
#include "fontmetrics/font_kinds.hpp"

#include "fontmetrics/cmap_text.hpp"
#include "fontmetrics/font_entries.hpp"
#include "pdf/objects.hpp"

namespace qv {
namespace {

// A W range longer than this is skipped: CIDs stop at 65,535, and a hostile range would fill memory.
constexpr std::uint64_t kMaxWidthRange = 70000;

void read_encoding(QPDF& doc, const QPDFObjectHandle& font, FontMetrics& metrics) {
    QPDFObjectHandle encoding = font_entry(doc, font, "/Encoding");
    if (encoding.isName()) {
        const std::string name = encoding.getName();
        // A CMap given by name is judged by the name alone, which here includes its slash:
        // "/Identity-V" is vertical and supported, "/UniJIS-UTF16-V" vertical and flagged.
        metrics.vertical = name.ends_with("-V");
        metrics.unsupported_cmap = name != "/Identity-H" && name != "/Identity-V";
    } else if (encoding.isStream()) {
        EncodingCmap cmap = read_encoding_cmap(stream_text(encoding));
        metrics.codespace_ranges = std::move(cmap.codespace_ranges);
        // An empty map stays unset; code_width then takes the code itself as the CID, as it does
        // for a code the map lacks.
        if (!cmap.code_to_cid.empty()) metrics.code_to_cid = std::move(cmap.code_to_cid);
        QPDFObjectHandle mode = encoding.getDict().getKey("/WMode");
        metrics.vertical = mode.isInteger() && !mode.isIndirect() && mode.getIntValue() == 1;
    }
}

// /W (ISO 32000-1, 9.7.4.3): "c [w1 w2 ...]" gives consecutive CIDs from c, "first last w" one width
// to a range.
void read_cid_widths(QPDF& doc, QPDFObjectHandle array, std::unordered_map<std::uint32_t, float>& widths) {
    const int count = array.getArrayNItems();
    CodeBudget budget;
    // The element after the first CID tells the two forms apart and sets the step. "[1 [500 600]
    // 10 12 250]" gives CID 1 the width 0.5, CID 2 0.6, and CIDs 10 to 12 0.25.
    for (int i = 0; i + 1 < count;) {
        QPDFObjectHandle start = resolve_object(doc, array.getArrayItem(i));
        if (!start.isNumber()) return;
        // Held in 64 bits so that the sums and the loop counter below can pass UINT32_MAX; in 32
        // bits, a range ending there would never finish.
        const std::uint64_t first = saturated_u32(start);
        QPDFObjectHandle next = resolve_object(doc, array.getArrayItem(i + 1));
        if (next.isArray()) {
            const int n = next.getArrayNItems();
            for (int j = 0; j < n && first + std::uint64_t(j) <= UINT32_MAX; ++j)
                if (const std::optional<float> w = number_value(resolve_object(doc, next.getArrayItem(j))))
                    widths[static_cast<std::uint32_t>(first + std::uint64_t(j))] = *w / 1000;
            i += 2;
            continue;
        }
        const std::uint64_t last = next.isNumber() ? saturated_u32(next) : first;
        const float w =
            (i + 2 < count ? number_value(resolve_object(doc, array.getArrayItem(i + 2))) : std::nullopt)
                .value_or(1000.0F);
        // The order of the tests matters: the subtraction would wrap if first were greater, and a
        // range that is too long must not use up the budget.
        if (first <= last && last - first < kMaxWidthRange && budget.take(last - first + 1))
            for (std::uint64_t cid = first; cid <= last; ++cid)
                widths[static_cast<std::uint32_t>(cid)] = w / 1000;
        i += 3;
    }
}

}  // namespace

void read_composite_font(QPDF& doc, const QPDFObjectHandle& font, FontMetrics& metrics) {
    metrics.composite = true;
    metrics.widths_estimated = false;
    metrics.default_width = 1.0F;
    read_encoding(doc, font, metrics);
    QPDFObjectHandle descendants = font_entry(doc, font, "/DescendantFonts");
    if (!descendants.isArray() || descendants.getArrayNItems() == 0) return;
    QPDFObjectHandle cid_font = resolve_object(doc, descendants.getArrayItem(0));
    if (!cid_font.isDictionary()) return;
    if (const std::optional<float> dw = number_entry(doc, cid_font, "/DW"))
        metrics.default_width = *dw / 1000;
    if (QPDFObjectHandle w = font_entry(doc, cid_font, "/W"); w.isArray())
        read_cid_widths(doc, w, metrics.widths);
    // The descriptor is looked up in the descendant font, not in the Type0 dictionary.
    apply_descriptor_metrics(doc, cid_font, metrics);
}

}  // namespace qv
