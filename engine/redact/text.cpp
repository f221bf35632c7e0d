// The text of content under the areas, removed glyph by glyph: a removed glyph becomes a TJ number
// that moves the text as far as the glyph did, so every kept glyph stays where it was drawn.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <system_error>

#include "fontmetrics/decode_codes.hpp"
#include "fontmetrics/load_font_metrics.hpp"
#include "pdf/objects.hpp"
#include "redact/resources.hpp"
#include "redact/walk.hpp"

namespace qv {

void Walk::set_font(const Operation& operation) {
    apply_state(operation);
    emit(operation);
    if (!operation.operands_fit()) return;
    QPDFObjectHandle entry = resource_entry(plan_.document, resources_, "/Font",
                                            QPDFObjectHandle(operation.operands[0]).getName());
    if (entry.isIndirect()) {
        font_ = font_metrics_for(plan_, entry.getObjGen());
    } else if (entry.isDictionary() && plan_.document != nullptr) {
        font_ = std::make_shared<const FontMetrics>(load_font_metrics(*plan_.document, entry));
    } else {
        font_ = std::make_shared<const FontMetrics>(default_font_metrics());
    }
}

void Walk::ext_gstate(const Operation& operation) {
    apply_state(operation);
    emit(operation);
    if (!operation.operands_fit() || plan_.document == nullptr) return;
    QPDFObjectHandle gstate =
        resolve_object(*plan_.document, resource_entry(plan_.document, resources_, "/ExtGState",
                                                       QPDFObjectHandle(operation.operands[0]).getName()));
    if (!gstate.isDictionary()) return;
    QPDFObjectHandle font = gstate.getKey("/Font");
    if (font.isArray() && font.getArrayNItems() >= 2) {
        QPDFObjectHandle ref = font.getArrayItem(0), size = font.getArrayItem(1);
        if (ref.isIndirect() && size.isNumber()) {
            font_ = font_metrics_for(plan_, ref.getObjGen());
            tracker_.set_font({}, float(size.getNumericValue()));
        }
    }
    QPDFObjectHandle mask = gstate.getKey("/SMask");
    if (redacting() && !mask.isNull() && !(mask.isName() && mask.getName() == "/None")) {
        const std::optional<RectCorners> bounds =
            soft_mask_bounds(plan_.document, mask, tracker_.state().ctm);
        if (!bounds || overlaps_any(*bounds, plan_.areas)) raise("soft mask over an area");
    }
}

namespace {

// What a number written with three decimals reads back as.
double as_written(double value) {
    std::array<char, 400> text{};  // room for any double in fixed notation
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 3);
    if (error != std::errc{}) return value;
    double read = value;
    std::from_chars(text.data(), end, read);
    return read;
}

// The elements of the TJ array that replaces a shown text. The displacement of a removed glyph
// merges into a real number just before it, written with three decimals; the sum of a run of
// removed glyphs is carried as a value and made an object once, when something else follows.
class AdjustedArray {
  public:
    void push(QPDFObjectHandle element) {
        flush();
        items_.push_back(std::move(element));
    }

    void displace(float d) {
        if (!pending_ && !items_.empty() && items_.back().isReal()) {
            pending_ = items_.back().getNumericValue();
            items_.pop_back();
        }
        // Alone, the displacement keeps its sign when it is zero, as a sum would not.
        pending_ = as_written(pending_ ? *pending_ + d : d);
    }

    QPDFObjectHandle take() {
        flush();
        return QPDFObjectHandle::newArray(items_);
    }

  private:
    void flush() {
        if (!pending_) return;
        items_.push_back(QPDFObjectHandle::newReal(*pending_, 3));
        pending_.reset();
    }

