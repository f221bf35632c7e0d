/*
 * Formats drawing operators as content-stream text, operands first and the operator last, as PDF
 * syntax requires. The path, colour and matrix writers go through numbers, the rest append their
 * text directly; no state is kept between calls, so the caller must keep the operators in a valid
 * order.
 */
#include "export/content_writer.hpp"

#include <initializer_list>

#include "pdf/content_build.hpp"

namespace qv {
namespace {

void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void numbers(Bytes& out, std::initializer_list<float> values, std::string_view op) {
    for (const float v : values) {
        append(out, format_number(v));
        out.push_back(' ');
    }
    append(out, op);
    out.push_back('\n');
}

}  // namespace

void push_save(Bytes& out) {
    append(out, "q\n");
}

void push_restore(Bytes& out) {
    append(out, "Q\n");
}

void push_line(Bytes& out, std::string_view line) {
    append(out, line);
    out.push_back('\n');
}

// Multiplies into the current matrix rather than replacing it, so only a surrounding save and
// restore undoes it.
void write_cm(Bytes& out, const Matrix& m) {
    numbers(out, {m.a, m.b, m.c, m.d, m.e, m.f}, "cm");
}

void write_re(Bytes& out, float x, float y, float w, float h) {
    numbers(out, {x, y, w, h}, "re");
}

void write_move(Bytes& out, float x, float y) {
    numbers(out, {x, y}, "m");
}

// Continues from the current point, so a move must have begun the path.
void write_line(Bytes& out, float x, float y) {
    numbers(out, {x, y}, "l");
}

void write_curve(Bytes& out, float x1, float y1, float x2, float y2, float x3, float y3) {
    numbers(out, {x1, y1, x2, y2, x3, y3}, "c");
}

void write_stroke_color(Bytes& out, const RgbColor& color) {
    numbers(out, {color.r, color.g, color.b}, "RG");
}

void write_line_width(Bytes& out, float width) {
    numbers(out, {width}, "w");
}

// The name is given without its slash and written unescaped; it must match a key in the resources'
// /ExtGState.
void write_graphics_state(Bytes& out, std::string_view name) {
    out.push_back('/');
    append(out, name);
    append(out, " gs\n");
}

void write_do(Bytes& out, std::string_view name) {
    out.push_back('/');
    append(out, name);
    append(out, " Do\n");
}

// The corners become an origin and a size: x0 = 10 and x1 = 110 give a width of 100. The save and
// restore keep the blend mode and the grey fill from reaching later content.
std::string grayscale_overlay(std::string_view gs_name, const RectCorners& area) {
    std::string out = "q /";
    out += gs_name;
    out += " gs 0.5 g";
    for (const float v : {area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0})
        out += ' ' + format_number(v);
    out += " re f Q\n";
    return out;
}

}  // namespace qv
