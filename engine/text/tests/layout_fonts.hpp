#pragma once
// For tests: one registry of three installed faces, under the ids the layout knows as its default
// and fallback candidates (Liberation Sans, David CLM with CFF outlines, DejaVu Sans for symbols).

#include "fonts/registry.hpp"
#include "fonts/tests/font_folder.hpp"
#include "model/text_props.hpp"

namespace qv::test {

inline const FontRegistry& layout_fonts() {
    static const std::unique_ptr<FontRegistry> registry = [] {
        const fs::path folder = fresh_folder("layout-fonts");
        place_font(folder, "liberationsans-regular.ttf", liberation_sans);
        place_font(folder, "davidclm-medium.otf", david_clm);
        place_font(folder, "dejavusans.ttf", dejavu_sans);
        const fs::path folders[] = {folder};
        return FontRegistry::scan(folders);
    }();
    return *registry;
}

inline constexpr const char* sans = "liberationsans-regular.ttf#0";
inline constexpr const char* david = "davidclm-medium.otf#0";

inline TextStyle style(const char* font, float size, TextAlign align = TextAlign::Auto,
                       TextDirection direction = TextDirection::Auto) {
    TextStyle s;
    s.font_id = font;
    s.font_size = size;
    s.align = align;
    s.direction = direction;
    return s;
}

}  // namespace qv::test
