/*
 * Opens faces over shared font files and reads tables and glyphs from them through owning handles.
 * open_face lays a blob over the file and a face over the blob. HarfBuzz counts its own
 * references, so the bytes outlive the local handles here.
 */
#include "fonts/harfbuzz.hpp"

#include <limits>

namespace qv {

HbBlob file_blob(const SharedFontFile& file) {
    const ByteView bytes = file->bytes();
    if (bytes.size() > std::numeric_limits<unsigned>::max()) return HbBlob(hb_blob_get_empty());
    // This heap copy of the handle is HarfBuzz's share of the file; the callback deletes it when
    // the blob dies.
    auto* holder = new SharedFontFile(file);
    return HbBlob(hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, holder,
                                 [](void* p) { delete static_cast<SharedFontFile*>(p); }));
}

std::optional<HbFace> open_face(const SharedFontFile& file, unsigned index) {
    const HbBlob blob = file_blob(file);
    if (index >= hb_face_count(blob.get())) return std::nullopt;  // HarfBuzz would give face 0
    HbFace face(hb_face_create(blob.get(), index));
    if (hb_face_get_glyph_count(face.get()) == 0) return std::nullopt;
    const FaceTable head = face_table(face.get(), "head");
    // 54 bytes is a full head table. Zero units per em is refused because glyph widths are later
    // divided by it.
    if (head.size() < 54 || head.u16(18) == 0) return std::nullopt;
    return face;
}

FaceTable face_table(hb_face_t* face, const char tag[5]) {
    HbBlob blob(hb_face_reference_table(face, hb_tag_from_string(tag, 4)));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob.get(), &length);
    const ByteView bytes = data ? ByteView(reinterpret_cast<const std::uint8_t*>(data), length) : ByteView();
    return {std::move(blob), bytes};
}

HbFont units_font(hb_face_t* face) {
    HbFont font(hb_font_create(face));
    const auto upem = static_cast<int>(hb_face_get_upem(face));
    hb_font_set_scale(font.get(), upem, upem);
    return font;
}

std::optional<std::uint32_t> nominal_glyph(hb_font_t* font, char32_t c) {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font, c, &glyph)) return std::nullopt;
    return glyph;
}

}  // namespace qv
