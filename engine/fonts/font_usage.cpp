#include "fonts/font_usage.hpp"

#include <qpdf/QPDFObjectHandle.hh>

namespace qv {

FontUsage& font_usage(UsedFonts& used, QPDF& doc, const SharedFont& font) {
    std::shared_ptr<FontUsage>& slot = used[font->id];
    if (!slot) {
        // An empty dictionary, not null: qpdf drops a key whose value resolves to null when it is set,
        // and content resources name this object long before the font is embedded.
        const QPDFObjectHandle reserved = doc.makeIndirectObject(QPDFObjectHandle::newDictionary());
        slot = std::make_shared<FontUsage>(FontUsage{font, reserved.getObjGen(), {}, {}});
    }
    return *slot;
}

void record_glyph(FontUsage& usage, std::uint16_t glyph, std::string_view text) {
    const float advance = glyph_advance(*usage.font, glyph).value_or(0);
    usage.widths[glyph] = advance * 1000 / usage.font->units_per_em;
    if (!text.empty()) usage.to_unicode.try_emplace(glyph, text);
}

}  // namespace qv
