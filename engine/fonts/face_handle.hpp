#pragma once
// The HarfBuzz objects behind a LoadedFont, made once and shared: both are safe to read from many
// threads at once.

#include "fonts/harfbuzz.hpp"
#include "fonts/loaded_font.hpp"

namespace qv {

struct FaceHandle {
    HbFace face;
    HbFont font;  // scaled to font units
};

inline hb_font_t* hb_font_of(const LoadedFont& font) {
    return font.face->font.get();
}

}  // namespace qv
