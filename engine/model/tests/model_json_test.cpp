/*
 * Checks the JSON readers of the document model, text properties, decorations and export options
 * against literal texts. One large document covers the path from parsed JSON to pages, objects and
 * their variant bodies; smaller texts cover defaults and refusals. Error texts are compared word
 * for word, so rewording a reader's message or renaming a key or variant fails here. The two
 * helpers split the work: one returns the reader's result, the other turns it into a string that a
 * table of cases can compare.
 */
#include <gtest/gtest.h>

#include "model/model_json.hpp"

namespace qv {
namespace {

// The text has to be well-formed JSON: the parse result is unwrapped before the reader runs, so
// errors in the returned value come from reading T and not from the syntax.
template <typename T>
json::Read<T> read(std::string_view text) {
    return json::read_json<T>(json::parse_json_value(text).value());
}

// A text that is accepted gives "read", which matches none of the expected messages. A case that
// should fail but succeeds thus shows up as an ordinary mismatch.
template <typename T>
std::string error(std::string_view text) {
    const json::Read<T> result = read<T>(text);
    return result ? std::string("read") : result.error().message;
}

// A document as the interface builds it: its factories' keys and values.
constexpr std::string_view kDocument = R"({
  "id": "d1", "name": "Brief", "decorations": {}, "metadata": null,
  "pages": [
    {"id": "p1", "source": {"kind": "pdf", "sourceId": "s1", "pageIndex": 2}, "rotation": 90,
     "objects": [
       {"id": "o1", "x": 10, "y": 20, "w": 40, "h": 17.5, "rotation": 0, "opacity": 1, "locked": false,
        "groupId": null, "type": "text", "text": "שלום world", "fontId": "arial.ttf#0", "fontSize": 14,
        "color": "#000000", "align": "auto", "direction": "auto", "lineHeight": 1.25, "autoWidth": true,
        "background": null, "borderColor": null, "borderWidth": 0, "padding": 2},
       {"id": "o2", "x": 0, "y": 0, "w": 100, "h": 0, "rotation": 0, "opacity": 1, "locked": true,
        "groupId": "g1", "type": "shape", "shape": "arrow", "strokeColor": "#c00000", "strokeWidth": 2,
        "fillColor": null, "fillOpacity": 1, "cornerRadius": 0, "dash": "dashed", "p1": [1, 0], "p2": [0, 0],
        "arrowStart": false},
       {"id": "o3", "x": 1, "y": 1, "w": 5, "h": 5, "type": "ink", "strokes": [[[0, 0], [0.5, 1]], [[1, 1]]],
        "color": "#1a237e", "strokeWidth": 2, "highlighter": false, "opacity": 0.4},
       {"id": "o4", "x": 1, "y": 1, "w": 5, "h": 5, "type": "image", "assetId": "a1", "isSignature": true},
       {"id": "o5", "x": 1, "y": 1, "w": 5, "h": 5, "type": "highlight", "rects": [{"x": 0, "y": 0, "w": 1, "h": 1}],
        "color": "#fdd835", "style": "strikeout", "text": "marked", "opacity": 1},
       {"id": "o6", "x": 1, "y": 1, "w": 5, "h": 5, "type": "redaction", "overlayText": ""},
       {"id": "o7", "x": 1, "y": 1, "w": 22, "h": 22, "type": "note", "text": "see", "color": "#ffd400",
        "author": "Dana", "replies": [{"author": "Eli", "text": "ok", "date": "2024-05-01T10:20:30+03:00"}]}
     ],
     "resize": {"width": 612, "height": 792}, "crop": {"rect": {"x": 1, "y": 2, "w": 3, "h": 4}, "removeOutside": true},
     "ocr": [{"text": "word", "x": 1, "y": 2, "w": 3, "h": 4}]},
    {"id": "p2", "source": {"kind": "blank", "width": 595.276, "height": 841.89}, "rotation": 0, "objects": [],
     "resize": null, "crop": null}
  ]})";

