/*
 * Turns one face of a font file into an immutable LoadedFont, and answers glyph and advance
 * queries on it. parse_font_face opens the face, copies the metrics it needs out of the raw
 * tables, and keeps the HarfBuzz face and font for later queries. Short or absent tables lead to
 * fallback values; only a face that cannot be opened gives null.
 */
#include "fonts/loaded_font.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "fonts/face_handle.hpp"
#include "fonts/face_tables.hpp"

namespace qv {
namespace {

std::string ascii_lower(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string postscript_name_of(hb_face_t* face) {
    std::string name = face_name(face, NameId::PostScript).value_or("");
    // Bytes from 0x80 up go whatever the locale's isalnum says. "Arial (Bold)" becomes
    // "ArialBold".
    std::erase_if(name, [](unsigned char c) { return !(std::isalnum(c) || c == '-') || c >= 0x80; });
    return name.empty() ? "Font" : name;
}

struct VerticalMetrics {
    float ascender = 0;
    float descender = 0;
};

// The Windows ascent and descent for most fonts; the typographic values when the font asks for them.
VerticalMetrics vertical_metrics(const FaceTable& os2, const FaceTable& hhea) {
    const float hhea_ascender = hhea.i16(4), hhea_descender = hhea.i16(6);
    if (!os2.present()) return {hhea_ascender, hhea_descender};
    const float typo_ascender = os2.i16(68), typo_descender = os2.i16(70);
    // Bit 7 of the selection flags asks for the typographic values and has a meaning only from
    // version 4 on. A value cut off by the table's end counts as 0.
    if (os2.u16(0) >= 4 && os2.size() >= 64 && (os2.u16(62) & 0x80) != 0)
        return {os2.size() >= 70 ? typo_ascender : 0, os2.size() >= 72 ? typo_descender : 0};
    const float win_ascent = os2.i16(74);
    const float win_descent = os2.size() >= 78 ? static_cast<float>(std::abs(os2.i16(76))) : 0;
    // The Windows descent is stored as a distance, so it is negated: 1854 and 434 give {1854,
    // -434}.
    if (os2.size() >= 76 && win_ascent > 0) return {win_ascent, -win_descent};
    VerticalMetrics m{hhea_ascender, hhea_descender};
    // Each hhea value that is zero is replaced on its own, first by the typographic value, then by
    // the Windows one.
    if (m.ascender == 0) m.ascender = typo_ascender != 0 ? typo_ascender : win_ascent;
    if (m.descender == 0)
        m.descender = typo_descender != 0 ? typo_descender : -static_cast<float>(os2.u16(76));
    return m;
}

bool serif_family(hb_face_t* face) {
    constexpr std::array<std::string_view, 8> marks = {"times",   "david",    "frank", "narkis",
                                                       "georgia", "garamond", "serif", "miriam fixed"};
    const std::string family = ascii_lower(face_name(face, NameId::Family).value_or(""));
    return std::ranges::any_of(marks,
                               [&](std::string_view m) { return family.find(m) != std::string::npos; });
}

}  // namespace

SharedFont parse_font_face(std::string id, SharedFontFile data, std::uint32_t face_index) {
    std::optional<HbFace> face = open_face(data, face_index);
    if (!face) return nullptr;
    hb_face_t* f = face->get();
    const FaceTable head = face_table(f, "head"), hhea = face_table(f, "hhea"), os2 = face_table(f, "OS/2"),
                    post = face_table(f, "post");
    auto font = std::make_shared<LoadedFont>();
    font->id = std::move(id);
    font->postscript_name = postscript_name_of(f);
    // The open face already holds its own share of the file, so the handle can be moved away.
    font->data = std::move(data);
    font->face_index = face_index;
    font->bbox = {static_cast<float>(head.i16(36)), static_cast<float>(head.i16(38)),
                  static_cast<float>(head.i16(40)), static_cast<float>(head.i16(42))};
    font->units_per_em = head.u16(18);
    const VerticalMetrics vertical = vertical_metrics(os2, hhea);
    font->ascender = vertical.ascender;
    font->descender = vertical.descender;
    // The cap height exists from version 2 on; otherwise it is estimated, so the ascender must be
    // set first. An ascender of 1000 gives 700.
    font->cap_height =
        os2.u16(0) >= 2 && os2.size() >= 90 ? static_cast<float>(os2.i16(88)) : 0.7F * font->ascender;
    // The angle is signed 16.16 fixed point: 0xFFF40000 becomes -12 degrees.
    font->italic_angle =
        post.size() >= 8 ? static_cast<float>(static_cast<std::int32_t>(post.u32(4))) / 65536.0F : 0;
    font->fixed_pitch = post.size() >= 16 && post.u32(12) != 0;
    font->weight = !os2.present() ? 400 : os2.size() >= 6 ? os2.u16(4) : 0;
    // Table tags have four characters, so the trailing space is part of this one.
    font->is_cff = face_table(f, "CFF ").present();
    font->serif = serif_family(f);
    HbFont hb_font = units_font(f);
    font->face = std::make_shared<const FaceHandle>(FaceHandle{std::move(*face), std::move(hb_font)});
    return font;
}

std::optional<std::uint32_t> glyph_for_char(const LoadedFont& font, char32_t c) {
    return nominal_glyph(hb_font_of(font), c);
}

std::optional<float> glyph_advance(const LoadedFont& font, std::uint32_t glyph) {
    // An id past the last glyph has no advance; record_glyph then stores a width of 0.
    if (glyph >= hb_face_get_glyph_count(font.face->face.get())) return std::nullopt;
    return static_cast<float>(hb_font_get_glyph_h_advance(hb_font_of(font), glyph));
}

}  // namespace qv
