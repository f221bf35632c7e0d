/*
 * Writes model objects as PDF annotations that a viewer can still select and edit, each showing an
 * appearance stream drawn beforehand. write_annotation places that stream, fills in the keys
 * common to all kinds, then lets kind_keys add or replace those of the object's kind, with BoxMap
 * turning box fractions into page points. write_note_replies needs the note's own annotation to be
 * written first, because it copies its /Rect and points back to it. Both return object ids and
 * leave it to the caller to list them in a page's /Annots.
 */
#include "export/native_annotations.hpp"

#include <cmath>

#include "base/clock.hpp"
#include "export/drawable.hpp"
#include "export/pdf_values.hpp"
#include "writer/output_document.hpp"

namespace qv {
namespace {

using Handle = QPDFObjectHandle;

// Kept within reach: a number beyond 64 bits written without its decimals would make the file
// unreadable, and one that is not finite cannot be written at all.
Handle real(float value) {
    // Three decimals with trailing zeros trimmed. That is finer than one colour step, since 1/255
    // is written as 0.004.
    return Handle::newReal(std::isfinite(value) ? within_reach(value) : 0.0F, 3, true);
}

// The text must include the leading slash, as QPDF expects of a name.
Handle name(const char* text) {
    return Handle::newName(text);
}

// Three entries make a viewer read the array as RGB. An unreadable text gives black, not an empty
// array, which would mean no colour.
Handle colour_array(std::string_view text) {
    const RgbColor c = parse_color(text);
    Handle array = Handle::newArray();
    for (const float v : {c.r, c.g, c.b}) array.appendItem(real(v));
    return array;
}

Handle matrix_array(const Matrix& m) {
    Handle array = Handle::newArray();
    for (const float v : {m.a, m.b, m.c, m.d, m.e, m.f}) array.appendItem(real(v));
    return array;
}

// A point given as fractions of the object's box, on the page.
struct BoxMap {
    // Both members are references, so a BoxMap must not outlive the object and matrix it was made
    // from.
    const Obj& object;
    const Matrix& placement;
    Point operator()(Point fraction) const {
        // In a box of 200 × 100 the fraction (0.5, 0.25) is the local point (100, 25). The box's
        // own x and y are not added, so the placement must carry them.
        return apply(placement, {fraction.x * object.box.w, fraction.y * object.box.h});
    }
};

void append_point(Handle& array, Point p) {
    array.appendItem(real(p.x));
    array.appendItem(real(p.y));
}

Handle border_style(float width) {
    Handle bs = Handle::newDictionary();
    bs.replaceKey("/W", real(width));
    return bs;
}

void shape_keys(Handle& dict, const ShapeObject& shape, const BoxMap& map) {
    const bool line = shape.shape == ShapeKind::Line || shape.shape == ShapeKind::Arrow;
    dict.replaceKey("/Subtype", name(line                                ? "/Line"
                                     : shape.shape == ShapeKind::Ellipse ? "/Circle"
                                                                         : "/Square"));
    if (line) {
        Handle ends = Handle::newArray();
        // Missing end points fall back to opposite corners of the box, which gives its diagonal.
        append_point(ends, map(shape.p1.value_or(Point{0, 0})));
        append_point(ends, map(shape.p2.value_or(Point{1, 1})));
        dict.replaceKey("/L", ends);
    }
    if (shape.shape == ShapeKind::Arrow) {
        // The styles follow the order of /L: the first belongs to p1, the second to p2. An arrow
        // has a head at p2 in every case, and at p1 only on request.
        Handle styles = Handle::newArray();
        styles.appendItem(name(shape.arrow_start ? "/ClosedArrow" : "/None"));
        styles.appendItem(name("/ClosedArrow"));
        dict.replaceKey("/LE", styles);
    }
    if (shape.stroke_color) dict.replaceKey("/C", colour_array(*shape.stroke_color));
    // Without /IC the interior stays transparent, so a shape with no fill must not get the key.
    if (shape.fill_color) dict.replaceKey("/IC", colour_array(*shape.fill_color));
    dict.replaceKey("/BS", border_style(shape.stroke_width));
}

void ink_keys(Handle& dict, const InkObject& ink, const BoxMap& map) {
    dict.replaceKey("/Subtype", name("/Ink"));
    Handle strokes = Handle::newArray();
    // Each stroke keeps its own array; points merged into one would be joined by a line where the
    // pen was lifted.
    for (const std::vector<Point>& stroke : ink.strokes) {
        Handle points = Handle::newArray();
        for (const Point& p : stroke) append_point(points, map(p));
        strokes.appendItem(points);
    }
    dict.replaceKey("/InkList", strokes);
    dict.replaceKey("/C", colour_array(ink.color));
    dict.replaceKey("/BS", border_style(ink.stroke_width));
}

void markup_keys(Handle& dict, const HighlightObject& markup, const BoxMap& map) {
    const char* subtype = markup.style == MarkupStyle::Highlight   ? "/Highlight"
                          : markup.style == MarkupStyle::Underline ? "/Underline"
                                                                   : "/StrikeOut";
    dict.replaceKey("/Subtype", name(subtype));
    Handle quads = Handle::newArray();
    // The rectangles are fractions of the box: x = 0.1 and w = 0.5 give corners at 0.1 and 0.6 of
    // its width. The corners go in a zigzag, not round the edge, the order viewers commonly
    // expect, and each rectangle adds eight numbers.
    for (const Rect& r : markup.rects)
        for (const Point corner :
             {Point{r.x, r.y}, Point{r.x + r.w, r.y}, Point{r.x, r.y + r.h}, Point{r.x + r.w, r.y + r.h}})
            append_point(quads, map(corner));
    dict.replaceKey("/QuadPoints", quads);
    dict.replaceKey("/C", colour_array(markup.color));
    if (!markup.text.empty()) dict.replaceKey("/Contents", text_string_object(markup.text));
}

// The branches test the object's type one by one, and each sets /Subtype. A new kind of object
// needs a branch here, or its annotation is left without that required key.
void kind_keys(Handle& dict, const Obj& object, const BoxMap& map) {
    if (const auto* text = object.as<TextObject>()) {
        const TextProps& props = text->props;
        const RgbColor c = parse_color(props.style.color);
        dict.replaceKey("/Subtype", name("/FreeText"));
        dict.replaceKey("/Contents", text_string_object(props.text));
        // A viewer uses this string when it rebuilds the text after an edit: font and size before
        // Tf, then the fill colour as three numbers before rg.
        dict.replaceKey("/DA", Handle::newString("/Helv " + format_number(props.style.font_size) + " Tf " +
                                                 format_number(c.r) + " " + format_number(c.g) + " " +
                                                 format_number(c.b) + " rg"));
    }
    if (const auto* shape = object.as<ShapeObject>()) shape_keys(dict, *shape, map);
    if (const auto* ink = object.as<InkObject>()) ink_keys(dict, *ink, map);
    if (object.as<ImageObject>()) {
        dict.replaceKey("/Subtype", name("/Stamp"));
        // The icon name matters only to a viewer that ignores /AP, since the appearance stream
        // takes precedence.
        dict.replaceKey("/Name", name("/Approved"));
    }
    if (const auto* markup = object.as<HighlightObject>()) markup_keys(dict, *markup, map);
    if (const auto* note = object.as<NoteObject>()) {
        dict.replaceKey("/Subtype", name("/Text"));
        dict.replaceKey("/Contents", text_string_object(note->text));
        dict.replaceKey("/Name", name("/Comment"));
        dict.replaceKey("/C", colour_array(note->color));
        if (!note->author.empty()) dict.replaceKey("/T", text_string_object(note->author));
        // Print, and keep its size and direction however the viewer zooms and turns the page.
        dict.replaceKey("/F", Handle::newInteger(28));
    }
}

std::string ascii_digits(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

}  // namespace

ObjectId write_annotation(OutputDocument& output, const Obj& object, const ObjectAppearance& appearance,
                          const Matrix& placement) {
    QPDF& pdf = *output.document;
    // The matrix is stored in the form itself, so one appearance can serve only one annotation: a
    // second call with another placement would move the first.
    if (Handle form = pdf.getObject(appearance.form); form.isStream())
        form.getDict().replaceKey("/Matrix", matrix_array(placement));
    const RectCorners& box = appearance.bbox;
    // A viewer transforms the form's box by /Matrix and fits the resulting bounds onto /Rect.
    // Taking /Rect from the same box and matrix makes that fit change nothing, so the drawing is
    // neither stretched nor shifted.
    const RectCorners rect = transform_rect_bounds(placement, box);

    Handle dict = Handle::newDictionary();
    dict.replaceKey("/Type", name("/Annot"));
    dict.replaceKey("/Rect", Handle::newArray({real(rect.x0), real(rect.y0), real(rect.x1), real(rect.y1)}));
    Handle ap = Handle::newDictionary();
    ap.replaceKey("/N", pdf.getObject(appearance.form));
    dict.replaceKey("/AP", ap);
    // Built from the object's id, so the name stays the same from one export to the next, unlike
    // /M, which is the time of writing.
    dict.replaceKey("/NM", text_string_object("qvale-" + object.id));
    dict.replaceKey("/M", Handle::newString(format_local_now("D:%Y%m%d%H%M%S")));
    // Print only. kind_keys must run after this line, because for a note it replaces the value
    // with 28, which is 4 + 8 + 16: print, no zoom, no rotate.
    dict.replaceKey("/F", Handle::newInteger(4));
    // Full opacity is the default of /CA and is left out.
    if (object.opacity < 1) dict.replaceKey("/CA", real(object.opacity));
    kind_keys(dict, object, BoxMap{object, placement});
    return pdf.makeIndirectObject(dict).getObjGen();
}

std::vector<ObjectId> write_note_replies(OutputDocument& output, ObjectId note_annotation,
                                         const NoteObject& note) {
    std::vector<ObjectId> ids;
    if (note.replies.empty()) return ids;
    QPDF& pdf = *output.document;
    Handle rect = pdf.getObject(note_annotation).getKey("/Rect");
    // One empty form serves all the replies. With it as their appearance they draw nothing, where
    // a viewer might otherwise put an icon of its own over the note's.
    Handle empty = Handle::newStream(&pdf, "");
    Handle form = empty.getDict();
    form.replaceKey("/Type", name("/XObject"));
    form.replaceKey("/Subtype", name("/Form"));
    // The box is 1 × 1 and not empty, since fitting it onto /Rect means dividing by its size.
    form.replaceKey("/BBox", Handle::newArray({Handle::newInteger(0), Handle::newInteger(0),
                                               Handle::newInteger(1), Handle::newInteger(1)}));
    Handle appearance = pdf.makeIndirectObject(empty);
    for (const NoteReply& reply : note.replies) {
        Handle dict = Handle::newDictionary();
        dict.replaceKey("/Type", name("/Annot"));
        dict.replaceKey("/Subtype", name("/Text"));
        // Each reply gets its own copy of the array, so a later change to one rectangle leaves the
        // others alone.
        dict.replaceKey("/Rect", rect.isArray() ? rect.shallowCopy() : Handle::newArray());
        dict.replaceKey("/Contents", text_string_object(reply.text));
        // Every reply names the note itself, not the reply before it, so the thread is flat and in
        // the order of note.replies.
        dict.replaceKey("/IRT", pdf.getObject(note_annotation));
        dict.replaceKey("/RT", name("/R"));
        Handle ap = Handle::newDictionary();
        ap.replaceKey("/N", appearance);
        dict.replaceKey("/AP", ap);
        dict.replaceKey("/Name", name("/Comment"));
        dict.replaceKey("/C", colour_array(note.color));
        dict.replaceKey("/F", Handle::newInteger(28));
        if (!reply.author.empty()) dict.replaceKey("/T", text_string_object(reply.author));
        // A date that cannot be read leaves /M out; the reply is still written.
        if (const auto date = reply_date(reply.date)) dict.replaceKey("/M", Handle::newString(*date));
        ids.push_back(pdf.makeIndirectObject(dict).getObjGen());
    }
    return ids;
}

std::optional<std::string> reply_date(std::string_view date) {
    // The first 19 characters are the length of YYYY-MM-DDThh:mm:ss; dropping the separators
    // leaves the digits in the order a PDF date wants.
    const std::string digits = ascii_digits(date.substr(0, 19));
    // Year, month and day take eight digits, the least accepted; a time may be missing.
    if (digits.size() < 8) return std::nullopt;
    std::string value = "D:" + digits;
    if (date.size() <= 19) return value;
    const char sign = date[19];
    if (sign == 'Z') return value + "Z";
    // Any other character here, such as the dot of a fraction, ends the value at the seconds, with
    // no zone.
    if (sign != '+' && sign != '-') return value;
    const std::string offset = ascii_digits(date.substr(19));
    // Missing parts of the offset become 00: "+05:30" gives +05'30' and "+05" gives +05'00'.
    const std::string hours = offset.size() >= 2 ? offset.substr(0, 2) : "00";
    const std::string minutes = offset.size() >= 4 ? offset.substr(2, 2) : "00";
    return value + sign + hours + "'" + minutes + "'";
}

}  // namespace qv
