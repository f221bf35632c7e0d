#pragma once
// The graphics and text state that content operators change, tracked while walking a list of
// operations (ISO 32000 8.4 and 9.3). Clipping is not tracked; callers that need it watch W and W*.
//
// The tracker knows nothing of fonts: it cannot advance the text matrix over a shown string by
// itself. A caller that has the glyph widths calls advance_glyph and advance_adjustment for each glyph
// and TJ number; the tracker turns them into text-space displacement (ISO 32000 9.4.4).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pdf/content.hpp"
#include "pdf/geometry.hpp"

namespace qv {

struct TextState {
    float char_spacing = 0;      // Tc
    float word_spacing = 0;      // Tw
    float horizontal_scale = 1;  // Tz / 100
    float leading = 0;           // TL
    std::string font;            // the resource name of Tf, without the slash
    float font_size = 0;         // Tf
    int render_mode = 0;         // Tr
    float rise = 0;              // Ts
};

// What q saves and Q restores.
struct GraphicsState {
    Matrix ctm;
    TextState text;
    float line_width = 1;
    // The colour paints a pattern. cs and CS name a colour space by its resource, which the tracker
    // cannot read: it knows /Pattern itself, and a caller with the resources corrects the rest.
    bool fill_is_pattern = false;
    bool stroke_is_pattern = false;
};

class GraphicsTracker {
  public:
    // q nests at most this deep; a deeper q is counted and its Q ignored, so that the state the
    // content returns to stays the right one.
    static constexpr std::size_t kMaxSaveDepth = 4096;

    explicit GraphicsTracker(Matrix initial_ctm = {});
    // Content that inherits a state, as a form XObject's does where it is drawn.
    explicit GraphicsTracker(const GraphicsState& initial);

    // Applies the state effect of one operation: q Q cm w, BT ET, Tc Tw Tz TL Tf Tr Ts, Td TD Tm T*,
    // the line moves and spacing of ' and ", and whether the colours paint a pattern (cs CS scn SCN
    // and the device colour operators). Operators without a state effect, and operations
    // whose operands do not fit (operands_fit), leave the state unchanged; a malformed ' or " still
    // moves to the next line, and an operator that takes no operands ignores stray ones. More
    // operands than an operator takes are read as viewers read them (read_operands).
    void apply(const Operation& operation);

    const GraphicsState& state() const { return state_; }

    // What operations leave to a caller that reads resources: the font an ExtGState sets, and a named
    // colour space that turns out to be a pattern.
    void set_font(std::string name, float size);
    void set_pattern(bool fill, bool is_pattern);
    bool in_text() const { return in_text_; }
    std::size_t save_depth() const { return stack_.size() + overflow_; }

    const Matrix& text_matrix() const { return text_matrix_; }
    const Matrix& text_line_matrix() const { return line_matrix_; }

    // Text space to device (user) space for the next glyph: [Tfs·Th 0 0 Tfs 0 Trise] × Tm × CTM.
    Matrix text_rendering_matrix() const;

    // Moves the text matrix past one glyph whose width is in text-space units per unit of font size
    // (the font's width / 1000); word spacing applies when the glyph is the single-byte code 32.
    void advance_glyph(float width, bool is_single_byte_space);

    // Moves the text matrix by a number of a TJ array (thousandths of a unit of text space, subtracted).
    void advance_adjustment(float tj_number);

  private:
    void move_line(float tx, float ty);
    void save();
    void restore();

    GraphicsState state_;
    std::vector<GraphicsState> stack_;
    std::size_t overflow_ = 0;
    bool in_text_ = false;
    Matrix text_matrix_;
    Matrix line_matrix_;
};

// How decoded content leaves the graphics state stack, counted as a viewer runs it: damage is
// skipped, and a passed limit ends the count where it stands. Content placed inside a q ... Q of the
// export needs as many extra q before it as it has unmatched Q, or it pops the export's own state,
// and as many extra Q after it as it leaves open, or its state lands on what the export adds.
struct SaveBalance {
    std::size_t unmatched_restores = 0;  // Q with no q of the content's own open
    std::size_t unclosed_saves = 0;      // q still open at its end

    bool operator==(const SaveBalance&) const = default;
};
SaveBalance save_balance(ByteView content);
// The same count over operations already read.
SaveBalance save_balance(const std::vector<Operation>& operations);

}  // namespace qv
