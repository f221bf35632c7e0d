/*
 * A resources dictionary is searched for fonts that lack a program, and find_unembedded_fonts and
 * check_content_streams call each other to go down through nested forms and patterns. The
 * FontCheck passed along holds what was already seen, which is what bounds the recursion and keeps
 * names from repeating. Entries of the wrong type are skipped rather than treated as errors.
 */
#include "fontmetrics/unembedded_fonts.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/utf8.hpp"
#include "pdf/objects.hpp"
#include "std14/standard_fonts.hpp"

namespace qv {
namespace {

bool is_name(QPDFObjectHandle h, std::string_view name) {
    return h.isName() && h.getName() == name;
}

// A composite font keeps its descriptor on its descendant, so the search moves there first; a
// simple font is its own owner. True also covers a composite font with no usable descendant, which
// keeps it out of the findings.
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
    // Type3 glyphs are content streams held in the font itself, so there is no program to look
    // for.
    if (!font.isDictionary() || is_name(font.getKey("/Subtype"), "/Type3")) return;
    if (has_font_program(pdf, font)) return;
    QPDFObjectHandle base = font.getKey("/BaseFont");
    // qpdf returns a name with its leading slash, which substr(1) drops.
    std::string name =
        base.isName() ? to_valid_utf8(std::string_view(base.getName()).substr(1)) : std::string();
    // "ABCDEF+Calibri" has its plus at 6, so seven characters go and "Calibri" is left. This must
    // come before the standard-name test and the duplicate test, which both work on the bare name.
    if (const std::size_t plus = name.find('+'); plus != std::string::npos) name.erase(0, plus + 1);
    if (!check.strict && is_standard_14_name(name)) return;
    std::string detail = name.empty() ? "(unnamed font)" : name;
    if (check.reported_names.insert(detail).second) check.findings.push_back({page, std::move(detail)});
}

// Form XObjects and tiling patterns draw with resources of their own. Images and shading patterns
// have none, so no check of the kind is needed.
void check_content_streams(QPDF& pdf, QPDFObjectHandle streams, std::uint64_t page, FontCheck& check) {
    if (!streams.isDictionary()) return;
    for (auto& [key, value] : streams.ditems()) {
        // The object number is the identity that stops cycles, so only indirect values are
        // followed. The set spans all pages: a form shared by two pages is walked for the first
        // one only.
        if (!value.isIndirect() || !check.visited_forms.insert(value.getObjGen()).second) continue;
        QPDFObjectHandle stream = resolve_object(pdf, value);
        if (!stream.isStream()) continue;
        QPDFObjectHandle inner = resolve_object(pdf, stream.getDict().getKey("/Resources"));
        if (inner.isDictionary()) find_unembedded_fonts(pdf, inner, page, check);
    }
}

}  // namespace

void find_unembedded_fonts(QPDF& pdf, QPDFObjectHandle resources, std::uint64_t page, FontCheck& check) {
    QPDFObjectHandle fonts = resolve_object(pdf, resources.getKey("/Font"));
    if (fonts.isDictionary())
        for (auto& [key, font] : fonts.ditems()) check_font(pdf, font, page, check);
    check_content_streams(pdf, resolve_object(pdf, resources.getKey("/XObject")), page, check);
    check_content_streams(pdf, resolve_object(pdf, resources.getKey("/Pattern")), page, check);
}

}  // namespace qv