    std::vector<QPDFObjectHandle> items_;
    std::optional<double> pending_;
};

// Whether a glyph's advance is the font's own rather than an estimate.
bool width_known(const FontMetrics& metrics, const std::string& bytes, const DecodedCode& code) {
    if (!metrics.widths_estimated) return true;
    if (metrics.composite || code.end != code.start + 1) return false;
    return metrics.widths.contains(static_cast<unsigned char>(bytes[code.start]));
}

// The margin, in em, on each side of a glyph whose advance is only estimated.
constexpr float kEstimatedPad = 0.5F;

// Whether an area covers a glyph. Lines set solid touch, and an area a little taller than one line
// reaches into the edges of the boxes above and below without covering what is drawn there: across
// the line, a glyph goes when an area covers more than this share of its box's height or the middle
// of its small letters. Along the line, where widths put the glyph only roughly, any overlap of
// more than a point (or half a narrow glyph) takes it.
constexpr float kAcrossShare = 0.3F;
constexpr float kMiddleOfLetters = 0.3F;  // em above the baseline
constexpr float kAlongGrace = 1.0F;       // points
// A removed glyph with less than this share of its box inside lies mostly outside the areas.
constexpr float kMostlyInside = 0.5F;

struct Coverage {
    bool inside = false;
    float share = 0;  // of the glyph's own area, overlapping areas each counted
};

// `glyph` is the glyph's box in text space, `box` its bounds through the text rendering matrix.
Coverage coverage(const RectCorners& glyph, const RectCorners& box, const Matrix& trm,
                  std::span<const RedactionArea> areas) {
    Coverage c;
    const float width = box.x1 - box.x0, height = box.y1 - box.y0;
    // A line level on the page, or turned by a quarter (its glyphs' boxes then stand upright), runs
    // along one axis and is measured across the other; text turned or skewed otherwise has no line
    // to measure across, and any overlap of a glyph's shape takes it.
    const bool level = trm.b == 0 && trm.c == 0;
    const bool upright = trm.a == 0 && trm.d == 0;
    const Point middle = apply(trm, {0, kMiddleOfLetters});
    for (const RedactionArea& a : areas) {
        if (!overlaps(box, a)) continue;
        const float overlap_x = std::min(box.x1, a.x1) - std::max(box.x0, a.x0);
        const float overlap_y = std::min(box.y1, a.y1) - std::max(box.y0, a.y0);
        if (!level && !upright) {
            // The bounds of a glyph turned otherwise hold room its shape does not: it goes when an
            // area meets its own quadrilateral, and its share is that of the quadrilateral.
            const GlyphShape shape = glyph_shape(trm, glyph);
            const float whole = polygon_area(shape);
            const float covered = area_inside(shape, a);
            c.share += whole > 0 ? covered / whole : 1;
            c.inside = c.inside || covered > 0 || whole == 0;
            continue;
        }
        c.share += width > 0 && height > 0 ? overlap_x * overlap_y / (width * height) : 1;
        const float along = level ? overlap_x : overlap_y, across = level ? overlap_y : overlap_x;
        const float length = level ? width : height, thickness = level ? height : width;
        const bool middle_covered =
            level ? middle.y > a.y0 && middle.y < a.y1 : middle.x > a.x0 && middle.x < a.x1;
        const bool crossed = across > kAcrossShare * thickness || middle_covered;
        c.inside = c.inside || (crossed && along > std::min(kAlongGrace, length / 2));
    }
    return c;
}

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

}  // namespace