// Follows one document through the reader and looks for values that differ from the defaults
// wherever a key is given, so that a key passed over by the reader is noticed.
TEST(DocumentModel, ReadsWhatTheInterfaceSends) {
    const DocumentModel doc = read_document_model(json::parse_json_value(kDocument).value()).value();
    EXPECT_EQ(doc.name, "Brief");
    EXPECT_TRUE(doc.decorations.empty());
    // Stops the test on a wrong count, since pages[0] and pages[1] are indexed without a check
    // further down.
    ASSERT_EQ(doc.pages.size(), 2u);
    const PageModel& page = doc.pages[0];
    // std::get throws when the variant holds another alternative, so these lines also check that
    // the kind tag chose PdfPageRef.
    EXPECT_EQ(std::get<PdfPageRef>(page.source).source_id, "s1");
    EXPECT_EQ(std::get<PdfPageRef>(page.source).page_index, 2u);
    EXPECT_EQ(page.rotation, 90);
    EXPECT_EQ(page.resize->width, 612);
    EXPECT_TRUE(page.crop->remove_outside);
    EXPECT_EQ(page.ocr->at(0).text, "word");
    // Guards the indexes 0 to 6 used below; each object has a different type, in the order of
    // ObjectBody's alternatives.
    ASSERT_EQ(page.objects.size(), 7u);

    // The text keys stand beside id and x in one JSON object; the reader spreads them over Obj,
    // TextProps and the nested TextStyle.
    const TextProps& text = std::get<TextObject>(page.objects[0].body).props;
    EXPECT_EQ(text.text, "שלום world");
    EXPECT_EQ(text.style.font_id, "arial.ttf#0");
    EXPECT_EQ(text.style.font_size, 14);
    EXPECT_TRUE(text.auto_width);
    EXPECT_EQ(text.padding, 2);
    // 17.5 has an exact binary form, so plain equality is enough here.
    EXPECT_EQ(page.objects[0].box.h, 17.5F);

    const ShapeObject& shape = std::get<ShapeObject>(page.objects[1].body);
    EXPECT_EQ(shape.shape, ShapeKind::Arrow);
    EXPECT_EQ(shape.dash, DashStyle::Dashed);
    // A null colour reads as no value, which for a shape means no fill.
    EXPECT_FALSE(shape.fill_color.has_value());
    // Points are fractions of the box: with x 0 and w 100, p1 at 1 lies at 100 and p2 at 0 lies at
    // 0, so p1 is on the right edge.
    EXPECT_EQ(shape.p1->x, 1);
    EXPECT_TRUE(page.objects[1].locked);
    // An optional compared with a string is unequal when empty, so this needs no has_value()
    // before it.
    EXPECT_EQ(page.objects[1].group_id, "g1");

    // The second point of the first stroke, [0.5, 1]. In a box with y 1 and h 5 its y of 1 means 1
    // + 1 × 5 = 6, the bottom edge.
    EXPECT_EQ(std::get<InkObject>(page.objects[2].body).strokes.at(0).at(1).y, 1);
    // 0.4 has no exact binary form, so the comparison leaves room for rounding. The key comes
    // after the ink keys in the text, yet it belongs to Obj and not to the body.
    EXPECT_FLOAT_EQ(page.objects[2].opacity, 0.4F);
    // This object leaves out rotation, opacity, locked and groupId, and is read all the same.
    EXPECT_TRUE(std::get<ImageObject>(page.objects[3].body).is_signature);
    EXPECT_EQ(std::get<HighlightObject>(page.objects[4].body).style, MarkupStyle::Strikeout);
    // The text gives only overlayText, so the black fill and the false flag are RedactionObject's
    // defaults.
    const RedactionObject& redaction = std::get<RedactionObject>(page.objects[5].body);
    EXPECT_EQ(redaction.fill_color, "#000000");
    EXPECT_FALSE(redaction.text_only);
    EXPECT_EQ(std::get<NoteObject>(page.objects[6].body).replies.at(0).author, "Eli");
    // type() casts the variant's index, so this holds only while ObjectType and ObjectBody list
    // their kinds in the same order: NoteObject is alternative 6 and Note is 6.
    EXPECT_EQ(page.objects[6].type(), ObjectType::Note);

    // Exact equality on a value without an exact binary form: the reader has to arrive at the same
    // float as the literal.
    EXPECT_EQ(std::get<BlankPage>(doc.pages[1].source).width, 595.276F);
    // The second page has no ocr key at all, which reads as no value.
    EXPECT_FALSE(doc.pages[1].ocr.has_value());
}

