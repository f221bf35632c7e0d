/*
 * Reads names, embedding permission, style flags and revision straight from a face's raw OpenType
 * tables. Each query fetches its table with face_table and picks fields by byte offset. FaceTable
 * answers 0 for a field past the end, so a short or absent table gives defaults, not an error.
 */
#include "fonts/face_tables.hpp"

#include <cmath>

#include "base/utf8.hpp"
#include "fonts/harfbuzz.hpp"

namespace qv {
namespace {

std::optional<std::string> utf16be_text(ByteView bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t unit = static_cast<char32_t>(bytes[i] << 8 | bytes[i + 1]);
        // A high surrogate needs a low one right after it: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 4 > bytes.size()) return std::nullopt;
            const char32_t low = static_cast<char32_t>(bytes[i + 2] << 8 | bytes[i + 3]);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
        append_utf8(out, unit);
    }
    return out;
}

}  // namespace

std::optional<std::string> name_table_entry(ByteView table, NameId id) {
    // No blob is held here, so the caller must keep the table's bytes valid during the call.
    const FaceTable name{nullptr, table};
    const std::size_t count = name.u16(2);
    const std::size_t strings = name.u16(4);
    std::optional<std::string> first;
    for (std::size_t r = 0; r < count; ++r) {
        // Records are 12 bytes long and follow a 6-byte header, so record 2 starts at byte 30.
        const std::size_t at = 6 + r * 12;
        if (at + 12 > table.size()) break;
        const std::uint16_t platform = name.u16(at), encoding = name.u16(at + 2);
        if (name.u16(at + 6) != static_cast<std::uint16_t>(id)) continue;
        if (platform != 0 && !(platform == 3 && (encoding == 0 || encoding == 1))) continue;
        const std::size_t length = name.u16(at + 8), offset = strings + name.u16(at + 10);
        // A record pointing outside the table is skipped, as a later one may still serve.
        if (offset + length > table.size()) continue;
        std::optional<std::string> text = utf16be_text(table.subspan(offset, length));
        if (!text) continue;
        if (name.u16(at + 4) == 0x0409) return text;
        if (!first) first = std::move(text);
    }
    return first;
}

std::optional<std::string> face_name(hb_face_t* face, NameId id) {
    const FaceTable name = face_table(face, "name");
    return name_table_entry(name.bytes, id);
}

bool embedding_restricted(hb_face_t* face) {
    const FaceTable os2 = face_table(face, "OS/2");
    if (!os2.present()) return false;
    const std::uint16_t fs_type = os2.size() >= 10 ? os2.u16(8) : 0;
    const unsigned low = fs_type & 0xF;
    // Up to version 2 the bits may be combined and the more permissive one wins: 0x6 counts as
    // embeddable.
    if (os2.u16(0) <= 2) return low != 0 && (fs_type & 0x4) == 0 && (fs_type & 0x8) == 0;
    return low == 2;
}

bool has_variations(hb_face_t* face) {
    return face_table(face, "CFF2").present() || face_table(face, "fvar").present();
}

StyleBits style_bits(hb_face_t* face) {
    StyleBits bits;
    const FaceTable os2 = face_table(face, "OS/2");
    if (os2.size() >= 64) {
        const std::uint16_t selection = os2.u16(62);
        bits.bold = (selection & 0x20) != 0;
        bits.italic = (selection & 0x01) != 0;
    }
    const FaceTable post = face_table(face, "post");
    // A slanted face counts as italic even when its selection bit is clear.
    if (post.size() >= 8 && post.u32(4) != 0) bits.italic = true;
    return bits;
}

std::uint32_t font_revision(hb_face_t* face) {
    return face_table(face, "head").u32(4);
}

}  // namespace qv