void Walk::show_text(const Operation& operation) {
    // ' and " move to the next line (and " sets its spacings) whether or not anything is removed.
    apply_state(operation);
    std::vector<QPDFObjectHandle> elements;
    std::vector<Operation> prefix;
    const auto& ops = operation.operands;
    switch (operation.op) {
    case Operator::ShowTextAdjusted:
        if (!ops.empty() && QPDFObjectHandle(ops[0]).isArray())
            elements = QPDFObjectHandle(ops[0]).getArrayAsVector();
        break;
    case Operator::ShowText:
        if (!ops.empty()) elements.push_back(ops[0]);
        break;
    case Operator::NextLineShowText:
        if (!ops.empty()) elements.push_back(ops[0]);
        prefix.emplace_back(Operator::NextLine);
        break;
    default:  // "
        if (ops.size() >= 3) {
            elements.push_back(ops[2]);
            prefix.emplace_back(Operator::SetWordSpacing, std::vector<QPDFObjectHandle>{ops[0]});
            prefix.emplace_back(Operator::SetCharSpacing, std::vector<QPDFObjectHandle>{ops[1]});
        }
        prefix.emplace_back(Operator::NextLine);
        break;
    }
    if (!operation.operands_fit()) elements.clear();

    const std::shared_ptr<const FontMetrics> metrics =
        font_ ? font_ : std::make_shared<const FontMetrics>(default_font_metrics());
    const TextState& text = tracker_.state().text;
    const float size = text.font_size, scale = text.horizontal_scale;
    const bool untrusted = metrics->vertical || metrics->unsupported_cmap || metrics->glyph_extent_unknown;

    AdjustedArray array;
    bool removed = false;
    for (QPDFObjectHandle element : elements) {
        if (element.isNumber()) {
            tracker_.advance_adjustment(float(element.getNumericValue()));
            array.push(element);
            continue;
        }
        if (!element.isString()) continue;
        const std::string bytes = element.getStringValue();
        std::string kept;
        for (const DecodedCode& code : decode_codes(*metrics, bytes)) {
            const Matrix trm = tracker_.text_rendering_matrix();
            float x0 = 0, x1 = std::max(code.width, 0.25F);
            if (metrics->glyph_x_extent) {
                x0 = std::min(x0, metrics->glyph_x_extent->first);
                x1 = std::max(x1, metrics->glyph_x_extent->second);
            }
            const RectCorners glyph{x0, metrics->descent, x1, metrics->ascent};
            const RectCorners box = transform_rect_bounds(trm, glyph);
            // Where the glyph may stand instead: its own estimated width, and those before it on the
            // line, move it either way.
            if (tracker_.text_line_matrix() != error_line_) {
                line_error_ = 0;
                error_line_ = tracker_.text_line_matrix();
            }
            const bool known = width_known(*metrics, bytes, code);
            const float em = size * scale;
            // The glyph starts where the widths before it put it, and ends where its own does.
            const float before = em != 0 ? line_error_ / std::abs(em) : 0;
            const float after = before + (known ? 0 : kEstimatedPad);
            bool inside = false;
            bool held = false;  // kept, though it may lie inside: the page becomes a picture
            if (size == 0) {
                const Matrix origin = concat_matrix(tracker_.text_matrix(), tracker_.state().ctm);
                inside = inside_any(apply(origin, {0, text.rise}), plan_.areas);
            } else if (plan_.purpose == RedactionPurpose::Erase) {
                inside = inside_any({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2}, plan_.areas);
            } else if (redacting()) {
                const Coverage covered = coverage(glyph, box, trm, plan_.areas);
                inside = covered.inside;
                // A glyph that may lie elsewhere than the walk places it, near an area: whether it is
                // inside cannot be told, nor what a removal would move. It stays for the picture,
                // which paints the areas where the renderer draws it; its text, if the walk's
                // placing says it is inside, is still scrubbed from the rest of the file.
                held = after > 0 && overlaps_any(transform_rect_bounds(trm, {x0 - before, metrics->descent,
                                                                             x1 + after, metrics->ascent}),
                                                 plan_.areas);
                if (held) {
                    raise("text whose place is not known near an area");
                    if (inside) plan_.removed_run += code.text;
                    inside = false;
                }
                // A Type 3 glyph's box is the reach of every glyph of its font, not its own shape.
                const bool own_box = !metrics->glyph_x_extent && !metrics->glyph_extent_unknown;
                // One finding for each run of them, as a word is one.
                const bool outside = inside && own_box && covered.share < kMostlyInside && !blank(code.text);
                if (outside && outside_run_)
                    plan_.removed_outside.back() += code.text;
                else if (outside)
                    plan_.removed_outside.push_back(code.text);
                outside_run_ = outside;
            } else {
                inside = overlaps_any(box, plan_.areas);
            }
            if (!known && em != 0) line_error_ += kEstimatedPad * std::abs(em);
            if (redacting() && ((inside && tracker_.state().fill_is_pattern) || untrusted))
                raise(untrusted ? "text of a font whose glyph positions are not known"
                                : "pattern-filled text");
            if (collecting()) {
                if (plan_.collected_text.size() >= plan_.max_collected) {
                    plan_.collection_full = true;
                    return;
                }
                int section = -1;
                if (depth_ == 0)
                    for (auto open = plan_.open_sections.rbegin();
                         open != plan_.open_sections.rend() && section < 0; ++open)
                        section = *open;
                if ((trm.b != 0 || trm.c != 0) && (trm.a != 0 || trm.d != 0))
                    plan_.collected_shapes.emplace(plan_.collected_text.size(), glyph_shape(trm, glyph));
                plan_.collected_text.push_back({code.text, box, section});
                inside = false;
            }
            const float advance =
                scale * (size * code.width + text.char_spacing + (code.word_space ? text.word_spacing : 0));
            if (inside) {
                // The number that stands in for a removed glyph moves the rest by the width we know:
                // where the font does not say it, what follows could land elsewhere.
                if (!collecting() && !known) raise("text whose widths are not known");
                if (redacting()) plan_.removed_run += code.text;
                if (!kept.empty()) {
                    array.push(QPDFObjectHandle::newString(kept));
                    kept.clear();
                }
                if (size * scale != 0)
                    array.displace(-1000 * advance / (size * scale));
                else if (advance != 0 && plan_.purpose != RedactionPurpose::Collect)
                    raise("text that a removal would move");  // no TJ number moves text of size 0
                removed = true;
            } else {
                if (!held) flush_run();
                kept.append(bytes, code.start, code.end - code.start);
            }
            tracker_.advance_glyph(code.width, code.word_space);
        }
        if (!kept.empty()) array.push(removed ? QPDFObjectHandle::newString(kept) : element);
    }
    if (!removed) {
        emit(operation);
        return;
    }
    for (const Operation& op : prefix) emit(op);
    emit(Operation(Operator::ShowTextAdjusted, {array.take()}));
    edited();
}

}  // namespace qv