// Where a text lacks several keys, the message shows which is asked for first: a source without
// kind and pageIndex is answered with `kind`. Two variants are listed as "`pdf` or `blank`", three
// or more as "one of" with commas. Errors from deep inside an object come out without a path to
// their place.
TEST(DocumentModel, AnswersTheReadersTexts) {
    const struct {
        std::string_view json;
        std::string message;
    } cases[] = {
        {R"({"name": "a", "pages": []})", "missing field `id`"},
        {R"({"id": "d", "name": "a", "pages": [{"id": "p"}]})", "missing field `source`"},
        {R"({"id": "d", "name": "a", "pages": [{"id": "p", "source": {"sourceId": "s"}}]})",
         "missing field `kind`"},
        {R"({"id": "d", "name": "a", "pages": [{"id": "p", "source": {"kind": "scan"}}]})",
         "unknown variant `scan`, expected `pdf` or `blank`"},
        {R"({"id": "d", "name": "a", "pages": [{"id": "p", "source": {"kind": "pdf", "sourceId": "s", "pageIndex": -1}}]})",
         "invalid value: integer `-1`, expected u64"},
        {R"({"id": "d", "name": "a", "pages": [{"id": "p", "source": "pdf"}]})",
         "invalid type: string \"pdf\", expected internally tagged enum PageSource"},
        {R"({"id": "d", "name": "a", "pages": [{"id": "p", "source": {"kind": "blank", "width": 1, "height": 1},
             "objects": [{"id": "o", "x": 0, "y": 0, "w": 1, "h": 1, "type": "circle"}]}]})",
         "unknown variant `circle`, expected one of `text`, `shape`, `ink`, `image`, `highlight`, "
         "`redaction`, `note`"},
        {R"({"id": "d", "name": "a", "pages": [{"id": "p", "source": {"kind": "blank", "width": 1, "height": 1},
             "objects": [{"id": "o", "x": 0, "y": 0, "w": 1, "h": 1, "type": "text", "text": "t", "fontSize": 9}]}]})",
         "missing field `fontId`"},
        {R"({"id": "d", "name": "a", "pages": [{"id": "p", "source": {"kind": "blank", "width": 1, "height": 1},
             "objects": [{"id": "o", "x": 0, "y": 0, "w": 1, "h": 1}]}]})",
         "missing field `type`"},
        {R"({"id": "d", "name": "a", "pages": [{"id": "p", "source": {"kind": "blank", "width": 1, "height": 1},
             "objects": [{"id": "o", "x": 0, "y": 0, "w": 1, "h": 1, "type": "ink"}]}]})",
         "missing field `strokes`"},
        {R"({"id": "d", "name": "a", "pages": [{"id": "p", "source": {"kind": "blank", "width": 1, "height": 1},
             "objects": [{"id": "o", "x": 0, "y": 0, "w": 1, "h": 1, "type": "shape", "shape": "rect", "dash": "wavy"}]}]})",
         "unknown variant `wavy`, expected one of `solid`, `dashed`, `dotted`"},
        {R"({"id": "d", "name": "a", "pages": [{"id": "p", "source": {"kind": "blank", "width": "wide", "height": 1}}]})",
         "invalid type: string \"wide\", expected f32"},
        {R"({"id": "d", "name": "a", "pages": [], "decorations": {"watermark": {"text": "x"}}})",
         "missing field `fontId`"},
        {R"("doc")", "invalid type: string \"doc\", expected struct DocumentModel"},
    };
    // EXPECT and not ASSERT, so one wrong message does not hide the cases after it; the JSON is
    // printed to tell them apart.
    for (const auto& c : cases) EXPECT_EQ(error<DocumentModel>(c.json), c.message) << c.json;
}

// The style keys are read from the same object as the text, although TextStyle is a struct of its
// own in TextProps.
TEST(TextProps, ReadsFlattenedStyleWithDefaults) {
    const TextProps props = read<TextProps>(R"({"text": "a", "fontId": "f", "fontSize": 12})").value();
    EXPECT_EQ(props.style.color, "#000000");
    EXPECT_FLOAT_EQ(props.style.line_height, 1.25F);
    EXPECT_EQ(props.style.direction, TextDirection::Auto);
    EXPECT_EQ(props.style.align, TextAlign::Auto);
    EXPECT_FALSE(props.auto_width);
    EXPECT_EQ(props.padding, 0);
    EXPECT_EQ(error<TextProps>(R"({"text": "a", "fontId": "f"})"), "missing field `fontSize`");
    EXPECT_EQ(error<TextProps>(R"({"fontId": "f", "fontSize": 1})"), "missing field `text`");
    // Unlike Compression and ExportOptions, this struct cannot be read from an array by position.
    EXPECT_EQ(error<TextProps>(R"(["a"])"), "invalid type: sequence, expected struct TextProps");
    EXPECT_EQ(error<TextProps>(R"({"text": "a", "fontId": "f", "fontSize": 1, "align": "justify"})"),
              "unknown variant `justify`, expected one of `auto`, `left`, `center`, `right`");
}

