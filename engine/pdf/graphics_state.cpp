/*
 * Replays content operations on a running graphics state. apply() first settles which operands
 * count, then changes either state_, which q and Q copy and put back, or the text and line
 * matrices, which live outside it and are untouched by q and Q. Both text positioning and line
 * moves go through move_line(), while glyph advances move the text matrix alone. The
 * save_balance() functions run a tracker over a whole content and read its save depth to count q
 * and Q that have no partner.
 */
#include "pdf/graphics_state.hpp"

#include <span>

namespace qv {

namespace {

// The operands of an operation whose shape is numbers only, checked by operands_fit.
float number(std::span<const QPDFObjectHandle> operands, std::size_t i) {
    QPDFObjectHandle operand = operands[i];  // qpdf's accessors are not const
    return float(operand.getNumericValue());
}

Matrix matrix_of(std::span<const QPDFObjectHandle> operands) {
    return {number(operands, 0), number(operands, 1), number(operands, 2),
            number(operands, 3), number(operands, 4), number(operands, 5)};
}

}  // namespace

GraphicsTracker::GraphicsTracker(Matrix initial_ctm) {
    state_.ctm = initial_ctm;
}

GraphicsTracker::GraphicsTracker(const GraphicsState& initial) : state_(initial) {}

void GraphicsTracker::set_font(std::string name, float size) {
    state_.text.font = std::move(name);
    state_.text.font_size = size;
}

void GraphicsTracker::set_pattern(bool fill, bool is_pattern) {
    (fill ? state_.fill_is_pattern : state_.stroke_is_pattern) = is_pattern;
}

// The move is applied in the coordinates of the current line's start, not from where the last
// glyph ended, so it builds on line_matrix_ and then resets text_matrix_ to it.
void GraphicsTracker::move_line(float tx, float ty) {
    line_matrix_ = concat_matrix(Matrix::translation(tx, ty), line_matrix_);
    text_matrix_ = line_matrix_;
}

// At the limit the state is not copied, only counted: the 4097th nested q raises overflow_ to 1
// and leaves stack_ at 4096 entries.
void GraphicsTracker::save() {
    if (stack_.size() < kMaxSaveDepth)
        stack_.push_back(state_);
    else
        ++overflow_;
}

void GraphicsTracker::restore() {
    // Overflowed saves are the innermost ones, so they are used up before the stack is popped. A Q
    // with nothing open changes nothing.
    if (overflow_ > 0) {
        --overflow_;
    } else if (!stack_.empty()) {
        state_ = std::move(stack_.back());
        stack_.pop_back();
    }
}

void GraphicsTracker::apply(const Operation& operation) {
    // Viewers run an operator that takes nothing whatever stray operands precede it, so q and Q count
    // as a reader would count them.
    // Operands beyond those the operator takes are read as viewers read them.
    const std::span<const QPDFObjectHandle> operands =
        read_operands(operation.op, operation.operands).operands;
    // Past this test the cases below index the operands without further checks, so a new case that
    // reads operands needs a shape that operands_fit() can vouch for.
    if (operand_shape(operation.op) != OperandShape::None && !operands_fit(operation.op, operands)) {
        // ' and " still move to the next line when what they would show is malformed.
        if (operation.op == Operator::NextLineShowText || operation.op == Operator::NextLineSpacingShowText)
            move_line(0, -state_.text.leading);
        return;
    }
    TextState& text = state_.text;
    const auto n = [&](std::size_t i) { return number(operands, i); };
    switch (operation.op) {
    case Operator::Save: save(); break;
    case Operator::Restore: restore(); break;
    case Operator::ConcatMatrix: state_.ctm = concat_matrix(matrix_of(operands), state_.ctm); break;
    case Operator::SetLineWidth: state_.line_width = n(0); break;
    case Operator::BeginText:
        in_text_ = true;
        // BT resets both matrices but not the text parameters: font, spacing and leading sit in
        // state_ and carry over from one text object to the next.
        text_matrix_ = line_matrix_ = Matrix{};
        break;
    case Operator::EndText: in_text_ = false; break;
    case Operator::SetCharSpacing: text.char_spacing = n(0); break;
    case Operator::SetWordSpacing: text.word_spacing = n(0); break;
    case Operator::SetHorizontalScale: text.horizontal_scale = n(0) / 100; break;
    case Operator::SetLeading: text.leading = n(0); break;
    // The range is tested on the float before the cast, because converting a float that int cannot
    // hold is undefined. A value such as 7.5 passes and is truncated to 7.
    case Operator::SetRenderMode:
        // Modes are 0 to 7 (ISO 32000 9.3.6); another number, however large, is no mode.
        if (n(0) >= 0 && n(0) < 8) text.render_mode = int(n(0));
        break;
    case Operator::SetRise: text.rise = n(0); break;
    case Operator::SetFont:
        // qpdf returns names with their slash, so "/F1" is stored as "F1".
        text.font = QPDFObjectHandle(operands[0]).getName().substr(1);
        text.font_size = n(1);
        break;
    case Operator::MoveText: move_line(n(0), n(1)); break;
    case Operator::SetFillColourSpace:
    case Operator::SetStrokeColourSpace:
        set_pattern(operation.op == Operator::SetFillColourSpace,
                    QPDFObjectHandle(operands[0]).getName() == "/Pattern");
        break;
    case Operator::SetFillColourPattern:
    case Operator::SetStrokeColourPattern:
        // The last operand decides: "0.5 /P1 scn" selects a pattern, "0.1 0.2 0.3 scn" a plain
        // colour.
        set_pattern(operation.op == Operator::SetFillColourPattern,
                    QPDFObjectHandle(operands.back()).isName());
        break;
    case Operator::SetFillGray:
    case Operator::SetFillRgb:
    case Operator::SetFillCmyk: state_.fill_is_pattern = false; break;
    case Operator::SetStrokeGray:
    case Operator::SetStrokeRgb:
    case Operator::SetStrokeCmyk: state_.stroke_is_pattern = false; break;
    case Operator::MoveTextSetLeading:
        // "0 -14 TD" sets the leading to 14 and moves down by 14, so a following T* moves down by
        // the same distance again.
        text.leading = -n(1);
        move_line(n(0), n(1));
        break;
    case Operator::SetTextMatrix: text_matrix_ = line_matrix_ = matrix_of(operands); break;
    case Operator::NextLine:
    case Operator::NextLineShowText: move_line(0, -text.leading); break;
    case Operator::NextLineSpacingShowText:
        text.word_spacing = n(0);
        text.char_spacing = n(1);
        move_line(0, -text.leading);
        break;
    default: break;
    }
}

Matrix GraphicsTracker::text_rendering_matrix() const {
    const TextState& text = state_.text;
    // Horizontal scale affects x alone: size 12 at scale 0.5 gives a = 6 and d = 12. The rise is
    // the y offset, applied before the text matrix.
    const Matrix font_space{text.font_size * text.horizontal_scale, 0, 0, text.font_size, 0, text.rise};
    return concat_matrix(concat_matrix(font_space, text_matrix_), state_.ctm);
}

// With width 0.5, size 12, character spacing 1, word spacing 2 and scale 1, a space moves by 0.5 ·
// 12 + 1 + 2 = 9. line_matrix_ stays put, so the next line still starts under this one's
// beginning.
void GraphicsTracker::advance_glyph(float width, bool is_single_byte_space) {
    const TextState& text = state_.text;
    const float spacing = text.char_spacing + (is_single_byte_space ? text.word_spacing : 0);
    const float tx = (width * text.font_size + spacing) * text.horizontal_scale;
    text_matrix_ = concat_matrix(Matrix::translation(tx, 0), text_matrix_);
}

void GraphicsTracker::advance_adjustment(float tj_number) {
    const TextState& text = state_.text;
    // A positive number moves back: 250 at size 12 and scale 1 gives -3.
    const float tx = -tj_number / 1000 * text.font_size * text.horizontal_scale;
    text_matrix_ = concat_matrix(Matrix::translation(tx, 0), text_matrix_);
}

SaveBalance save_balance(ByteView content) {
    ContentReader reader(content, {}, ContentDamage::Skip);
    GraphicsTracker tracker;
    SaveBalance balance;
    // The loop ends on a failed read as well as at the end of the content, and the counts so far
    // are returned in both cases.
    for (Result<std::optional<Operation>> operation = reader.next(); operation && *operation;
         operation = reader.next()) {
        // The depth is read before apply(), which would already have popped the entry. For "Q q q
        // Q" the result is one unmatched restore and one unclosed save.
        if ((*operation)->op == Operator::Restore && tracker.save_depth() == 0) ++balance.unmatched_restores;
        tracker.apply(**operation);
    }
    balance.unclosed_saves = tracker.save_depth();
    return balance;
}

SaveBalance save_balance(const std::vector<Operation>& operations) {
    GraphicsTracker tracker;
    SaveBalance balance;
    for (const Operation& operation : operations) {
        if (operation.op == Operator::Restore && tracker.save_depth() == 0) ++balance.unmatched_restores;
        tracker.apply(operation);
    }
    balance.unclosed_saves = tracker.save_depth();
    return balance;
}

}  // namespace qv
