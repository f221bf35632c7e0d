/*
 * Draws one placed object as PDF operators in its local box and wraps them in a form.
 * draw_page_object builds an ObjectDrawing with cleaned size and opacity and hands it to the
 * drawing function for the object's type. That function appends to the shared content and
 * resources, setting opacity before it paints. Shapes and ink also report how far they reach past
 * the box, while text returns its own bounds. At the end the content moves into the form, whose
 * box is made from those figures.
 */
#include "export/page_objects.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "export/content_writer.hpp"
#include "export/drawable.hpp"
#include "text/text_run.hpp"
#include "writer/output_document.hpp"

namespace qv {
namespace {

// The quarter-circle Bézier constant.
constexpr float kappa = 0.5522847771644592F;
// Box sides, padding and stroke widths pass through here, so a negative one counts as 0 instead of
// mirroring the drawing.
float length_of(float value) {
    return std::max(within_reach(value), 0.0F);
}

// One object's drawing: its local box, content and resources, and how far it reaches past the box.
struct ObjectDrawing {
    OutputDocument& output;
    float gw = 0, gh = 0;
    float opacity = 1;
    Bytes content;
    ContentResources resources;
    // A form is clipped to its bounding box, so strokes that leave the object's box need this
    // margin to stay visible. draw_shape and draw_ink set it; text supplies a whole box instead.
    float outset = 0;

