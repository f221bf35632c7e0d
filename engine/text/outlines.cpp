/*
 * Turns laid-out glyphs into SVG path data by replaying their font outlines through HarfBuzz draw
 * callbacks. The callbacks keep no state of their own: each glyph gets a sink with its origin and
 * scale, and all sinks of one call append to the same string. The preview lays its text out first,
 * then draws that layout with the padding as offset and adds the padding to the reported sizes.
 */
#include "text/outlines.hpp"

#include <cmath>
#include <cstdio>

#include "fonts/face_handle.hpp"
#include "model/document.hpp"

namespace qv {
namespace {

// Maps font units, y upward, to the box's points, y downward. With y0 = 20 and scale = 0.01, a
// point 700 units above the baseline is written as 13.00.
struct SvgPathSink {
    std::string& path;
    float x0 = 0;
    float y0 = 0;
    float scale = 1;

    void number(float font_units, bool vertical) {
        const float value = vertical ? y0 - font_units * scale : x0 + font_units * scale;
        // The largest float has 39 digits; with a sign, the point and two decimals that is 43
        // characters, so 48 hold any value and n stays below the buffer's size. Infinity and NaN,
        // which SVG path data cannot express, are written as 0.
        char text[48];
        const int n = std::snprintf(text, sizeof text, "%.2f",
                                    static_cast<double>(std::isfinite(value) ? value : 0.0F));
        path.append(text, static_cast<std::size_t>(n));
    }
    void command(char op, std::initializer_list<float> xy) {
        path.push_back(op);
        // Coordinates arrive as x, y pairs, so the axis flips after each number.
        bool vertical = false, first = true;
        for (float v : xy) {
            if (!first) path.push_back(' ');
            number(v, vertical);
            vertical = !vertical;
            first = false;
        }
    }
};

SvgPathSink& sink_of(void* data) {
    return *static_cast<SvgPathSink*>(data);
}

// Built on first use and shared by later calls; the static keeps ownership of the returned
// pointer.
hb_draw_funcs_t* svg_draw_funcs() {
    static const HbDrawFuncs funcs = [] {
        HbDrawFuncs f(hb_draw_funcs_create());
        hb_draw_funcs_set_move_to_func(
            f.get(),
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
                sink_of(d).command('M', {x, y});
            },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f.get(),
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
                sink_of(d).command('L', {x, y});
            },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f.get(),
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
                sink_of(d).command('Q', {cx, cy, x, y});
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f.get(),
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y,
               float x, float y, void*) {
                sink_of(d).command('C', {c1x, c1y, c2x, c2y, x, y});
            },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            f.get(),
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) { sink_of(d).path.push_back('Z'); },
            nullptr, nullptr);
        hb_draw_funcs_make_immutable(f.get());
        return f;
    }();
    return funcs.get();
}

}  // namespace

std::string layout_outlines(const TextLayout& layout, float ox, float oy) {
    std::string path;
    for (const LayoutLine& line : layout.lines) {
        for (const PositionedGlyph& glyph : line.glyphs) {
            const LoadedFont& font = *layout.fonts[glyph.font];
            // dy is subtracted because it points up while the baseline is measured downward: oy
            // 10, baseline 9 and dy 2 give y0 17.
            SvgPathSink sink{path, ox + line.x + glyph.x + glyph.dx, oy + line.baseline - glyph.dy,
                             layout.font_size / font.units_per_em};
            hb_font_get_glyph_shape(hb_font_of(font), glyph.glyph_id, svg_draw_funcs(), &sink);
        }
    }
    return path;
}

std::optional<TextPreview> text_preview_layout(const FontRegistry& fonts, const TextProps& props,
                                               float width) {
    const float padding = std::isfinite(props.padding) && props.padding > 0 ? props.padding : 0;
    const float available = width - 2 * padding;
    // A width of 100 with padding 10 wraps at 80. A width of 15 leaves -5 and wraps at 1, so that
    // preview comes out 21 wide.
    const float max_width = available >= 1 ? available : 1;  // NaN too
    const std::optional<TextLayout> layout =
        layout_text(fonts, props.text, props.style, props.auto_width ? Wrap::Off : Wrap::ToWidth, max_width,
                    max_page_side);
    if (!layout) return std::nullopt;
    TextPreview preview;
    preview.path = layout_outlines(*layout, padding, padding);
    preview.width = layout->width + 2 * padding;
    preview.height = layout->height + 2 * padding;
    preview.line_count = layout->lines.size();
    for (std::size_t f = 1; f < layout->fonts.size(); ++f)
        preview.fallback_fonts.push_back(layout->fonts[f]->id);
    preview.first_baseline = padding + (layout->lines.empty() ? 0 : layout->lines.front().baseline);
    return preview;
}

}  // namespace qv
