#pragma once
// Owned HarfBuzz handles, and a face opened over a shared font file. Only the fonts and text modules
// include this header: HarfBuzz stays behind them.

#include <hb.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "base/bytes.hpp"
#include "fonts/font_file.hpp"

namespace qv {

struct HbFree {
    void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
    void operator()(hb_face_t* p) const { hb_face_destroy(p); }
    void operator()(hb_font_t* p) const { hb_font_destroy(p); }
    void operator()(hb_buffer_t* p) const { hb_buffer_destroy(p); }
    void operator()(hb_set_t* p) const { hb_set_destroy(p); }
    void operator()(hb_draw_funcs_t* p) const { hb_draw_funcs_destroy(p); }
};

using HbBlob = std::unique_ptr<hb_blob_t, HbFree>;
using HbFace = std::unique_ptr<hb_face_t, HbFree>;
using HbFont = std::unique_ptr<hb_font_t, HbFree>;
using HbBuffer = std::unique_ptr<hb_buffer_t, HbFree>;
using HbSet = std::unique_ptr<hb_set_t, HbFree>;
using HbDrawFuncs = std::unique_ptr<hb_draw_funcs_t, HbFree>;

// A blob over the file's bytes that keeps the file alive as long as HarfBuzz holds it.
HbBlob file_blob(const SharedFontFile& file);

// The face at index, or none when HarfBuzz finds no usable face there (no glyphs, or no head table
// with a units-per-em value).
std::optional<HbFace> open_face(const SharedFontFile& file, unsigned index);

// A table of the face as bytes; empty when the face has none. The blob keeps the bytes valid.
struct FaceTable {
    HbBlob blob;
    ByteView bytes;

    bool present() const { return !bytes.empty(); }
    std::size_t size() const { return bytes.size(); }
    std::uint16_t u16(std::size_t offset) const {
        return offset + 2 <= bytes.size() ? static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1])
                                          : 0;
    }
    std::int16_t i16(std::size_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::uint32_t u32(std::size_t offset) const {
        return static_cast<std::uint32_t>(u16(offset)) << 16 | u16(offset + 2);
    }
};

FaceTable face_table(hb_face_t* face, const char tag[5]);

// A font over the face in font units (its scale is the units per em).
HbFont units_font(hb_face_t* face);

// The face's glyph for a character through its character map, or none.
std::optional<std::uint32_t> nominal_glyph(hb_font_t* font, char32_t c);

}  // namespace qv
