#include "fontmetrics/font_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fontmetrics/font_entries.hpp"
#include "pdf/content.hpp"
#include "pdf/graphics_state.hpp"
#include "pdf/objects.hpp"
#include "pdf/streams.hpp"

namespace qv {
namespace {

// Glyph procedures measured for a font whose FontBBox says nothing; past this the font's extent is
// left unknown rather than read at any cost.
constexpr std::size_t kMaxMeasuredProcedures = 512;
constexpr std::size_t kMaxProcedureBytes = std::size_t{1} << 20;

class Extent {
  public:
    void add(float x, float y) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            unknown_ = true;
            return;
        }
        box_ = box_ ? RectCorners{std::min(box_->x0, x), std::min(box_->y0, y), std::max(box_->x1, x),
                                  std::max(box_->y1, y)}
                    : RectCorners{x, y, x, y};
    }
    void add(const RectCorners& box) {
        add(box.x0, box.y0);
        add(box.x1, box.y1);
    }
    void add_through(const Matrix& m, const RectCorners& box) { add(transform_rect_bounds(m, box)); }
    void set_unknown() { unknown_ = true; }
    bool unknown() const { return unknown_; }
    const std::optional<RectCorners>& box() const { return box_; }

  private:
    std::optional<RectCorners> box_;
    bool unknown_ = false;
};

float number_at(const Operation& operation, std::size_t i) {
    QPDFObjectHandle operand = operation.operands[i];
    return float(operand.getNumericValue());
}

// What one glyph procedure draws, in glyph space, added to the extent: its path points (widened by
// the line width, since they may be stroked) and the unit square of its images and forms. Text
// (whose fonts this reading does not follow), shadings (which fill the clip) and content that
// cannot be read leave the extent unknown.
void measure_procedure(QPDFObjectHandle procedure, Extent& extent) {
    if (!procedure.isStream()) return;
    Result<Bytes> bytes = decode_stream_data(procedure, kMaxProcedureBytes);
    Result<std::vector<Operation>> operations =
        bytes ? parse_content(*bytes) : Result<std::vector<Operation>>(fail(bytes.error()));
    if (!operations) {
        extent.set_unknown();
        return;
    }
    GraphicsTracker tracker;
    const auto point = [&](float x, float y) {
        const GraphicsState& state = tracker.state();
        const float w = state.line_width / 2;
        extent.add_through(state.ctm, {x - w, y - w, x + w, y + w});
    };
    for (const Operation& operation : *operations) {
        if (!operation.operands_fit() && operation.op != Operator::Unknown &&
            operand_shape(operation.op) != OperandShape::None) {
            tracker.apply(operation);
            continue;
        }
        switch (operation.op) {
        case Operator::MoveTo:
        case Operator::LineTo: point(number_at(operation, 0), number_at(operation, 1)); break;
        case Operator::CurveTo:
        case Operator::CurveToV:
        case Operator::CurveToY:
            // A Bézier curve lies inside the hull of its control points.
            for (std::size_t i = 0; i + 1 < operation.operands.size(); i += 2)
                point(number_at(operation, i), number_at(operation, i + 1));
            break;
        case Operator::Rectangle: {
            const float x = number_at(operation, 0), y = number_at(operation, 1);
            point(x, y);
            point(x + number_at(operation, 2), y + number_at(operation, 3));
            break;
        }
        case Operator::PaintXObject:
        case Operator::InlineImage: extent.add_through(tracker.state().ctm, {0, 0, 1, 1}); break;
        case Operator::PaintShading: extent.set_unknown(); break;
        default:
            if (operator_group(operation.op) == OperatorGroup::TextShowing) extent.set_unknown();
            break;
        }
        tracker.apply(operation);
    }
}

// A FontBBox of zeros makes no claim on where the glyphs draw (ISO 32000 9.6.5): their procedures
// are measured instead.
bool says_nothing(const std::vector<float>& box) {
    return box.size() < 4 || box[0] == box[2] || box[1] == box[3];
}

}  // namespace

void read_type3_font(QPDF& doc, const QPDFObjectHandle& font, FontMetrics& metrics) {
    metrics.default_width = 0;
    // Until the glyphs' reach is known, nothing is assumed of it.
    metrics.glyph_extent_unknown = true;
    const std::optional<Matrix> read_matrix = matrix_from_numbers(
        read_number_array(doc, font_entry(doc, font, "/FontMatrix")).value_or(std::vector<float>{}));
    const Matrix matrix = read_matrix.value_or(Matrix{0.001F, 0, 0, 0.001F, 0, 0});
    // Advances are horizontal: a width moves the text by its x through the matrix.
    if (read_first_char_widths(doc, font, matrix.a, metrics.widths)) metrics.widths_estimated = false;

    Extent extent;
    const std::vector<float> box =
        read_number_array(doc, font_entry(doc, font, "/FontBBox")).value_or(std::vector<float>{});
    if (!says_nothing(box)) {
        extent.add({std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
                    std::max(box[1], box[3])});
    } else {
        QPDFObjectHandle procedures = resolve_object(doc, font_entry(doc, font, "/CharProcs"));
        if (procedures.isDictionary()) {
            const std::map<std::string, QPDFObjectHandle> all = procedures.getDictAsMap();
            if (all.size() > kMaxMeasuredProcedures) return;
            for (const auto& [name, procedure] : all)
                measure_procedure(resolve_object(doc, procedure), extent);
        }
    }
    if (extent.unknown()) return;
    if (extent.box()) {
        // Through the whole matrix: a translation or a skew moves the glyphs off their origin.
        const RectCorners reach = transform_rect_bounds(matrix, *extent.box());
        if (!std::isfinite(reach.x0) || !std::isfinite(reach.x1) || !std::isfinite(reach.y0) ||
            !std::isfinite(reach.y1))
            return;
        metrics.ascent = std::max(reach.y1, 0.7F);
        metrics.descent = std::min(reach.y0, -0.15F);
        metrics.glyph_x_extent = std::pair{reach.x0, reach.x1};
    }
    metrics.glyph_extent_unknown = false;
}

}  // namespace qv
