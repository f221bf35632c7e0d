// Paths under the areas. Construction is held back until the path is painted; then each subpath
// mostly covered by the areas is dropped, and what cannot be cut safely raises the raster flag.

#include <cmath>

#include "redact/walk.hpp"

namespace qv {
namespace {

float number(const QPDFObjectHandle& operand) {
    QPDFObjectHandle copy = operand;
    return float(copy.getNumericValue());
}

bool is_curve(Operator op) {
    return op == Operator::CurveTo || op == Operator::CurveToV || op == Operator::CurveToY;
}

// How much of a box the areas cover, areas that overlap each other counted once each.
float coverage(const RectCorners& box, std::span<const RedactionArea> areas) {
    float covered = 0;
    for (const RedactionArea& area : areas)
        covered += std::max(0.0F, std::min(box.x1, area.x1) - std::max(box.x0, area.x0)) *
                   std::max(0.0F, std::min(box.y1, area.y1) - std::max(box.y0, area.y0));
    return covered / std::max(box.width() * box.height(), 0.0001F);
}

}  // namespace

void Walk::join(float x, float y) {
    if (subpaths_.empty()) return;
    const Point p = apply(tracker_.state().ctm, {x, y});
    RectCorners& b = subpaths_.back().bounds;
    if (!std::isnan(p.x)) {
        b.x0 = std::min(b.x0, p.x);
        b.x1 = std::max(b.x1, p.x);
    }
    if (!std::isnan(p.y)) {
        b.y0 = std::min(b.y0, p.y);
        b.y1 = std::max(b.y1, p.y);
    }
}

bool Walk::hold_path(const Operation& operation) {
    const OperatorGroup group = operator_group(operation.op);
    if (group != OperatorGroup::PathConstruction && group != OperatorGroup::Clipping) return false;
    if (!operation.operands_fit()) return false;  // copied as it is
    const auto& ops = operation.operands;
    switch (operation.op) {
    case Operator::MoveTo:
        subpaths_.push_back({pending_.size()});
        cx_ = number(ops[0]);
        cy_ = number(ops[1]);
        join(cx_, cy_);
        break;
    case Operator::Rectangle: {
        subpaths_.push_back({pending_.size()});
        const float x = number(ops[0]), y = number(ops[1]), w = number(ops[2]), h = number(ops[3]);
        join(x, y);
        join(x + w, y);
        join(x, y + h);
        join(x + w, y + h);
        cx_ = x;
        cy_ = y;
        break;
    }
    case Operator::LineTo:
    case Operator::CurveTo:
    case Operator::CurveToV:
    case Operator::CurveToY:
        if (subpaths_.empty()) {
            subpaths_.push_back({pending_.size()});
            join(cx_, cy_);
        }
        for (std::size_t i = 0; i + 1 < ops.size(); i += 2) join(number(ops[i]), number(ops[i + 1]));
        cx_ = number(ops[ops.size() - 2]);
        cy_ = number(ops[ops.size() - 1]);
        break;
    case Operator::Clip:
    case Operator::ClipEvenOdd: clip_pending_ = true; break;
    default: break;
    }
    pending_.push_back(operation);
    return true;
}

void Walk::paint_path(const Operation& operation) {
    const Operator op = operation.op;
    const bool fills = op != Operator::Stroke && op != Operator::CloseStroke && op != Operator::EndPath;
    const bool strokes = op == Operator::Stroke || op == Operator::CloseStroke ||
                         op == Operator::FillStroke || op == Operator::FillStrokeEvenOdd ||
                         op == Operator::CloseFillStroke || op == Operator::CloseFillStrokeEvenOdd;
    const GraphicsState& state = tracker_.state();
    float widen = 0;
    if (strokes) {
        const Matrix& m = state.ctm;
        widen = 0.5F * std::max(state.line_width, 1.0F) *
                (std::sqrt(m.a * m.a + m.b * m.b) + std::sqrt(m.c * m.c + m.d * m.d)) / 2;
    }
    bool overlap = false;
    for (const Subpath& subpath : subpaths_) {
        const RectCorners& b = subpath.bounds;
        if (overlaps_any({b.x0 - widen, b.y0 - widen, b.x1 + widen, b.y1 + widen}, plan_.areas)) {
            overlap = true;
            break;
        }
    }
    bool keep = !overlap || op == Operator::EndPath || collecting();
    if (!keep) {
        const bool pattern = (fills && state.fill_is_pattern) || (strokes && state.stroke_is_pattern);
        if (redacting() && (pattern || clip_pending_))
            raise(clip_pending_ ? "clipping path over an area" : "pattern-painted path over an area");
        keep = clip_pending_ || plan_.purpose == RedactionPurpose::Erase;
    }
    if (keep) {
        for (const Operation& held : pending_) emit(held);
        emit(operation);
    } else {
        cut_path(operation, widen);
    }
    pending_.clear();
    subpaths_.clear();
    clip_pending_ = false;
    apply_state(operation);
}

void Walk::cut_path(const Operation& paint, float widen) {
    std::vector<bool> dropped(subpaths_.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < subpaths_.size(); ++i) {
        const RectCorners& b = subpaths_[i].bounds;
        const RectCorners box{b.x0 - widen, b.y0 - widen, b.x1 + widen, b.y1 + widen};
        if (!overlaps_any(box, plan_.areas)) continue;
        const std::size_t end = i + 1 < subpaths_.size() ? subpaths_[i + 1].first : pending_.size();
        if (coverage(box, plan_.areas) >= 0.5F) {
            dropped[i] = any = true;
            continue;
        }
        // A shape partly inside an area that is more than a few straight edges cannot be cut here.
        bool curved = false;
        for (std::size_t k = subpaths_[i].first; k < end; ++k) curved = curved || is_curve(pending_[k].op);
        if (redacting() && (curved || end - subpaths_[i].first > 6)) raise("shape partly under an area");
    }
    if (!any) {
        for (const Operation& held : pending_) emit(held);
        emit(paint);
        return;
    }
    bool kept_any = false;
    for (std::size_t i = 0; i < subpaths_.size(); ++i) {
        if (dropped[i]) continue;
        const std::size_t end = i + 1 < subpaths_.size() ? subpaths_[i + 1].first : pending_.size();
        for (std::size_t k = subpaths_[i].first; k < end; ++k) emit(pending_[k]);
        kept_any = true;
    }
    emit(kept_any ? paint : Operation(Operator::EndPath));
    changed_ = true;
}

}  // namespace qv
