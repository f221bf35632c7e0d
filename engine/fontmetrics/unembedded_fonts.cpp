#include "fontmetrics/unembedded_fonts.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "pdf/objects.hpp"

namespace qv {
namespace {

constexpr std::array<std::string_view, 14> standard_fonts = {
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats"};

bool is_name(QPDFObjectHandle h, std::string_view name) {
    return h.isName() && h.getName() == name;
}

// Name bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80                      ? 1
                             : (lead >= 0xC2 && lead <= 0xDF) ? 2
                             : (lead >= 0xE0 && lead <= 0xEF) ? 3
                             : (lead >= 0xF0 && lead <= 0xF4) ? 4
                                                              : 0;
        bool ok = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; ok && k < length; ++k)
            ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (ok && length == 3) {
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            ok = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second >= 0xA0);
        }
        if (ok && length == 4) {
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            ok = !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second >= 0x90);
        }
        if (ok) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

bool has_font_program(QPDF& pdf, QPDFObjectHandle font) {
    QPDFObjectHandle owner = font;
    QPDFObjectHandle descendants = resolve_object(pdf, font.getKey("/DescendantFonts"));
    if (descendants.isArray()) {
        if (descendants.getArrayNItems() == 0) return true;  // nothing to draw with, nothing to report
        owner = resolve_object(pdf, descendants.getArrayItem(0));
        if (!owner.isDictionary()) return true;
    }
    QPDFObjectHandle descriptor = resolve_object(pdf, owner.getKey("/FontDescriptor"));
    return descriptor.isDictionary() && (descriptor.hasKey("/FontFile") || descriptor.hasKey("/FontFile2") ||
                                         descriptor.hasKey("/FontFile3"));
}

void check_font(QPDF& pdf, const QPDFObjectHandle& value, std::uint64_t page, FontCheck& check) {
    QPDFObjectHandle font = resolve_object(pdf, value);
    if (!font.isDictionary() || is_name(font.getKey("/Subtype"), "/Type3")) return;
    if (has_font_program(pdf, font)) return;
    QPDFObjectHandle base = font.getKey("/BaseFont");
    std::string name = base.isName() ? valid_utf8(std::string_view(base.getName()).substr(1)) : std::string();
    if (const std::size_t plus = name.find('+'); plus != std::string::npos) name.erase(0, plus + 1);
    if (!check.strict && std::ranges::find(standard_fonts, name) != standard_fonts.end()) return;
    std::string detail = name.empty() ? "(unnamed font)" : name;
    if (check.reported_names.insert(detail).second) check.findings.push_back({page, std::move(detail)});
}

}  // namespace

void find_unembedded_fonts(QPDF& pdf, QPDFObjectHandle resources, std::uint64_t page, FontCheck& check) {
    QPDFObjectHandle fonts = resolve_object(pdf, resources.getKey("/Font"));
    if (fonts.isDictionary())
        for (auto& [key, font] : fonts.ditems()) check_font(pdf, font, page, check);
    QPDFObjectHandle xobjects = resolve_object(pdf, resources.getKey("/XObject"));
    if (!xobjects.isDictionary()) return;
    for (auto& [key, xobject] : xobjects.ditems()) {
        if (!xobject.isIndirect() || !check.visited_forms.insert(xobject.getObjGen()).second) continue;
        QPDFObjectHandle stream = resolve_object(pdf, xobject);
        if (!stream.isStream()) continue;
        QPDFObjectHandle inner = resolve_object(pdf, stream.getDict().getKey("/Resources"));
        if (inner.isDictionary()) find_unembedded_fonts(pdf, inner, page, check);
    }
}

}  // namespace qv
