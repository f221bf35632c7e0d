#pragma once
// Writers that append content-stream operators to a buffer, one operator a line, every number through
// format_number. They only append and cannot fail.

#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "export/geometry.hpp"

namespace qv {

void push_save(Bytes& out);
void push_restore(Bytes& out);
void push_line(Bytes& out, std::string_view line);
void write_cm(Bytes& out, const Matrix& m);
void write_re(Bytes& out, float x, float y, float w, float h);
void write_move(Bytes& out, float x, float y);
void write_line(Bytes& out, float x, float y);
void write_curve(Bytes& out, float x1, float y1, float x2, float y2, float x3, float y3);
void write_stroke_color(Bytes& out, const RgbColor& color);
void write_line_width(Bytes& out, float width);
void write_graphics_state(Bytes& out, std::string_view name);
void write_do(Bytes& out, std::string_view name);

// Paints 50 % grey over `area` with a Saturation graphics state, which takes the colour out of
// everything beneath (ISO 32000-1, 11.3.5.3). `gs_name` names that state in the page's resources.
std::string grayscale_overlay(std::string_view gs_name, const RectCorners& area);

}  // namespace qv
