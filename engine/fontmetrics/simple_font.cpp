#include "fontmetrics/font_kinds.hpp"

#include "base/utf8.hpp"
#include "fontmetrics/font_entries.hpp"
#include "fontmetrics/glyph_names.hpp"
#include "pdf/objects.hpp"
#include "std14/standard_fonts.hpp"

namespace qv {
namespace {

// Which encoding a font without widths of its own is drawn in, so which standard widths fit it.
enum class EncodingClass { Standard, WinAnsi, Other };

bool is_name(QPDFObjectHandle value, std::string_view name) {
    return value.isName() && value.getName() == name;
}

EncodingClass encoding_class(QPDF& doc, QPDFObjectHandle encoding) {
    // An entry that is neither a name nor a dictionary (a stream, say) names no encoding: viewers
    // draw the font's own, StandardEncoding for these faces.
    if (!encoding.isName() && !encoding.isDictionary()) return EncodingClass::Standard;
    if (encoding.isName()) {
        if (is_name(encoding, "/WinAnsiEncoding")) return EncodingClass::WinAnsi;
        return is_name(encoding, "/StandardEncoding") ? EncodingClass::Standard : EncodingClass::Other;
    }
    if (!encoding.isDictionary() || encoding.hasKey("/Differences")) return EncodingClass::Other;
    QPDFObjectHandle base = font_entry(doc, encoding, "/BaseEncoding");
    if (base.isNull()) return EncodingClass::Standard;
    return is_name(base, "/WinAnsiEncoding") ? EncodingClass::WinAnsi : EncodingClass::Other;
}

// The WinAnsiEncoding name, directly or as the base of an encoding dictionary.
bool draws_winansi(QPDF& doc, QPDFObjectHandle encoding) {
    return is_name(encoding, "/WinAnsiEncoding") ||
           (encoding.isDictionary() &&
            is_name(font_entry(doc, encoding, "/BaseEncoding"), "/WinAnsiEncoding"));
}

std::optional<float> missing_width(QPDF& doc, const QPDFObjectHandle& font) {
    return number_entry(doc, font_entry(doc, font, "/FontDescriptor"), "/MissingWidth");
}

// A Helvetica or Times face under an encoding dictionary with Differences, over StandardEncoding or
// WinAnsiEncoding: each renamed code takes the published width of the glyph it names, the others
// their base encoding's, as for the encoding alone. A code whose glyph WinAnsiEncoding lacks keeps
// no width. False for another base encoding.
bool apply_difference_widths(QPDF& doc, const QPDFObjectHandle& encoding, StandardFace face,
                             FontMetrics& metrics) {
    QPDFObjectHandle differences = font_entry(doc, encoding, "/Differences");
    QPDFObjectHandle base = font_entry(doc, encoding, "/BaseEncoding");
    const bool winansi = is_name(base, "/WinAnsiEncoding");
    if (!differences.isArray() || !(base.isNull() || winansi || is_name(base, "/StandardEncoding")))
        return false;
    const StandardWidths& table = standard_widths(face);
    for (std::uint32_t code = 0; code < table.size(); ++code) {
        if (table[code] == 0) continue;
        if (!winansi && (code < 32 || code > 126 || code == 39 || code == 96)) continue;
        metrics.widths[code] = static_cast<float>(table[code]) / 1000;
    }
    std::uint32_t code = 0;
    for (QPDFObjectHandle item : differences.getArrayAsVector()) {
        item = resolve_object(doc, item);
        if (item.isInteger()) {
            code = static_cast<std::uint32_t>(item.getIntValue() & 0xFF);
        } else if (item.isName() && code < 256) {
            metrics.widths.erase(code);
            if (const std::optional<std::uint8_t> at = winansi_code_of_glyph(item.getName().substr(1));
                at && table[*at] != 0)
                metrics.widths[code] = static_cast<float>(table[*at]) / 1000;
            ++code;
        }
    }
    metrics.widths_estimated = true;
    return true;
}

// A font without widths of its own: Courier's fixed pitch, or the published widths of the Helvetica or
// Times face it names, placed by WinAnsi codes. Under StandardEncoding the codes the two encodings
// share are taken, and 39 and 96, quoteright and quoteleft there, take those quotes' widths (WinAnsi
// 146 and 145), as viewers draw them; the widths of the other codes stay estimates.
void apply_standard_widths(QPDF& doc, const QPDFObjectHandle& font, const std::string& base_font,
                           FontMetrics& metrics) {
    if (base_font.starts_with("Courier")) {
        metrics.default_width = 0.6F;
        metrics.widths_estimated = false;
        return;
    }
    const EncodingClass encoding = encoding_class(doc, font_entry(doc, font, "/Encoding"));
    const std::optional<StandardFace> face = classify_font_name(base_font);
    if (face && encoding != EncodingClass::Other) {
        const StandardWidths& table = standard_widths(*face);
        const bool standard = encoding == EncodingClass::Standard;
        for (std::uint32_t code = 0; code < table.size(); ++code) {
            std::uint32_t named = code;
            if (standard && code == 39) named = 146;
            if (standard && code == 96) named = 145;
            if (table[named] == 0) continue;
            if (standard && (code < 32 || code > 126)) continue;
            metrics.widths[code] = static_cast<float>(table[named]) / 1000;
        }
        metrics.widths_estimated = standard;
        return;
    }
    if (face && apply_difference_widths(doc, font_entry(doc, font, "/Encoding"), *face, metrics)) return;
    if (const std::optional<float> missing = missing_width(doc, font); missing && *missing > 0)
        metrics.default_width = *missing / 1000;
}

void read_differences(QPDF& doc, const QPDFObjectHandle& encoding, FontMetrics& metrics) {
    QPDFObjectHandle differences = font_entry(doc, encoding, "/Differences");
    if (!differences.isArray()) return;
    std::map<std::uint8_t, char32_t> map;
    std::uint8_t code = 0;
    const int count = differences.getArrayNItems();
    for (int i = 0; i < count; ++i) {
        QPDFObjectHandle item = resolve_object(doc, differences.getArrayItem(i));
        if (item.isInteger()) {
            code = static_cast<std::uint8_t>(item.getIntValue() & 0xFF);
        } else if (item.isName()) {
            const std::string name = item.getName().substr(1);
            if (to_valid_utf8(name) == name)
                if (const std::optional<char32_t> c = glyph_name_to_char(name)) map[code] = *c;
            ++code;
        }
    }
    if (!map.empty()) metrics.differences = std::move(map);
}

}  // namespace

void read_simple_font(QPDF& doc, const QPDFObjectHandle& font, FontMetrics& metrics) {
    if (read_first_char_widths(doc, font, 1.0F / 1000, metrics.widths)) {
        metrics.widths_estimated = false;
        metrics.default_width = missing_width(doc, font).value_or(0) / 1000;
    }
    apply_descriptor_metrics(doc, font, metrics);
    const std::string base_font = name_entry(doc, font, "/BaseFont").value_or("");
    if (metrics.widths.empty()) apply_standard_widths(doc, font, base_font, metrics);
    QPDFObjectHandle encoding = font_entry(doc, font, "/Encoding");
    if (encoding.isDictionary()) read_differences(doc, encoding, metrics);
    if (draws_winansi(doc, encoding)) metrics.fallback_text = FallbackText::WinAnsi;
}

}  // namespace qv