    ContentTarget target() { return {content, resources}; }
    // Shape ends and ink points are stored as fractions of the box: (0.5, 0.5) in a 200 × 100 box
    // is (100, 50).
    Point scaled(Point p) const { return {p.x * gw, p.y * gh}; }
};

// The text is laid out before anything is painted, because the background and border need the
// final size: auto width takes the width from the layout, and the height grows past the box when
// the lines need it but never shrinks below it.
Status draw_text_box(ObjectDrawing& d, const FontRegistry& fonts, const TextProps& props, Baseline baseline,
                     RectCorners& bbox) {
    if (d.opacity < 1) QV_TRY(set_opacity(d.output, d.target(), d.opacity, d.opacity));
    const float p = length_of(props.padding);
    // The floor of 1 keeps a usable wrap width when the padding eats the box: 200 wide with
    // padding 5 wraps at 190, 8 wide with the same padding at 1.
    const TextLayout layout =
        QV_TRY(layout_or_default(fonts, props.text, props.style, props.auto_width ? Wrap::Off : Wrap::ToWidth,
                                 std::max(d.gw - 2 * p, 1.0F)));
    const float w = props.auto_width ? layout.width + 2 * p : d.gw;
    const float h = std::max(d.gh, layout.height + 2 * p);
    if (props.background) {
        fill_color_op(d.content, parse_color(*props.background));
        write_re(d.content, 0, 0, w, h);
        push_line(d.content, "f");
    }
    float t = 0;
    if (props.border_width > 0 && props.border_color) {
        t = length_of(props.border_width);
        write_stroke_color(d.content, parse_color(*props.border_color));
        write_line_width(d.content, t);
        write_re(d.content, 0, 0, w, h);
        push_line(d.content, "S");
    }
    note_font_stand_in(d.output, layout);
    write_text_run({*d.output.document, d.output.used_fonts, d.content, d.resources}, layout, p, p,
                   parse_color(props.style.color), baseline);
    const float spill = layout.width - w + 2;
    // A spill that is not a number would spoil the form's box, so the border width alone is used
    // then.
    const float o = std::isnan(spill) ? t : std::max(0.0F, std::max(t, spill));
    bbox = {-2 - o, -2 - o, w + o + 2, h + o + 2};
    return {};
}

void rounded_rect(Bytes& out, float gw, float gh, float r) {
    const float k = kappa * r;
    write_move(out, r, 0);
    write_line(out, gw - r, 0);
    write_curve(out, gw - r + k, 0, gw, r - k, gw, r);
    write_line(out, gw, gh - r);
    write_curve(out, gw, gh - r + k, gw - r + k, gh, gw - r, gh);
    write_line(out, r, gh);
    write_curve(out, r - k, gh, 0, gh - r + k, 0, gh - r);
    write_line(out, 0, r);
    write_curve(out, 0, r - k, r - k, 0, r, 0);
    push_line(out, "h");
}

// Four quarter curves starting at the rightmost point. For 100 × 50 the first goes from (100, 25)
// through (100, 38.8) and (77.6, 50) to (50, 50).
void ellipse(Bytes& out, float gw, float gh) {
    const float rx = gw / 2, ry = gh / 2, kx = kappa * rx, ky = kappa * ry;
    write_move(out, gw, ry);
    write_curve(out, gw, ry + ky, rx + kx, gh, rx, gh);
    write_curve(out, rx - kx, gh, 0, ry + ky, 0, ry);
    write_curve(out, 0, ry - ky, rx - kx, 0, rx, 0);
    write_curve(out, rx + kx, 0, gw, ry - ky, gw, ry);
    push_line(out, "h");
}

void line_or_arrow(Bytes& out, const ShapeObject& shape, const ObjectDrawing& d, float t) {
    // A missing end falls back to a corner of the box, so a shape with neither end is drawn as the
    // diagonal from top left to bottom right.
    const Point a = shape.p1 ? d.scaled(*shape.p1) : Point{0, 0};
    const Point b = shape.p2 ? d.scaled(*shape.p2) : Point{d.gw, d.gh};
    push_line(out, "1 J");
    const RgbColor colour = shape.stroke_color ? parse_color(*shape.stroke_color) : RgbColor{};
    write_stroke_color(out, colour);
    Point from = a, to = b;
    std::vector<ArrowHead> heads;
    // Both heads are computed from the full ends a and b; only the shaft is shortened, at the tip
    // and, with arrow_start, at the start as well.
    if (shape.shape == ShapeKind::Arrow) {
        heads.push_back(arrow_head(a, b, t));
        to = heads.back().shaft_end;
        if (shape.arrow_start) {
            heads.push_back(arrow_head(b, a, t));
            from = heads.back().shaft_end;
        }
    }
    write_move(out, from.x, from.y);
    write_line(out, to.x, to.y);
    push_line(out, "S");
    if (heads.empty()) return;
    push_line(out, "[] 0 d");
    // The heads are filled in the stroke's colour, which replaces any fill colour draw_shape has
    // set.
    fill_color_op(out, colour);
    for (const ArrowHead& head : heads) {
        write_move(out, head.tip.x, head.tip.y);
        write_line(out, head.left.x, head.left.y);
        write_line(out, head.right.x, head.right.y);
        push_line(out, "h f");
    }
}

// All graphics state (opacity, width, join, dash, colours) is written before the path begins,
// since PDF allows no such operators between building a path and painting it.
Status draw_shape(ObjectDrawing& d, const ShapeObject& shape) {
    Bytes& out = d.content;
    const float t = length_of(shape.stroke_width);
    // The fill's own opacity multiplies the object's: 0.5 on an object at 0.8 fills at 0.4, while
    // the stroke keeps 0.8.
    QV_TRY(
        set_opacity(d.output, d.target(), std::clamp(shape.fill_opacity, 0.0F, 1.0F) * d.opacity, d.opacity));
    write_line_width(out, t);
    push_line(out, "1 j");
    // A dash of zero length everywhere is not allowed (ISO 32000-1, 8.4.3.6); an unstroked line has none.
    if (t > 0 && shape.dash == DashStyle::Dashed)
        push_line(out, "[" + format_number(3 * t) + " " + format_number(2 * t) + "] 0 d");
    // A dash of length zero paints nothing with flat ends; the round cap turns it into a dot as
    // wide as the stroke. A width of 3 gives dots 3 wide with centres 6 apart.
    if (t > 0 && shape.dash == DashStyle::Dotted) {
        push_line(out, "[0 " + format_number(2 * t) + "] 0 d");
        push_line(out, "1 J");
    }
    const bool stroked = shape.stroke_color && t > 0, filled = shape.fill_color.has_value();
    if (stroked) write_stroke_color(out, parse_color(*shape.stroke_color));
    if (filled) fill_color_op(out, parse_color(*shape.fill_color));
    // "n" ends the path unpainted, so a rectangle or ellipse with neither stroke nor fill still
    // leaves valid content.
    const char* paint = stroked && filled ? "B" : filled ? "f" : stroked ? "S" : "n";
    d.outset = 2 + 4 * t;
    switch (shape.shape) {
    case ShapeKind::Rect: {
        // Half the shorter side is the largest radius that fits: 30 asked on a 100 × 40 box
        // becomes 20. A negative or tiny radius gives the plain rectangle.
        const float r = std::min({shape.corner_radius, d.gw / 2, d.gh / 2});
        if (r > 0.01F)
            rounded_rect(out, d.gw, d.gh, r);
        else
            write_re(out, 0, 0, d.gw, d.gh);
        push_line(out, paint);
        break;
    }
    case ShapeKind::Ellipse:
        ellipse(out, d.gw, d.gh);
        push_line(out, paint);
        break;
    case ShapeKind::Line:
    case ShapeKind::Arrow: line_or_arrow(out, shape, d, t); break;
    }
    return {};
}

// Each interior point is the control point of a quadratic curve between midpoints, written as
// the cubic that draws the same curve.
void ink_stroke(Bytes& out, const std::vector<Point>& points) {
    const std::size_t n = points.size();
    if (n == 0) return;
    write_move(out, points[0].x, points[0].y);
    // A single tap has no length to stroke; this tiny segment with the round cap set by draw_ink
    // shows as a dot.
    if (n == 1) write_line(out, points[0].x + 0.01F, points[0].y);
    if (n == 2) write_line(out, points[1].x, points[1].y);
    if (n >= 3) {
        constexpr float two_thirds = 0.6666667F;
        Point start = points[0];
        for (std::size_t j = 1; j + 1 < n; ++j) {
            const Point p = points[j], next = points[j + 1];
            // From (0, 0) with p at (30, 0) and next at (30, 30), mid is (30, 15) and the cubic's
            // control points are (20, 0) and (30, 5). Ending at midpoints makes neighbouring
            // curves share a tangent, so the line has no corners.
            const Point mid{(p.x + next.x) / 2, (p.y + next.y) / 2};
            write_curve(out, start.x + (p.x - start.x) * two_thirds, start.y + (p.y - start.y) * two_thirds,
                        mid.x + (p.x - mid.x) * two_thirds, mid.y + (p.y - mid.y) * two_thirds, mid.x, mid.y);
            start = mid;
        }
        // The curves stop at the midpoint before the last point, so a straight piece closes the
        // remaining gap.
        write_line(out, points[n - 1].x, points[n - 1].y);
    }
    push_line(out, "S");
}

Status draw_ink(ObjectDrawing& d, const InkObject& ink) {
    const float t = length_of(ink.stroke_width);
    // Multiply lets what lies under a highlighter stroke show through instead of being covered.
    QV_TRY(set_opacity(d.output, d.target(), d.opacity, d.opacity,
                       ink.highlighter ? BlendMode::Multiply : BlendMode::Normal));
    const RgbColor colour = parse_color(ink.color);
    write_stroke_color(d.content, colour);
    fill_color_op(d.content, colour);
    push_line(d.content, format_number(t) + " w 1 J 1 j");
    d.outset = t + 2;
    for (const std::vector<Point>& stroke : ink.strokes) {
        std::vector<Point> points;
        for (const Point& p : stroke) points.push_back(d.scaled(p));
        ink_stroke(d.content, points);
    }
    return {};
}

Status draw_image(ObjectDrawing& d, const ImageObject& image) {
    const AssetXObject xobject = QV_TRY(asset_image_xobject(d.output, image.asset_id));
    if (d.opacity < 1) QV_TRY(set_opacity(d.output, d.target(), d.opacity, d.opacity));
    // An image fills the unit square with its top at y = 1. The negative height sends that edge to
    // y = 0, the top of the y-down box, so the picture stands upright. The matrix is not undone
    // here, so anything drawn later in this form would be scaled by it.
    write_cm(d.content, {d.gw, 0, 0, -d.gh, 0, d.gh});
    write_do(d.content, name_xobject(d.resources, xobject.object));
    return {};
}

Status draw_markup(ObjectDrawing& d, const HighlightObject& markup) {
    QV_TRY(set_opacity(d.output, d.target(), d.opacity, d.opacity,
                       markup.style == MarkupStyle::Highlight ? BlendMode::Multiply : BlendMode::Normal));
    fill_color_op(d.content, parse_color(markup.color));
    for (const Rect& r : markup.rects) {
        const float x = r.x * d.gw, y = r.y * d.gh, w = r.w * d.gw, h = r.h * d.gh;
        // The line is 7% of the marked height but at least 0.8, so it stays visible on small text:
        // height 20 gives 1.4, height 10 gives 0.8. At height 20 the underline fills 18.6 to 20
        // and the strikeout 10.3 to 11.7.
        const float th = std::max(h * 0.07F, 0.8F);
        switch (markup.style) {
        case MarkupStyle::Highlight: write_re(d.content, x, y, w, h); break;
        case MarkupStyle::Underline: write_re(d.content, x, y + h - th, w, th); break;
        case MarkupStyle::Strikeout: write_re(d.content, x, y + 0.55F * h - th / 2, w, th); break;
        }
        push_line(d.content, "f");
    }
    return {};
}

// A sheet with a folded corner and three lines of writing; a note's opacity is not applied.
void draw_note(ObjectDrawing& d, const NoteObject& note) {
    Bytes& out = d.content;
    // The fold takes 30% of the shorter side and at least 2 points: 6 on a 20 × 24 note. It sits
    // at the bottom right, since y runs down.
    const float gw = d.gw, gh = d.gh, c = std::max(std::min(gw, gh) * 0.3F, 2.0F);
    fill_color_op(out, parse_color(note.color));
    write_stroke_color(out, {0.35F, 0.3F, 0.1F});
    write_line_width(out, 0.8F);
    write_move(out, 0, 0);
    write_line(out, gw, 0);
    write_line(out, gw, gh - c);
    write_line(out, gw - c, gh);
    write_line(out, 0, gh);
    push_line(out, "h B");
    write_move(out, gw, gh - c);
    write_line(out, gw - c, gh - c);
    write_line(out, gw - c, gh);
    push_line(out, "S");
    for (int k = 1; k <= 3; ++k) {
        write_move(out, 0.18F * gw, static_cast<float>(k) * gh / 4.5F);
        write_line(out, 0.82F * gw, static_cast<float>(k) * gh / 4.5F);
    }
    push_line(out, "S");
}

}  // namespace

ArrowHead arrow_head(Point from, Point tip, float stroke_width) {
    const float length = std::max(4 * stroke_width, 8.0F);
    const float dx = tip.x - from.x, dy = tip.y - from.y;
    // The floor avoids dividing by zero when both points coincide; the direction is then zero and
    // the whole head collapses onto the tip. From (0, 0) to (100, 0) with width 3, the length is
    // 12, the base corners are (88, 6) and (88, -6), and the shaft ends at 89.2.
    const float norm = std::max(std::hypot(dx, dy), 1e-4F);
    const Point u{dx / norm, dy / norm};
    const Point base{tip.x - length * u.x, tip.y - length * u.y};
    const Point n{-u.y * length / 2, u.x * length / 2};
    return {{tip.x - 0.9F * length * u.x, tip.y - 0.9F * length * u.y},
            tip,
            {base.x + n.x, base.y + n.y},
            {base.x - n.x, base.y - n.y}};
}

Result<std::optional<ObjectAppearance>> draw_page_object(OutputDocument& output, const FontRegistry& fonts,
                                                         const Obj& object) {
    // Leaves before anything is added to the output, so a redaction area creates no form.
    if (object.type() == ObjectType::Redaction) return std::nullopt;
    ObjectDrawing d{output,
                    length_of(object.box.w),
                    length_of(object.box.h),
                    std::isnan(object.opacity) ? 1 : std::clamp(object.opacity, 0.0F, 1.0F),
                    {},
                    {},
                    0};
    std::optional<RectCorners> text_bbox;
    if (const auto* text = object.as<TextObject>()) {
        RectCorners bbox;
        // The object's rotation, in degrees, is used only for the text's baseline; the box,
        // background and border are drawn upright in local space.
        const float turn = within_reach(object.rotation) * std::numbers::pi_v<float> / 180;
        QV_TRY(draw_text_box(
            d, fonts, text->props,
            baseline_of({std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 0, 0}), bbox));
        text_bbox = bbox;
    }
    if (const auto* shape = object.as<ShapeObject>()) QV_TRY(draw_shape(d, *shape));
    if (const auto* ink = object.as<InkObject>()) QV_TRY(draw_ink(d, *ink));
    if (const auto* image = object.as<ImageObject>()) QV_TRY(draw_image(d, *image));
    if (const auto* markup = object.as<HighlightObject>()) QV_TRY(draw_markup(d, *markup));
    if (const auto* note = object.as<NoteObject>()) draw_note(d, *note);
    const RectCorners bbox =
        text_bbox.value_or(RectCorners{-d.outset, -d.outset, d.gw + d.outset, d.gh + d.outset});
    const ObjectId form = QV_TRY(add_form_xobject(*output.document, std::move(d.content), d.resources, bbox));
    return ObjectAppearance{form, bbox};
}

}  // namespace qv
