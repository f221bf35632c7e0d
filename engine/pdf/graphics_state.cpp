#include "pdf/graphics_state.hpp"

#include "pdf/objects.hpp"

namespace qv {

namespace {

// The operands as numbers when there are exactly n of them and all are numbers.
std::optional<std::vector<float>> numbers_of(const Operation& operation, std::size_t n) {
    if (operation.operands.size() != n) return std::nullopt;
    std::vector<float> numbers = operand_numbers(operation.operands);
    if (numbers.size() != n) return std::nullopt;
    return numbers;
}

}  // namespace

GraphicsTracker::GraphicsTracker(Matrix initial_ctm) {
    state_.ctm = initial_ctm;
}

void GraphicsTracker::move_line(float tx, float ty) {
    line_matrix_ = concat_matrix(Matrix::translation(tx, ty), line_matrix_);
    text_matrix_ = line_matrix_;
}

void GraphicsTracker::apply(const Operation& operation) {
    const std::string& op = operation.op;
    const auto one = [&]() { return numbers_of(operation, 1); };
    TextState& text = state_.text;

    if (op == "q") {
        if (stack_.size() < kMaxSaveDepth)
            stack_.push_back(state_);
        else
            ++overflow_;
    } else if (op == "Q") {
        if (overflow_ > 0) {
            --overflow_;
        } else if (!stack_.empty()) {
            state_ = std::move(stack_.back());
            stack_.pop_back();
        }
    } else if (op == "cm") {
        if (auto m = numbers_of(operation, 6))
            state_.ctm = concat_matrix(*matrix_from_numbers(*m), state_.ctm);
    } else if (op == "w") {
        if (auto n = one()) state_.line_width = (*n)[0];
    } else if (op == "BT") {
        in_text_ = true;
        text_matrix_ = line_matrix_ = Matrix{};
    } else if (op == "ET") {
        in_text_ = false;
    } else if (op == "Tc") {
        if (auto n = one()) text.char_spacing = (*n)[0];
    } else if (op == "Tw") {
        if (auto n = one()) text.word_spacing = (*n)[0];
    } else if (op == "Tz") {
        if (auto n = one()) text.horizontal_scale = (*n)[0] / 100;
    } else if (op == "TL") {
        if (auto n = one()) text.leading = (*n)[0];
    } else if (op == "Tr") {
        if (auto n = one()) text.render_mode = int((*n)[0]);
    } else if (op == "Ts") {
        if (auto n = one()) text.rise = (*n)[0];
    } else if (op == "Tf") {
        if (operation.operands.size() != 2) return;
        QPDFObjectHandle name = operation.operands[0], size = operation.operands[1];
        if (name.isName() && size.isNumber()) {
            text.font = name.getName().substr(1);
            text.font_size = float(size.getNumericValue());
        }
    } else if (op == "Td") {
        if (auto n = numbers_of(operation, 2)) move_line((*n)[0], (*n)[1]);
    } else if (op == "TD") {
        if (auto n = numbers_of(operation, 2)) {
            text.leading = -(*n)[1];
            move_line((*n)[0], (*n)[1]);
        }
    } else if (op == "Tm") {
        if (auto n = numbers_of(operation, 6)) text_matrix_ = line_matrix_ = *matrix_from_numbers(*n);
    } else if (op == "T*" || op == "'") {
        move_line(0, -text.leading);
    } else if (op == "\"") {
        if (operation.operands.size() == 3) {
            const std::vector<float> n = operand_numbers(std::span(operation.operands).first(2));
            if (n.size() == 2) {
                text.word_spacing = n[0];
                text.char_spacing = n[1];
            }
        }
        move_line(0, -text.leading);
    }
}

Matrix GraphicsTracker::text_rendering_matrix() const {
    const TextState& text = state_.text;
    const Matrix font_space{text.font_size * text.horizontal_scale, 0, 0, text.font_size, 0, text.rise};
    return concat_matrix(concat_matrix(font_space, text_matrix_), state_.ctm);
}

void GraphicsTracker::advance_glyph(float width, bool is_single_byte_space) {
    const TextState& text = state_.text;
    const float spacing = text.char_spacing + (is_single_byte_space ? text.word_spacing : 0);
    const float tx = (width * text.font_size + spacing) * text.horizontal_scale;
    text_matrix_ = concat_matrix(Matrix::translation(tx, 0), text_matrix_);
}

void GraphicsTracker::advance_adjustment(float tj_number) {
    const TextState& text = state_.text;
    const float tx = -tj_number / 1000 * text.font_size * text.horizontal_scale;
    text_matrix_ = concat_matrix(Matrix::translation(tx, 0), text_matrix_);
}

}  // namespace qv