// Each section is optional by itself; a section that is there needs at least its fontId.
TEST(Decorations, ReadsEverySectionWithTheDialogsDefaults) {
    const Decorations d = read_decorations(json::parse_json_value(R"({
        "pageNumbers": {"position": "bottomCenter", "format": "{n}/{total}", "startPage": 3, "startNumber": 1,
                        "style": "hebrew", "fontId": "f", "fontSize": 10, "color": "#000000", "margin": 24,
                        "updatePageLabels": false},
        "header": {"left": "{name}", "center": "", "right": "{date}", "fontId": "f", "fontSize": 9,
                   "color": "#444444", "margin": 22, "pages": "2-"},
        "footer": null,
        "watermark": {"text": "טיוטה", "fontId": "f", "fontSize": 72, "color": "#c00000", "opacity": 0.18,
                      "angle": 45, "imageAssetId": null, "imageScale": 0.5, "pages": ""}})")
                                               .value())
                              .value();
    EXPECT_EQ(d.page_numbers->style, NumberStyle::Hebrew);
    EXPECT_EQ(d.page_numbers->start_page, 3u);
    EXPECT_FALSE(d.page_numbers->update_page_labels);
    EXPECT_EQ(d.page_numbers->text.font_id, "f");
    EXPECT_EQ(d.header->style.margin, 22);
    // The page range stays the text that was typed; reading does not turn it into numbers.
    EXPECT_EQ(d.header->pages, "2-");
    // A null section reads like one that is switched off.
    EXPECT_FALSE(d.footer.has_value());
    EXPECT_EQ(d.watermark->text, "טיוטה");
    EXPECT_FALSE(d.watermark->image_asset_id.has_value());

    // fontId is given so that the position is the only thing wrong.
    EXPECT_EQ(error<Decorations>(R"({"pageNumbers": {"position": "middle", "fontId": "f"}})"),
              "unknown variant `middle`, expected one of `topLeft`, `topCenter`, `topRight`, `bottomLeft`, "
              "`bottomCenter`, `bottomRight`");
    EXPECT_EQ(error<Decorations>(R"({"header": {"left": "x"}})"), "missing field `fontId`");
    // Page numbers are unsigned 32-bit here, while a page's pageIndex is u64.
    EXPECT_EQ(error<Decorations>(R"({"pageNumbers": {"fontId": "f", "startPage": -2}})"),
              "invalid value: integer `-2`, expected u32");
}

TEST(ExportOptions, EveryKeyHasItsDefault) {
    const ExportOptions defaults = read<ExportOptions>("{}").value();
    EXPECT_TRUE(defaults.flatten);
    // Joined with ||, so the expectation fails as soon as one of the three is true.
    EXPECT_FALSE(defaults.flatten_existing_annotations || defaults.flatten_forms || defaults.grayscale);
    EXPECT_TRUE(defaults.keep_bookmarks);
    EXPECT_FALSE(defaults.pdfa);
    EXPECT_EQ(defaults.redaction_mode, RedactionMode::Secure);
    EXPECT_EQ(defaults.compression, (Compression{CompressionLevel::Standard, 150, 75}));
    EXPECT_FALSE(defaults.pages.has_value());
    EXPECT_FALSE(defaults.metadata.has_value());

    // Most switches are given the opposite of their default, so that a key the reader missed would
    // show.
    const ExportOptions dialog = read<ExportOptions>(R"({
        "flatten": false, "flattenExistingAnnotations": true, "flattenForms": true, "grayscale": true,
        "sanitize": {"metadata": true, "javascript": true, "embeddedFiles": false, "comments": true,
                     "forms": false, "links": true},
        "compression": {"level": "strong", "imageDpi": 100, "jpegQuality": 60}, "pages": [2, 0, 2],
        "keepBookmarks": false, "metadata": {"title": "T", "author": null}, "pdfa": true,
        "redactionMode": "precise"})")
                                     .value();
    EXPECT_FALSE(dialog.flatten);
    EXPECT_TRUE(dialog.sanitize.links && dialog.sanitize.metadata && !dialog.sanitize.forms);
    EXPECT_EQ(dialog.compression.level, CompressionLevel::Strong);
    // The list keeps its order and its repeated page; the reader neither sorts nor removes
    // duplicates.
    EXPECT_EQ(dialog.pages, (std::vector<std::uint64_t>{2, 0, 2}));
    EXPECT_EQ(dialog.metadata->title, "T");
    // Metadata can be present while one of its fields is empty, which differs from the absent
    // metadata of the defaults above.
    EXPECT_FALSE(dialog.metadata->author.has_value());
    EXPECT_EQ(dialog.redaction_mode, RedactionMode::Precise);

    // Read by position: the single element goes to flatten, the first field.
    EXPECT_EQ(read<ExportOptions>("[false]").value().flatten, false);
    // Leaving the key out gives the default, but null does not stand for it.
    EXPECT_EQ(error<ExportOptions>(R"({"compression": null})"),
              "invalid type: null, expected struct Compression");
    EXPECT_EQ(error<ExportOptions>(R"({"redactionMode": "fast"})"),
              "unknown variant `fast`, expected `secure` or `precise`");
    // A fraction is refused and not cut down to 1.
    EXPECT_EQ(error<ExportOptions>(R"({"pages": [1.5]})"),
              "invalid type: floating point `1.5`, expected u64");
}

}  // namespace
}  // namespace qv
