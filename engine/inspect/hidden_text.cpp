/*
 * Walks a page's content in drawing order with its graphics state and sets one bit for each way a
 * glyph turns out to be hidden. Layer, rendering mode, size and colour are judged as a glyph is
 * drawn; glyphs that pass are kept with the number of the operation that drew them. Fills, images
 * and box annotations are numbered in the same sequence, so a last pass can find glyphs that
 * something later lies over. One TextWalk collects all this across nested forms, while each
 * content stream keeps its own paint, path and marked-content state.
 */
#include "inspect/hidden_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "fontmetrics/decode_codes.hpp"
#include "fontmetrics/load_font_metrics.hpp"
#include "pdf/content.hpp"
#include "pdf/geometry.hpp"
#include "pdf/graphics_state.hpp"
#include "pdf/streams.hpp"

namespace qv {
namespace {

// Forms drawn by one page, counted over all its nesting: past this the rest are not entered.
constexpr std::size_t kMaxFormsWalked = 1000;
// 64 MiB, for each form alone and not for the page as a whole.
constexpr std::size_t kMaxFormContentBytes = std::size_t{64} << 20;
// Glyphs kept to compare with what is painted after them, and the comparisons made: a page of
// more is not searched further for covered text.
constexpr std::size_t kMaxKeptGlyphs = 100000;
// Each check pairs one glyph with one painted box, so 100000 kept glyphs under 200 later boxes use
// it up.
constexpr std::size_t kMaxCoverChecks = 20000000;
// Colours this close, in every component from 0 to 1, cannot be told apart on the page.
constexpr float kSameColour = 0.1F;
// A box over a glyph may fall short of the glyph's cell by this much of the cell's height and
// still hide it: a redaction box drawn over a line rarely reaches below its descenders.
constexpr float kCoverSlack = 0.2F;

// A colour as shown on the page, when it is one.
using Shade = std::optional<RgbColor>;

// The number of components picks the model: gray, RGB or CMYK. CMYK 0, 1, 1, 0 gives red 1, 0, 0,
// and a last component of 1 gives black whatever the others are. Any other count has no known
// shade.
Shade shade_of(const std::vector<float>& c) {
    if (c.size() == 1) return RgbColor{c[0], c[0], c[0]};
    if (c.size() == 3) return RgbColor{c[0], c[1], c[2]};
    if (c.size() == 4)
        return RgbColor{(1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3])};
    return std::nullopt;
}

// An unknown shade matches nothing, not even another unknown one, so text over an image or a
// pattern is not reported by colour.
bool same_shade(const Shade& a, const Shade& b) {
    return a && b && std::abs(a->r - b->r) < kSameColour && std::abs(a->g - b->g) < kSameColour &&
           std::abs(a->b - b->b) < kSameColour;
}

bool contains(const RectCorners& outer, const RectCorners& inner, float slack) {
    return outer.x0 <= inner.x0 + slack && outer.y0 <= inner.y0 + slack && outer.x1 >= inner.x1 - slack &&
           outer.y1 >= inner.y1 - slack;
}

// What the tracker leaves out and colours need: the colours, and whether fills hide what is under them.
struct PaintState {
    Shade fill = RgbColor{};
    Shade stroke = RgbColor{};
    bool opaque = true;  // fill alpha 1 and the normal blend mode
};

// Something painted over the page, in drawing order: a fill of one colour, an image, or a box.
struct Painted {
    // Upright bounds in page space, which for a turned shape take in more than was painted.
    RectCorners box;
    Shade shade;  // none for an image, or a pattern
    bool opaque = true;
    std::size_t order = 0;
};

struct Glyph {
    RectCorners box;
    // The number of the operation that showed it, so glyphs of one string share it.
    std::size_t order = 0;
};

struct TextWalk {
    QPDF& doc;
    const HiddenGroups& hidden;
    // Forms already entered; each is walked once for the page, where it is first drawn.
    std::set<ObjectId> forms_seen;
    std::map<ObjectId, FontMetrics> fonts;
    std::vector<Painted> painted;
    std::vector<Glyph> shown;  // glyphs a reader would see, unless something covers them
    std::size_t order = 0;
    HiddenTextKinds kinds = 0;

