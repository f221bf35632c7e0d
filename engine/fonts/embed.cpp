/*
 * Each font used in the export is turned into a subset and written as a composite PDF font:
 * program, descriptor, CIDFont, ToUnicode map and the Type0 font on top. embed_fonts hands each
 * usage to embed_one, which builds these from the inside out and finally puts the Type0 font at
 * the object reference already reserved in the usage. Text is addressed by two-byte codes that
 * equal glyph numbers, so the encoding, the widths and the ToUnicode map must all use the same
 * numbers.
 */
#include "fonts/embed.hpp"

#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/hash.hpp"
#include "base/utf8.hpp"
#include "fonts/subset.hpp"
#include "pdf/streams.hpp"

namespace qv {
namespace {

using Object = QPDFObjectHandle;

long long rounded(double value) {
    return std::llround(value);  // halves away from zero
}

// Converts font units to the thousandths of an em that PDF descriptors use: 1434 in a font of 2048
// units per em gives 700.2, written as 700. units_per_em must not be zero.
long long scaled(const LoadedFont& font, float value) {
    return rounded(static_cast<double>(value) * 1000.0 / static_cast<double>(font.units_per_em));
}

// Four uppercase digits for a glyph code or a UTF-16 unit, so 0x41 becomes "0041". The mask keeps
// the result at four digits, which the buffer holds with its terminator.
std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// The data Flate-compressed whatever the export's compression: at "none" the writer leaves streams as
// they are, and a font program is the largest part of a small file.
Result<Object> compressed_stream(QPDF& doc, const Bytes& data, Object dictionary) {
    const Bytes compressed = QV_TRY(flate_compress(data));
    Object stream = Object::newStream(&doc);
    stream.replaceStreamData(std::string(as_chars(compressed)), Object::newName("/FlateDecode"),
                             Object::newNull());
    // Keys are added one by one because replacing the whole dictionary would drop the /Filter
    // entry set just above.
    for (const std::string& key : dictionary.getKeys())
        stream.getDict().replaceKey(key, dictionary.getKey(key));
    return stream;
}

// /Length1 is the size of the TrueType program before compression, hence taken from `subset` and
// not from the finished stream. The choice made here by is_cff must match the /FontFile3 or
// /FontFile2 key in font_descriptor.
Result<Object> font_file(QPDF& doc, const LoadedFont& font, const Bytes& subset) {
    Object dictionary = Object::newDictionary();
    if (font.is_cff)
        dictionary.replaceKey("/Subtype", Object::newName("/OpenType"));
    else
        dictionary.replaceKey("/Length1", Object::newInteger(static_cast<long long>(subset.size())));
    return compressed_stream(doc, subset, dictionary);
}

Object font_descriptor(QPDF& doc, const LoadedFont& font, const std::string& base_font, const Object& file) {
    // Bits of the descriptor's /Flags: 4 marks the font as symbolic and is always set, 1 is fixed
    // pitch, 2 serif and 64 italic. A fixed-pitch italic font without serifs gets 4 + 1 + 64 = 69.
    const int flags =
        4 + (font.fixed_pitch ? 1 : 0) + (font.serif ? 2 : 0) + (font.italic_angle != 0 ? 64 : 0);
    // An estimate of the stem width from the weight: 650 gives 10 * 10, and with the 10 added
    // below /StemV is 110. The cap holds /StemV to 300 at most.
    const long long stem = std::min<long long>((font.weight / 65) * (font.weight / 65), 290);
    Object d = Object::newDictionary();
    d.replaceKey("/Type", Object::newName("/FontDescriptor"));
    d.replaceKey("/FontName", Object::newName("/" + base_font));
    d.replaceKey("/Flags", Object::newInteger(flags));
    Object bbox = Object::newArray();
    for (float v : font.bbox) bbox.appendItem(Object::newInteger(scaled(font, v)));
    d.replaceKey("/FontBBox", bbox);
    d.replaceKey("/ItalicAngle", Object::newReal(static_cast<double>(font.italic_angle), 2));
    d.replaceKey("/Ascent", Object::newInteger(scaled(font, font.ascender)));
    d.replaceKey("/Descent", Object::newInteger(scaled(font, font.descender)));
    d.replaceKey("/CapHeight", Object::newInteger(scaled(font, font.cap_height)));
    d.replaceKey("/StemV", Object::newInteger(10 + stem));
    d.replaceKey(font.is_cff ? "/FontFile3" : "/FontFile2", doc.makeIndirectObject(file));
    return doc.makeIndirectObject(d);
}

Object cid_font(QPDF& doc, const FontUsage& usage, const std::string& base_font, const Object& descriptor) {
    const bool cff = usage.font->is_cff;
    Object info = Object::newDictionary();
    info.replaceKey("/Registry", Object::newString("Adobe"));
    info.replaceKey("/Ordering", Object::newString("Identity"));
    info.replaceKey("/Supplement", Object::newInteger(0));
    Object widths = Object::newArray();
    // Each glyph gets its own `number [width]` pair, so gaps between glyph numbers need no care.
    // Widths are only rounded here, not scaled, so the usage must already hold them in thousandths
    // of an em.
    for (const auto& [glyph, width] : usage.widths) {
        widths.appendItem(Object::newInteger(glyph));
        widths.appendItem(Object::newArray({Object::newInteger(rounded(static_cast<double>(width)))}));
    }
    Object d = Object::newDictionary();
    d.replaceKey("/Type", Object::newName("/Font"));
    d.replaceKey("/Subtype", Object::newName(cff ? "/CIDFontType0" : "/CIDFontType2"));
    d.replaceKey("/BaseFont", Object::newName("/" + base_font));
    d.replaceKey("/CIDSystemInfo", info);
    d.replaceKey("/FontDescriptor", descriptor);
    // A glyph missing from /W advances by nothing, so every glyph shown has to be in usage.widths.
    d.replaceKey("/DW", Object::newInteger(0));
    d.replaceKey("/W", widths);
    // Only a CIDFontType2 font takes this map. Identity means that the subset has to keep the
    // glyph numbers of the full font.
    if (!cff) d.replaceKey("/CIDToGIDMap", Object::newName("/Identity"));
    return doc.makeIndirectObject(d);
}

Status embed_one(QPDF& doc, const FontUsage& usage) {
    const LoadedFont& font = *usage.font;
    // Glyph 0 is .notdef, which a font program must contain even when no text uses it. It also
    // counts towards the size that goes into the subset tag.
    std::set<std::uint16_t> glyphs{0};
    for (const auto& [glyph, width] : usage.widths) glyphs.insert(glyph);
    const Bytes subset = QV_TRY(subset_font(font, glyphs));
    const std::string base_font = subset_tag(font.id, glyphs.size()) + "+" + font.postscript_name;
    const Object descriptor = font_descriptor(doc, font, base_font, QV_TRY(font_file(doc, font, subset)));
    const Object descendant = cid_font(doc, usage, base_font, descriptor);
    const Object to_unicode = doc.makeIndirectObject(
        QV_TRY(compressed_stream(doc, to_bytes(to_unicode_cmap(usage)), Object::newDictionary())));
    Object type0 = Object::newDictionary();
    type0.replaceKey("/Type", Object::newName("/Font"));
    type0.replaceKey("/Subtype", Object::newName("/Type0"));
    type0.replaceKey("/BaseFont", Object::newName("/" + base_font));
    type0.replaceKey("/Encoding", Object::newName("/Identity-H"));
    type0.replaceKey("/DescendantFonts", Object::newArray({descendant}));
    type0.replaceKey("/ToUnicode", to_unicode);
    // Content that already refers to font_ref now finds the finished font. Coming last, this
    // leaves the reserved object untouched when an earlier step fails.
    doc.replaceObject(usage.font_ref, type0);
    return {};
}

}  // namespace

// Six capital letters, as PDF asks of a subset prefix, each from one byte of the digest: "1b" is
// 27, 27 % 26 is 1, and the letter is B. The same id and glyph count give the same tag, so
// repeated exports agree.
std::string subset_tag(std::string_view font_id, std::size_t glyph_count) {
    const std::string key = std::string(font_id) + ":" + std::to_string(glyph_count);
    const std::string digest = sha256_hex(to_bytes(key));
    std::string tag;
    for (std::size_t i = 0; i < 6; ++i)
        tag.push_back(static_cast<char>('A' + std::stoi(digest.substr(2 * i, 2), nullptr, 16) % 26));
    return tag;
}

std::string to_unicode_cmap(const FontUsage& usage) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint16_t, std::string>> entries(usage.to_unicode.begin(),
                                                               usage.to_unicode.end());
    // A CMap block may hold at most 100 entries, so 250 entries make blocks of 100, 100 and 50.
    // With no entries no block is written.
    for (std::size_t block = 0; block < entries.size(); block += 100) {
        const std::size_t count = std::min<std::size_t>(100, entries.size() - block);
        cmap += std::to_string(count) + " beginbfchar\n";
        for (std::size_t i = block; i < block + count; ++i) {
            cmap += "<" + hex4(entries[i].first) + "> <";
            // One code may stand for several units: "fi" is written as <00660069>, and a character
            // beyond U+FFFF as its surrogate pair, such as <D83DDE00> for U+1F600.
            for (char16_t unit : to_utf16(entries[i].second)) cmap += hex4(unit);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

Status embed_fonts(QPDF& doc, UsedFonts& used) {
    // The caller's collection is emptied before any work, so it is empty afterwards even if a font
    // fails, and a second call does not embed the same fonts again. The first failure ends the
    // loop.
    const UsedFonts taken = std::exchange(used, {});
    for (const auto& [id, usage] : taken) QV_TRY(embed_one(doc, *usage));
    return {};
}

}  // namespace qv
