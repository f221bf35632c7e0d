#include "redact/redact_content.hpp"

#include <exception>
#include <optional>

#include "pdf/objects.hpp"
#include "redact/resources.hpp"
#include "redact/walk.hpp"

namespace qv {

RedactedContent redact_content(RedactionPlan& plan, const std::vector<Operation>& operations,
                               const QPDFObjectHandle& resources, const Matrix& base, int depth) {
    WalkStart start;
    start.state.ctm = base;
    return walk_content(plan, operations, resources, start, depth);
}

RedactedContent walk_content(RedactionPlan& plan, const std::vector<Operation>& operations,
                             const QPDFObjectHandle& resources, const WalkStart& start, int depth) {
    Walk walk(plan, resources, start, depth, operations.size());
    for (const Operation& operation : operations) {
        if ((plan.stop_when_raised && plan.needs_raster) || plan.collection_full) break;
        walk.step(operation);
    }
    return walk.finish();
}

Walk::Walk(RedactionPlan& plan, const QPDFObjectHandle& resources, const WalkStart& start, int depth,
           std::size_t size)
    : plan_(plan), resources_(resources), depth_(depth), tracker_(start.state), font_(start.font) {
    if (!collecting()) out_.reserve(size);
}

void Walk::flush_run() {
    if (plan_.removed_run.empty()) return;
    plan_.removed_texts.push_back(std::move(plan_.removed_run));
    plan_.removed_run.clear();
}

void Walk::apply_state(const Operation& operation) {
    const std::size_t before = tracker_.save_depth();
    tracker_.apply(operation);
    const std::size_t after = tracker_.save_depth();
    // The font's metrics are saved and restored with the tracker's state, past its depth bound too.
    if (after > before && after <= GraphicsTracker::kMaxSaveDepth) saved_fonts_.push_back(font_);
    if (after < before && before <= GraphicsTracker::kMaxSaveDepth && !saved_fonts_.empty()) {
        font_ = std::move(saved_fonts_.back());
        saved_fonts_.pop_back();
    }
}

void Walk::step(const Operation& written) {
    // Operands beyond those an operator takes are read, and written back, as viewers read them, so
    // that the content left reads one way in every reader. Where readers disagree on what the
    // operation draws, no reading is safe to trust.
    std::optional<Operation> trimmed;
    const ReadOperands read = read_operands(written.op, written.operands);
    if (read.reading == OperandReading::Last) {
        trimmed.emplace(written);
        trimmed->operands.assign(read.operands.begin(), read.operands.end());
        trimmed->reading = OperandReading::Last;
    }
    const Operation& operation = trimmed ? *trimmed : written;
    if (operation.reading == OperandReading::Last) edited();
    if (read.reading == OperandReading::Disputed && redacting()) {
        plan_.disputed_reading = true;
        raise("content that readers read differently");
    }
    // A damaged object deep in the file makes qpdf throw; what could not be read may hide anything.
    try {
        if (hold_path(operation)) return;
        switch (operation.op) {
        case Operator::BeginText:
        case Operator::EndText:
            flush_run();
            apply_state(operation);
            emit(operation);
            return;
        case Operator::SetFont: set_font(operation); return;
        case Operator::SetExtGState: ext_gstate(operation); return;
        case Operator::SetFillColourSpace:
        case Operator::SetStrokeColourSpace:
            apply_state(operation);
            if (operation.operands_fit()) {
                // A named colour space is a pattern when its resource is /Pattern or [/Pattern ...].
                QPDFObjectHandle space = resource_entry(plan_.document, resources_, "/ColorSpace",
                                                        QPDFObjectHandle(operation.operands[0]).getName());
                if (plan_.document != nullptr) space = resolve_object(*plan_.document, space);
                if (space.isArray() && space.getArrayNItems() > 0) space = space.getArrayItem(0);
                if (space.isName() && space.getName() == "/Pattern")
                    tracker_.set_pattern(operation.op == Operator::SetFillColourSpace, true);
            }
            emit(operation);
            return;
        case Operator::ShowText:
        case Operator::ShowTextAdjusted:
        case Operator::NextLineShowText:
        case Operator::NextLineSpacingShowText: show_text(operation); return;
        case Operator::PaintShading:
            // A shading fills the whole clip, which the walk does not follow.
            if (redacting()) raise("shading");
            emit(operation);
            return;
        case Operator::PaintXObject: paint_xobject(operation); return;
        case Operator::InlineImage: inline_image(operation); return;
        case Operator::BeginMarkedProperties:
            note_marked(operation);
            marked_content(operation);
            return;
        case Operator::BeginMarked:
        case Operator::EndMarked:
            note_marked(operation);
            apply_state(operation);
            emit(operation);
            if (operation.op == Operator::BeginMarked)
                sections_.emplace_back();
            else if (!sections_.empty())
                close_section();
            return;
        default:
            if (operator_group(operation.op) == OperatorGroup::PathPainting) {
                paint_path(operation);
                return;
            }
            apply_state(operation);
            emit(operation);
            return;
        }
    } catch (const std::exception&) {
        raise("unreadable object");
        emit(operation);
    }
}

RedactedContent Walk::finish() {
    flush_run();
    while (!sections_.empty()) close_section();  // a section left open ends with the content
    if (!pending_.empty()) edited();             // a path never painted draws nothing
    pending_.clear();
    if (!replaced_names_.empty()) {
        std::set<std::string> drawn;
        for (const Operation& operation : out_)
            if (operation.op == Operator::PaintXObject && operation.operands_fit())
                drawn.insert(QPDFObjectHandle(operation.operands[0]).getName());
        for (const std::string& name : replaced_names_)
            if (!drawn.contains(name)) remove_resource(plan_.document, resources_, "/XObject", name);
    }
    return {std::move(out_), changed_};
}

}  // namespace qv
