#pragma once
// The walk behind redact_content, shared by the files that handle each kind of content: the state
// tracker with the font metrics beside it, the pending path, and the operations written so far.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "fontmetrics/font_metrics.hpp"
#include "pdf/graphics_state.hpp"
#include "redact/redact_content.hpp"

namespace qv {

// Where a walk starts: a page's content from the base matrix alone, a form's from the state where
// it is drawn.
struct WalkStart {
    GraphicsState state;
    std::shared_ptr<const FontMetrics> font;
};

RedactedContent walk_content(RedactionPlan& plan, const std::vector<Operation>& operations,
                             const QPDFObjectHandle& resources, const WalkStart& start, int depth);

class Walk {
  public:
    Walk(RedactionPlan& plan, const QPDFObjectHandle& resources, const WalkStart& start, int depth,
         std::size_t size);

    void step(const Operation& operation);
    RedactedContent finish();

  private:
    struct Subpath {
        std::size_t first = 0;  // index in pending_
        RectCorners bounds{3.4028235e38F, 3.4028235e38F, -3.4028235e38F, -3.4028235e38F};
    };

    bool redacting() const { return plan_.purpose == RedactionPurpose::Redact; }
    bool collecting() const { return plan_.purpose == RedactionPurpose::Collect; }
    void raise(const char* reason) { plan_.raise_raster(reason); }
    // Whether the walk must not add the object it would add next; the raster is then raised.
    bool adding_refused() {
        if (plan_.stop_when_raised) raise("an object to add");
        return plan_.stop_when_raised;
    }
    // A collecting walk writes nothing: its operations would only be thrown away.
    void emit(const Operation& operation) {
        if (!collecting()) out_.push_back(operation);
    }
    void apply_state(const Operation& operation);
    void flush_run();

    // Text
    void set_font(const Operation& operation);
    void ext_gstate(const Operation& operation);
    void show_text(const Operation& operation);

    // Paths
    bool hold_path(const Operation& operation);
    void paint_path(const Operation& operation);
    void join(float x, float y);
    void cut_path(const Operation& paint, float widen);

    // Objects
    void paint_xobject(const Operation& operation);
    void paint_image(const Operation& operation, const std::string& name, const QPDFObjectHandle& image);
    void paint_form(const Operation& operation, const std::string& name, QPDFObjectHandle form);
    void inline_image(const Operation& operation);
    void marked_content(const Operation& operation);
    void note_marked(const Operation& operation);
    void close_section();
    // Something was dropped, rewritten or added.
    void edited() {
        changed_ = true;
        ++edits_;
    }
    std::string add_object(const QPDFObjectHandle& object, std::string_view prefix);

    RedactionPlan& plan_;
    QPDFObjectHandle resources_;
    int depth_;
    GraphicsTracker tracker_;
    std::shared_ptr<const FontMetrics> font_;
    std::vector<std::shared_ptr<const FontMetrics>> saved_fonts_;

    // How far, in text space, the glyphs shown since the line began may stand from where the walk
    // places them, from the widths it could only estimate; the line it was summed on.
    float line_error_ = 0;
    bool outside_run_ = false;  // the last glyph was removed though mostly outside the areas
    Matrix error_line_{};

    std::vector<Operation> pending_;
    std::vector<Subpath> subpaths_;
    bool clip_pending_ = false;
    float cx_ = 0, cy_ = 0;  // the current point, in the path's own coordinates

    // XObject names whose uses the walk has replaced with copies: dropped from the resources when
    // nothing written still draws them.
    std::set<std::string> replaced_names_;
    // The marked-content sections open in this content, innermost last. A span whose replacement
    // text was kept holds where its BDC stands in out_, with the edits made before it opened.
    struct Section {
        std::optional<std::size_t> kept_at;
        QPDFObjectHandle tag;
        std::string properties;  // the name of its property list among the resources, when named
        int edits = 0;
    };
    std::vector<Section> sections_;
    std::vector<Operation> out_;
    bool changed_ = false;
    int edits_ = 0;
};

}  // namespace qv
