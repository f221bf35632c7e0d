// Paths under the areas. Construction is held back until the path is painted; then each subpath
// mostly covered by the areas is dropped, and what cannot be cut safely raises the raster flag.

#include <cmath>
#include <optional>
#include <span>
#include <vector>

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

// The corners, in page space, where a subpath of straight edges turns: its points without repeats,
// without a last point back on the first, and without points that go on straight in the direction
// they came. None for a subpath that does not begin with its own point, or that holds a curve or a
// rectangle.
std::optional<std::vector<Point>> straight_corners(std::span<const Operation> operations, const Matrix& ctm) {
    if (operations.empty() || operations.front().op != Operator::MoveTo) return std::nullopt;
    std::vector<Point> points;
    for (const Operation& operation : operations) {
        if (operation.op == Operator::ClosePath || operation.op == Operator::Clip ||
            operation.op == Operator::ClipEvenOdd)
            continue;
        if (operation.op != Operator::MoveTo && operation.op != Operator::LineTo) return std::nullopt;
        const auto& ops = operation.operands;
        const Point p = apply(ctm, {number(ops[ops.size() - 2]), number(ops[ops.size() - 1])});
        if (std::isnan(p.x) || std::isnan(p.y)) return std::nullopt;
        if (points.empty() || p.x != points.back().x || p.y != points.back().y) points.push_back(p);
    }
    if (points.size() > 1 && points.back().x == points.front().x && points.back().y == points.front().y)
        points.pop_back();
    for (bool removed = true; removed && points.size() > 2;) {
        removed = false;
        for (std::size_t i = 0; i < points.size() && points.size() > 2; ++i) {
            const Point a = points[(i + points.size() - 1) % points.size()], b = points[i],
                        c = points[(i + 1) % points.size()];
            const float ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
            const float cross = ux * vy - uy * vx, dot = ux * vx + uy * vy;
            const float scale = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
            if (dot > 0 && std::abs(cross) <= 1e-5F * scale) {
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
        }
    }
    return points;
}

// Whether a subpath partly under the areas may stay as it is: a few straight edges, whose part under
// an area follows from what lies outside it. More than six operations still qualify when they turn at
// four corners at most, none of them under an area: a rectangle drawn from the middle of a side, or
// with its closing edge drawn twice.
bool few_straight_edges(std::span<const Operation> operations, const Matrix& ctm,
                        std::span<const RedactionArea> areas) {
    for (const Operation& operation : operations)
        if (is_curve(operation.op)) return false;
    if (operations.size() <= 6) return true;
    const std::optional<std::vector<Point>> corners = straight_corners(operations, ctm);
    if (!corners || corners->size() > 4) return false;
    for (const Point corner : *corners)
        if (inside_any(corner, areas)) return false;
    return true;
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
        const std::span<const Operation> operations(pending_.data() + subpaths_[i].first,
                                                    end - subpaths_[i].first);
        if (redacting() && !few_straight_edges(operations, tracker_.state().ctm, plan_.areas))
            raise("shape partly under an area");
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
    edited();
}

}  // namespace qv
