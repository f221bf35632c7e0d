/*
 * Builds what an export adds to a page: decorations and other drawables, redaction boxes, the
 * page's objects and the invisible text of recognised words. The functions append operators to one
 * PageAdditions, so the order of the calls is the order of painting, and later content covers
 * earlier. Objects, boxes and words are placed by their own matrix followed by the frame's
 * output_base, after their numbers are brought within reach. Objects become annotations unless the
 * export flattens them, in which case their forms are painted into the content. Fonts, reported
 * issues and redaction labels are gathered in the shared OutputDocument.
 */
#include "export/page_additions.hpp"

#include <algorithm>

#include "base/clock.hpp"
#include "base/utf8.hpp"
#include "export/content_writer.hpp"
#include "export/decorations_layout.hpp"
#include "export/native_annotations.hpp"
#include "export/page_objects.hpp"
#include "pdf/content_build.hpp"
#include "redact/plan.hpp"
#include "text/layout.hpp"
#include "text/text_run.hpp"
#include "text/unicode.hpp"
#include "writer/output_document.hpp"

namespace qv {
namespace {

// One point of tolerance on every side.
bool outside_page(const RectCorners& box, const DrawingPage& page) {
    // Written as the negation of "inside", so a box with a NaN corner counts as outside.
    return !(box.x0 >= -1 && box.y0 >= -1 && box.x1 <= page.width + 1 && box.y1 <= page.height + 1);
}

// The object with its geometry within reach, so that no number of it breaks the file.
Obj reachable(Obj object) {
    // Works on the by-value parameter, so the model's own object keeps its numbers.
    for (float* v : {&object.box.x, &object.box.y, &object.box.w, &object.box.h, &object.rotation})
        *v = within_reach(*v);
    return object;
}

Matrix object_placement(const Obj& object) {
    return object_matrix(object.box.x, object.box.y, object.box.w, object.box.h, object.rotation);
}

// An area that covers no more than this share of a word's height, or of a character's width, only
// grazes it.
constexpr float kGrazed = 0.3F;

// The ranges run from the Hebrew block through the Arabic ones, then take in the Hebrew and Arabic
// presentation forms.
bool right_to_left(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// What of a recognised word lies outside the hidden areas, as words of their own. The recogniser
// gives only the word's box, so its characters are taken as equally wide, in reading order from
// the right for a right-to-left word, and a character within a quarter of its width of an area is
// left out with those under it. A turned word under an area goes whole.
std::vector<OcrWord> visible_parts(const OcrWord& word, const std::vector<Rect>& hidden) {
    // The test uses the upright bounds of the turned box, so an area that meets only a corner of
    // those bounds drops the word too.
    if (word.rotation != 0) {
        const RectCorners bounds = transform_rect_bounds(
            object_matrix(word.x, word.y, word.w, word.h, word.rotation), {0, 0, word.w, word.h});
        if (overlaps_any(hidden, {bounds.x0, bounds.y0, bounds.width(), bounds.height()})) return {};
        return {word};
    }
    const Rect box{word.x, word.y, word.w, word.h};
    std::vector<const Rect*> covering;
    for (const Rect& r : hidden) {
        if (!overlaps_any({r}, box)) continue;
        // For a word 10 high, an area must cover more than 3 of its height to count; a redaction
        // of the line above that dips 2 into it leaves the word whole.
        const float tall = std::min(r.y + r.h, box.y + box.h) - std::max(r.y, box.y);
        if (tall > kGrazed * box.h) covering.push_back(&r);
    }
    if (covering.empty()) return {word};
    std::u32string text;
    // Advancing by at least one byte keeps the loop moving even if a decoded length is 0.
    for (std::size_t at = 0; at < word.text.size();) {
        const Utf8Char decoded = decode_utf8_at(word.text, at);
        text.push_back(decoded.value);
        at += std::max<std::size_t>(decoded.length, 1);
    }
    if (text.empty()) return {};
    // One right-to-left character is enough to have the whole word measured from its right edge.
    const bool rtl = std::ranges::any_of(text, right_to_left);
    const float each = word.w / float(text.size());
    std::vector<bool> kept(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // For a word at x 100, 40 wide, with four characters, the first spans 130 to 140 when read
        // from the right and 100 to 110 otherwise.
        const float start = rtl ? word.x + word.w - float(i + 1) * each : word.x + float(i) * each;
        // A character from 100 to 110 is tested as 97.5 to 112.5, and more than 3 of that must be
        // covered. An area starting at 109 and running on to the right covers 3.5 and drops it;
        // one starting at 110 covers 2.5 and does not.
        const float x0 = start - each / 4, x1 = start + each + each / 4;
        kept[i] = std::ranges::none_of(covering, [&](const Rect* r) {
            return std::min(x1, r->x + r->w) - std::max(x0, r->x) > kGrazed * each;
        });
    }
    std::vector<OcrWord> parts;
    for (std::size_t i = 0; i < text.size();) {
        if (!kept[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && kept[end]) ++end;
        // Each unbroken run of kept characters becomes one word, with the height and vertical
        // place of the original.
        OcrWord part = word;
        part.text.clear();
        for (std::size_t k = i; k < end; ++k) append_utf8(part.text, text[k]);
        part.w = float(end - i) * each;
        // Read from the right, the run's end is its left edge: of four characters over 100 to 140,
        // keeping the last two gives x = 140 - 40 = 100 and a width of 20.
        part.x = rtl ? word.x + word.w - float(end) * each : word.x + float(i) * each;
        parts.push_back(std::move(part));
        i = end;
    }
    return parts;
}

}  // namespace

Result<std::vector<Drawable>> page_items(OutputDocument& output, const DocumentModel& document,
                                         const PlacedFrame& frame, PageNumber number,
                                         std::vector<Drawable> extras, bool with_decorations) {
    std::vector<Drawable> items;
    if (with_decorations && !document.decorations.empty()) {
        // Created on first need and kept on the output, so that later pages share the same cache.
        if (!output.page_sets) output.page_sets = std::make_shared<PageSetCache>();
        const DecorationPage page{
            {format_local_now("%d/%m/%Y"), document.name, number.position, number.total},
            frame.page.width,
            frame.page.height};
        items = QV_TRY(layout_decorations(system_fonts(), document.decorations, page, *output.page_sets));
    }
    // Extras follow the decorations, so within the same layer they are painted over them.
    for (Drawable& item : extras) items.push_back(std::move(item));
    return items;
}

// Draws one of the two layers and skips the rest, so a full list takes two calls: with `behind`
// true before the page's objects are drawn, and false after them. The first failure ends the
// drawing.
Status draw_items(OutputDocument& output, PageAdditions& additions, std::vector<Drawable>& items, bool behind,
                  const PlacedFrame& frame) {
    for (Drawable& item : items)
        if (item.behind_objects == behind)
            QV_TRY(draw_drawable(output, {additions.content, additions.resources}, item, frame.page));
    return {};
}

Status draw_redaction_boxes(OutputDocument& output, const RedactionMarks& marks, const PlacedFrame& frame,
                            PageAdditions& additions) {
    const FontRegistry& fonts = system_fonts();
    Bytes& content = additions.content;
    for (const Obj* given : marks.boxes) {
        const Obj object = reachable(*given);
        const auto* redaction = object.as<RedactionObject>();
        if (redaction == nullptr) continue;
        const Rect box = normalized(object.box);
        const RgbColor fill = parse_color(redaction->fill_color);
        push_save(content);
        // The matrix carries position and rotation, so the rectangle and its label are both
        // written in local coordinates from 0, 0.
        write_cm(content, concat_matrix(object_matrix(box.x, box.y, box.w, box.h, object.rotation),
                                        frame.output_base));
        fill_color_op(content, fill);
        write_re(content, 0, 0, box.w, box.h);
        push_line(content, "f");
        if (redaction->overlay_text.find_first_not_of(" \t\r\n\f\v") != std::string::npos) {
            TextStyle style;
            style.font_id = fonts.default_font_id();
            // Six tenths of the box height, held between 4 and 14 points: a height of 10 gives 6,
            // 30 gives 14 and 5 gives 4.
            style.font_size = std::min(14.0F, std::max(4.0F, 0.6F * box.h));
            style.line_height = 1;
            style.align = TextAlign::Center;
            // Without a layout the box is still filled and just goes unlabelled.
            if (const std::optional<TextLayout> layout =
                    layout_text(fonts, redaction->overlay_text, style, Wrap::ToWidth, box.w)) {
                // Weighs the fill's brightness to choose a contrasting label: yellow comes to
                // 0.886 and gets black text, pure red to 0.299 and gets white.
                const bool light = 0.299F * fill.r + 0.587F * fill.g + 0.114F * fill.b > 0.5F;
                push_line(content, std::string(kRedactionLabelTag) + " BMC");
                write_text_run({*output.document, output.used_fonts, content, additions.resources}, *layout,
                               0, (box.h - layout->height) * 0.5F,
                               light ? RgbColor{0, 0, 0} : RgbColor{1, 1, 1});
                // Closes the marked content before the graphics state is restored. The label is
                // then recorded only if the last redaction entry belongs to this page, so the
                // page's entry must be added before this function runs.
                push_line(content, "EMC");
                // The check of the written file knows these glyphs for the export's own.
                if (!output.redaction_areas.empty() && output.redaction_areas.back().page == frame.position)
                    output.redaction_areas.back().labels.push_back(redaction->overlay_text);
            }
        }
        push_restore(content);
    }
    return {};
}

Status draw_objects(OutputDocument& output, const PageModel& model, const PlacedFrame& frame,
                    PageAdditions& additions, const RedactionMarks& marks) {
    std::vector<Rect> redaction_boxes;
    for (const Obj* box : marks.boxes) redaction_boxes.push_back(box->box);
    // Takes a box through the output placement and back through the page's final matrix, into the
    // space that page.width and page.height measure. It serves only the "outside" report; should
    // the matrix have no inverse, the identity stands in and the drawing itself is unaffected.
    const Matrix base_to_final =
        concat_matrix(frame.output_base, invert_matrix(frame.page.final_matrix).value_or(Matrix::identity()));
    for (const Obj& given : model.objects) {
        // Redactions are painted by draw_redaction_boxes and must not become annotations here.
        if (given.type() == ObjectType::Redaction) continue;
        const Obj object = reachable(given);
        const RectCorners box = transform_rect_bounds(concat_matrix(object_placement(object), base_to_final),
                                                      {0, 0, object.box.w, object.box.h});
        // Only reported: the object is still drawn where it lies.
        if (outside_page(box, frame.page))
            output.export_report.issues.push_back({frame.position, "outside", object.id});
        const auto appearance = QV_TRY(draw_page_object(output, system_fonts(), object));
        // An object that gives no appearance is passed over, whereas an error in drawing one ends
        // the whole call.
        if (!appearance) continue;
        const Matrix placement = concat_matrix(object_placement(object), frame.output_base);
        // Flattened objects leave no annotation, so the replies of a note are not written in this
        // case.
        if (output.export_options.flatten) {
            const std::string name = name_xobject(additions.resources, appearance->form);
            push_save(additions.content);
            write_cm(additions.content, placement);
            write_do(additions.content, name);
            push_restore(additions.content);
            continue;
        }
        // The text is cleared on a copy that goes to the annotation, so the words a highlight
        // carries do not reach the file when a redaction box overlaps it. The appearance was
        // already drawn from the object itself.
        Obj annotated = object;
        if (auto* highlight = std::get_if<HighlightObject>(&annotated.body);
            highlight != nullptr && object_overlaps_any(redaction_boxes, object))
            highlight->text.clear();
        const ObjectId id = write_annotation(output, annotated, *appearance, placement);
        additions.annotations.push_back(id);
        // Replies refer to their note's annotation, so they are written after it and need its id.
        if (const auto* note = object.as<NoteObject>())
            for (const ObjectId reply : write_note_replies(output, id, *note))
                additions.annotations.push_back(reply);
    }
    return {};
}

Status write_text_layer(OutputDocument& output, const PageModel& model, const PlacedFrame& frame,
                        PageAdditions& additions, const RedactionMarks& marks) {
    // A recognised list in the marks replaces the model's words even when it is empty.
    const std::optional<std::vector<OcrWord>>& words = marks.recognised ? marks.recognised : model.ocr;
    if (!words) return {};
    Bytes& content = additions.content;
    push_save(content);
    // Text rendering mode 3 neither fills nor strokes: the words can be searched and selected but
    // not seen. The surrounding save and restore keep the mode from reaching later content.
    push_line(content, "3 Tr");
    const FontRegistry& fonts = system_fonts();
    std::vector<OcrWord> shown;
    for (OcrWord word : *words) {
        // Done before the word is cut, so that the widths and overlaps are computed from bounded
        // numbers.
        for (float* v : {&word.x, &word.y, &word.w, &word.h, &word.rotation}) *v = within_reach(*v);
        for (OcrWord& part : visible_parts(word, marks.hidden)) shown.push_back(std::move(part));
    }
    for (const OcrWord& word : shown) {
        const std::string_view text = word.text;
        // The negated comparison also drops a word whose height is NaN.
        if (!(word.h > 0.5F) || trim_trailing_space(text, 0, text.size()) == 0) continue;
        const RectCorners bounds = transform_rect_bounds(
            object_matrix(word.x, word.y, word.w, word.h, word.rotation), {0, 0, word.w, word.h});
        const Rect box{bounds.x0, bounds.y0, bounds.width(), bounds.height()};
        if (rect_outside(box, model.crop)) continue;
        TextStyle style;
        style.font_id = fonts.default_font_id();
        // With the box's height as the font size, only the width remains to be fitted.
        style.font_size = word.h;
        style.line_height = 1;
        style.align = TextAlign::Left;
        const TextLayout layout = QV_TRY(layout_or_default(fonts, text, style, Wrap::Off, 0));
        // The width is the divisor of the stretch below, so it must be above zero.
        if (!(layout.width > 0)) continue;
        // Each word is written after a space, outside its box on the side it is read from, so that a
        // reader that takes glyphs as they come (MuPDF) parts it from the word before.
        const TextLayout spaced =
            QV_TRY(layout_or_default(fonts, " " + std::string(text), style, Wrap::Off, 0));
        // Finds the left edge of the word's own glyphs, the space left out. With a space 3 wide
        // before a left-to-right word the shift is 3, putting the word at 0 and the space at -3;
        // in a right-to-left word the space lies to the right and the shift is 0.
        float shift = spaced.width;
        for (const LayoutLine& line : spaced.lines)
            for (const PositionedGlyph& g : line.glyphs)
                if (g.text != " ") shift = std::min(shift, line.x + g.x);
        // Measured without the added space, so the word alone fills its box: laid out 40 wide for
        // a box of 50, it is stretched by 1.25.
        const Matrix stretch = Matrix::scale(word.w / layout.width, 1);
        // The stretch comes first, along the word's own baseline; applied after the rotation it
        // would slant a turned word.
        const Matrix m = concat_matrix(
            concat_matrix(stretch, object_matrix(word.x, word.y, word.w, word.h, word.rotation)),
            frame.output_base);
        push_save(content);
        write_cm(content, m);
        note_font_stand_in(output, spaced);
        write_text_run({*output.document, output.used_fonts, content, additions.resources}, spaced, -shift, 0,
                       {});
        push_restore(content);
    }
    push_restore(content);
    return {};
}

}  // namespace qv