    void found(HiddenTextKind kind) { kinds |= static_cast<HiddenTextKinds>(kind); }
    bool knows(HiddenTextKind kind) const { return has_kind(kinds, kind); }
};

// Anything missing or of the wrong type on the way gives a null object, so callers only have to
// test the type of what they get.
QPDFObjectHandle resource(QPDF& doc, QPDFObjectHandle resources, const char* category,
                          QPDFObjectHandle name) {
    if (!resources.isDictionary() || !name.isName()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle entries = resolve_object(doc, resources.getKey(category));
    if (!entries.isDictionary()) return QPDFObjectHandle::newNull();
    return resolve_object(doc, entries.getKey(name.getName()));
}

// Whether marked content that begins with this BDC is hidden by its optional content.
bool marks_hidden_content(TextWalk& walk, const Operation& operation, const QPDFObjectHandle& resources) {
    if (!operation.operands_fit()) return false;
    QPDFObjectHandle tag = operation.operands[0];
    if (tag.getName() != "/OC") return false;
    QPDFObjectHandle properties = operation.operands[1];
    // The properties are either written inline as a dictionary or named, and a name is looked up
    // in the resources.
    if (properties.isName()) properties = resource(walk.doc, resources, "/Properties", properties);
    if (!properties.isDictionary()) return false;
    return !oc_visible(walk.doc, properties, walk.hidden);
}

// The reference stays valid while the walk goes on: std::map does not move its entries when later
// fonts are added, and the fallback is static.
const FontMetrics& font_metrics(TextWalk& walk, const QPDFObjectHandle& resources, const std::string& name) {
    static const FontMetrics fallback = default_font_metrics();
    QPDFObjectHandle font = resource(walk.doc, resources, "/Font", QPDFObjectHandle::newName("/" + name));
    if (!font.isDictionary()) return fallback;
    auto [at, added] = walk.fonts.try_emplace(font.getObjGen());
    if (added) at->second = load_font_metrics(walk.doc, font);
    return at->second;
}

bool blank_text(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// The colour beneath a point: the last fill drawn before that holds it, or the white page.
Shade shade_beneath(const TextWalk& walk, const RectCorners& glyph) {
    // Only the centre of the glyph's cell is tested, against the newest paint first. Translucent
    // paint is passed over, and an image or pattern on top ends the search with no shade.
    const float x = (glyph.x0 + glyph.x1) / 2, y = (glyph.y0 + glyph.y1) / 2;
    for (auto it = walk.painted.rbegin(); it != walk.painted.rend(); ++it)
        if (it->opaque && it->box.x0 <= x && x <= it->box.x1 && it->box.y0 <= y && y <= it->box.y1)
            return it->shade;
    return RgbColor{1, 1, 1};
}

struct TextCall {
    const GraphicsState& state;
    const PaintState& paint;
    const QPDFObjectHandle& resources;
    bool hidden;
};

// The tests run in a fixed order and the first that applies ends the matter, so a glyph in a
// hidden layer and in mode 3 counts as HiddenLayer alone. Only a glyph that passes them all is
// kept for the search for covered text.
void look_at_glyph(TextWalk& walk, const TextCall& call, const RectCorners& box, float size) {
    const int mode = call.state.text.render_mode;
    if (call.hidden) return walk.found(HiddenTextKind::HiddenLayer);
    // Written as a negation so that a size that is not a number also counts as invisible.
    if (mode == 3 || mode == 7 || call.state.text.font_size == 0 || call.state.text.horizontal_scale == 0 ||
        !(size > 0))
        return walk.found(HiddenTextKind::Invisible);
    if (size < kLeastReadableSize) return walk.found(HiddenTextKind::Tiny);
    // Modes 1 and 5 only stroke the outline, so the stroke colour is what shows; the remaining
    // modes are judged by their fill.
    const bool stroked_only = mode == 1 || mode == 5;
    const Shade& ink = stroked_only ? call.paint.stroke : call.paint.fill;
    // Ink that is translucent or blended does not show in its own colour, so the comparison would
    // mean nothing.
    if (call.paint.opaque && same_shade(ink, shade_beneath(walk, box)))
        return walk.found(HiddenTextKind::OnItsColour);
    if (!walk.knows(HiddenTextKind::Covered) && walk.shown.size() < kMaxKeptGlyphs)
        walk.shown.push_back({box, walk.order});
}

// Walks the glyphs of one text-showing operation, moving the text matrix past each.
void show_text(TextWalk& walk, GraphicsTracker& tracker, const TextCall& call, const Operation& operation) {
    if (!operation.operands_fit()) return;
    const FontMetrics& metrics = font_metrics(walk, call.resources, call.state.text.font);
    auto glyphs = [&](const std::string& bytes) {
        for (const DecodedCode& code : decode_codes(metrics, bytes)) {
            // Read again for each glyph, because the advance at the end of the loop moves it.
            const Matrix m = tracker.text_rendering_matrix();
            // The height of the font's cell on the page: a matrix scale of 2 with ascent 0.75 and
            // descent -0.25 gives 2 points, which is under kLeastReadableSize.
            const float size = std::hypot(m.c, m.d) * (metrics.ascent - metrics.descent);
            // White space shows nothing and is not judged. A code with no known text also passes
            // for blank, yet it may draw a glyph, so it is let through.
            if (!blank_text(code.text) || code.text.empty()) {
                const RectCorners box = transform_rect_bounds(
                    m, {0, metrics.descent, std::max(code.width, 0.0F), metrics.ascent});
                look_at_glyph(walk, call, box, size);
            }
            // Done for blanks too, or all later glyphs of the string would be placed wrongly.
            tracker.advance_glyph(code.width, code.word_space);
        }
    };
    // The string or array is the last operand in each text-showing operator; the double-quote
    // operator has two spacing numbers before it.
    QPDFObjectHandle last = operation.operands.back();
    if (last.isString()) return glyphs(last.getStringValue());
    if (!last.isArray()) return;
    for (QPDFObjectHandle item : last.getArrayAsVector()) {
        if (item.isString())
            glyphs(item.getStringValue());
        else if (item.isNumber())
            tracker.advance_adjustment(static_cast<float>(item.getNumericValue()));
    }
}

void set_ext_gstate(TextWalk& walk, PaintState& paint, const Operation& operation,
                    const QPDFObjectHandle& resources) {
    if (!operation.operands_fit()) return;
    QPDFObjectHandle gs = resource(walk.doc, resources, "/ExtGState", operation.operands[0]);
    if (!gs.isDictionary()) return;
    QPDFObjectHandle alpha = resolve_object(walk.doc, gs.getKey("/ca"));
    QPDFObjectHandle blend = resolve_object(walk.doc, gs.getKey("/BM"));
    // The alpha is read before the blend mode so that the mode has the last word: alpha 1 with
    // /Multiply ends as not opaque. With neither entry the earlier value stands.
    if (alpha.isNumber()) paint.opaque = alpha.getNumericValue() >= 0.99;
    if (blend.isName() && blend.getName() != "/Normal" && blend.getName() != "/Compatible")
        paint.opaque = false;
}

// Images lie over what they cover; a masked or soft-masked one may let it show, and is passed over.
void paint_image(TextWalk& walk, QPDFObjectHandle image, const GraphicsState& state,
                 const PaintState& paint) {
    QPDFObjectHandle dict = image.getDict();
    if (dict.hasKey("/SMask") || dict.hasKey("/Mask") || dict.hasKey("/ImageMask") || !paint.opaque) return;
    // An image fills the unit square of its own space, so a matrix that scales by 200 and 100
    // gives a box of 200 by 100 points.
    walk.painted.push_back({transform_rect_bounds(state.ctm, {0, 0, 1, 1}), std::nullopt, true, walk.order});
}

void walk_content(TextWalk& walk, ByteView content, const QPDFObjectHandle& resources,
                  const GraphicsState& initial, const PaintState& paint, bool hidden_outside, int depth);

void paint_xobject(TextWalk& walk, const Operation& operation, const QPDFObjectHandle& resources,
                   const GraphicsState& state, const PaintState& paint, bool hidden_here, int depth) {
    // The page's content is at depth 0 and each form adds one, so content at depth 16 has neither
    // its forms nor its images looked at.
    if (depth >= kMaxInspectedFormDepth || !operation.operands_fit()) return;
    QPDFObjectHandle object = resource(walk.doc, resources, "/XObject", operation.operands[0]);
    if (!object.isStream()) return;
    QPDFObjectHandle dict = object.getDict();
    QPDFObjectHandle subtype = dict.getKey("/Subtype");
    if (!subtype.isName()) return;
    if (subtype.getName() == "/Image") {
        // A hidden image covers nothing, so it is not recorded.
        if (!hidden_here) paint_image(walk, object, state, paint);
        return;
    }
    if (subtype.getName() != "/Form") return;
    // The form is noted before it is walked, which also stops a form that draws itself, directly
    // or through another.
    if (walk.forms_seen.size() >= kMaxFormsWalked || !walk.forms_seen.insert(object.getObjGen()).second)
        return;
    // A hidden form is still entered, so that its text is reported as HiddenLayer; its fills and
    // images are left out.
    bool hidden = hidden_here;
    if (dict.hasKey("/OC"))
        hidden = hidden || !oc_visible(walk.doc, resolve_object(walk.doc, dict.getKey("/OC")), walk.hidden);
    Result<Bytes> data = decode_stream_data(object, kMaxFormContentBytes);
    if (!data) return;
    GraphicsState inside = state;
    // The form's matrix applies first, then the matrix in force where it is drawn. Without a
    // usable /Matrix the latter is kept as it is.
    if (auto matrix = read_number_array(walk.doc, dict.getKey("/Matrix")))
        if (auto m = matrix_from_numbers(*matrix)) inside.ctm = concat_matrix(*m, state.ctm);
    QPDFObjectHandle own = resolve_object(walk.doc, dict.getKey("/Resources"));
    // A form without resources of its own uses those of the content that draws it.
    walk_content(walk, *data, own.isDictionary() ? own : resources, inside, paint, hidden, depth + 1);
}

// The bounds of the path being built, in the page's space.
struct PathBounds {
    std::optional<RectCorners> box;
    void add(const Matrix& ctm, float x, float y) {
        const Point p = apply(ctm, {x, y});
        // The first point starts the box; starting from zeros would stretch it to the origin.
        if (!box) box = RectCorners{p.x, p.y, p.x, p.y};
        box = RectCorners{std::min(box->x0, p.x), std::min(box->y0, p.y), std::max(box->x1, p.x),
                          std::max(box->y1, p.y)};
    }
};

void build_path(PathBounds& path, const Operation& operation, const Matrix& ctm) {
    if (!operation.operands_fit()) return;
    const std::vector<float> n = operand_numbers(operation.operands);
    if (operation.op == Operator::Rectangle && n.size() == 4) {
        // All four corners are needed once the matrix turns: at 45 degrees the corners 0, 0 and 1,
        // 1 of a unit square land on one vertical line, and those two alone would give a box with
        // no width.
        path.add(ctm, n[0], n[1]);
        path.add(ctm, n[0] + n[2], n[1] + n[3]);
        path.add(ctm, n[0], n[1] + n[3]);
        path.add(ctm, n[0] + n[2], n[1]);
        return;
    }
    // The control points of curves are taken like any other point. A Bézier curve stays within the
    // hull of its points, so the box may be larger than the curve but not smaller.
    for (std::size_t i = 0; i + 1 < n.size(); i += 2) path.add(ctm, n[i], n[i + 1]);
}

// Operators that only stroke a path or end it are left out, since an outline does not hide what is
// inside it.
bool fills(Operator op) {
    switch (op) {
    case Operator::Fill:
    case Operator::FillObsolete:
    case Operator::FillEvenOdd:
    case Operator::FillStroke:
    case Operator::FillStrokeEvenOdd:
    case Operator::CloseFillStroke:
    case Operator::CloseFillStrokeEvenOdd: return true;
    default: return false;
    }
}

// Relies on the tracker having applied the operation already, so that the pattern flags belong to
// the colour being set.
void set_colour(PaintState& paint, const Operation& operation, const GraphicsState& state) {
    const std::vector<float> n = operand_numbers(operation.operands);
    switch (operation.op) {
    case Operator::SetFillGray:
    case Operator::SetFillRgb:
    case Operator::SetFillCmyk:
    case Operator::SetFillColour:
    case Operator::SetFillColourPattern:
        paint.fill = state.fill_is_pattern ? std::nullopt : shade_of(n);
        break;
    case Operator::SetStrokeGray:
    case Operator::SetStrokeRgb:
    case Operator::SetStrokeCmyk:
    case Operator::SetStrokeColour:
    case Operator::SetStrokeColourPattern:
        paint.stroke = state.stroke_is_pattern ? std::nullopt : shade_of(n);
        break;
    // A new space starts at its initial colour, black in the device spaces; a named one is unknown.
    case Operator::SetFillColourSpace: paint.fill = std::nullopt; break;
    case Operator::SetStrokeColourSpace: paint.stroke = std::nullopt; break;
    default: break;
    }
}

void walk_content(TextWalk& walk, ByteView content, const QPDFObjectHandle& resources,
                  const GraphicsState& initial, const PaintState& paint_outside, bool hidden_outside,
                  int depth) {
    ContentReader reader(content, {}, ContentDamage::Skip);
    GraphicsTracker tracker(initial);
    // A copy, so that colours and opacity set inside a form do not leak into the content that
    // draws it.
    PaintState paint = paint_outside;
    std::vector<PaintState> saved;
    PathBounds path;
    // One entry per open marked-content sequence: whether it, or one around it, is hidden.
    std::vector<bool> marked;
    auto hidden_now = [&] { return hidden_outside || (!marked.empty() && marked.back()); };
    for (;;) {
        Result<std::optional<Operation>> next = reader.next();
        // The end of the content and an error both stop this stream only; what was found so far is
        // kept.
        if (!next || !*next) return;
        const Operation& operation = **next;
        // Must come before the handlers below, which read the state as this operation leaves it.
        tracker.apply(operation);
        // Counted across forms as well, so that numbers from different streams compare in drawing
        // order.
        ++walk.order;
        const OperatorGroup group = operator_group(operation.op);
        if (group == OperatorGroup::Colour) {
            set_colour(paint, operation, tracker.state());
            continue;
        }
        if (group == OperatorGroup::PathConstruction) {
            build_path(path, operation, tracker.state().ctm);
            continue;
        }
        if (group == OperatorGroup::PathPainting) {
            // The whole bounding box stands for the fill, whatever the shape of the path.
            if (fills(operation.op) && path.box && !hidden_now())
                walk.painted.push_back({*path.box, paint.fill, paint.opaque, walk.order});
            // Each painting operator ends the path, even one that paints nothing, so its points
            // must not reach the next one.
            path.box.reset();
            continue;
        }
        switch (operation.op) {
        case Operator::Save:
            if (saved.size() < GraphicsTracker::kMaxSaveDepth) saved.push_back(paint);
            break;
        case Operator::Restore:
            // A restore with nothing saved leaves the paint as it is.
            if (!saved.empty()) paint = saved.back(), saved.pop_back();
            break;
        case Operator::SetExtGState: set_ext_gstate(walk, paint, operation, resources); break;
        case Operator::BeginMarked: marked.push_back(hidden_now()); break;
        case Operator::BeginMarkedProperties:
            // Each entry already takes in those around it, so reading the last one is enough and
            // closing a sequence is a single pop. Plain marked content inside a hidden sequence is
            // pushed as hidden too.
            marked.push_back(hidden_now() || marks_hidden_content(walk, operation, resources));
            break;
        case Operator::EndMarked:
            if (!marked.empty()) marked.pop_back();
            break;
        case Operator::PaintXObject:
            paint_xobject(walk, operation, resources, tracker.state(), paint, hidden_now(), depth);
            break;
        default:
            if (group == OperatorGroup::TextShowing)
                show_text(walk, tracker, {tracker.state(), paint, resources, hidden_now()}, operation);
            break;
        }
    }
}

// Box annotations with an interior colour are drawn over the page's content by every viewer.
void paint_box_annotations(TextWalk& walk, QPDFObjectHandle page) {
    QPDFObjectHandle annots = resolve_object(walk.doc, page.getKey("/Annots"));
    if (!annots.isArray()) return;
    for (const QPDFObjectHandle& item : annots.getArrayAsVector()) {
        QPDFObjectHandle annot = resolve_object(walk.doc, item);
        if (!annot.isDictionary()) continue;
        QPDFObjectHandle subtype = annot.getKey("/Subtype");
        if (!subtype.isName() || (subtype.getName() != "/Square" && subtype.getName() != "/Redact")) continue;
        QPDFObjectHandle flags = resolve_object(walk.doc, annot.getKey("/F"));
        if (flags.isInteger() && (flags.getIntValue() & 2) != 0) continue;  // hidden
        QPDFObjectHandle alpha = resolve_object(walk.doc, annot.getKey("/CA"));
        // The same threshold as for fills: a translucent box lets the text under it show.
        if (alpha.isNumber() && alpha.getNumericValue() < 0.99) continue;
        const std::optional<std::vector<float>> inside = read_number_array(walk.doc, annot.getKey("/IC"));
        const std::optional<RectCorners> rect = read_rect(walk.doc, annot.getKey("/Rect"));
        // An empty interior colour means a transparent box, which hides nothing.
        if (!inside || inside->empty() || !rect) continue;
        // The number is raised for each annotation, which places it after all of the page's
        // content and after earlier annotations.
        walk.painted.push_back({*rect, shade_of(*inside), true, ++walk.order});
    }
}

void find_covered(TextWalk& walk) {
    std::size_t checks = 0;
    for (const Painted& over : walk.painted) {
        if (!over.opaque) continue;
        for (const Glyph& glyph : walk.shown) {
            // Glyphs are kept in drawing order, so the rest are no earlier than this one: a fill
            // numbered 12 can only cover glyphs numbered 11 or less.
            if (glyph.order >= over.order) break;
            if (++checks > kMaxCoverChecks) return;
            // A cell 10 points high may stick out of the box by 2 points on any side.
            const float slack = (glyph.box.y1 - glyph.box.y0) * kCoverSlack;
            // One covered glyph settles the bit, so the search ends here.
            if (contains(over.box, glyph.box, slack)) return walk.found(HiddenTextKind::Covered);
        }
    }
}

}  // namespace

HiddenTextKinds page_hidden_text(QPDF& doc, ObjectId page, const HiddenGroups& hidden) {
    try {
        Result<Bytes> content = read_page_content(doc, page);
        if (!content) return 0;
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        if (auto found = inherited_attribute(doc, page, "/Resources")) {
            QPDFObjectHandle dict = resolve_object(doc, *found);
            if (dict.isDictionary()) resources = dict;
        }
        TextWalk walk{doc, hidden, {}, {}, {}, {}, 0, 0};
        walk_content(walk, *content, resources, GraphicsState{}, PaintState{}, false, 0);
        // Has to follow the walk, for the numbering, and precede the search for covered glyphs,
        // which reads these boxes.
        paint_box_annotations(walk, doc.getObject(page));
        find_covered(walk);
        return walk.kinds;
    } catch (const std::exception&) {
        // Kinds found before the exception are dropped with the walk, so a page that fails midway
        // reports nothing.
        return 0;
    }
}

}  // namespace qv
