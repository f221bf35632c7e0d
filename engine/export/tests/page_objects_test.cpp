/*
 * Places objects on pages, exports them, and checks both forms they can take: painted into the
 * page content, or written as annotations. Positions are checked by rendering the page and
 * measuring its dark pixels, while annotation entries are read from qpdf's JSON. The default box
 * in object() and the page set up by turned_page() fix the expected numbers, so a change to either
 * means working them out again. The reply dates that annotations carry are also tested directly,
 * without an export.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export/export_document.hpp"
#include "export/native_annotations.hpp"
#include "export/tests/support.hpp"
#include "imgcodec/encode.hpp"

namespace qv {
namespace {

using namespace qv::testing;

// What is drawn on a page, by the box of its dark pixels, in points of the finished page.
struct InkBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
};

InkBox ink_box(const Picture& picture, float points_per_pixel) {
    // The box starts inside out, so the first dark pixel sets all four sides. If none is found it
    // stays that way, and callers must look at empty before they use the sides.
    InkBox box{1e9F, 1e9F, -1e9F, -1e9F, true};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.at(x, y) < 200) {
                box.empty = false;
                box.x0 = std::min(box.x0, x * points_per_pixel);
                box.y0 = std::min(box.y0, y * points_per_pixel);
                // A pixel covers the span from x to x + 1, so the far sides take the next pixel's
                // start. At half a point per pixel, pixel 439 ends at 220.
                box.x1 = std::max(box.x1, (x + 1) * points_per_pixel);
                box.y1 = std::max(box.y1, (y + 1) * points_per_pixel);
            }
    return box;
}

// The default box spans 100..140 across and 80..100 down, in points of the unturned source page.
// The expected positions in the tests below are derived from it.
Obj object(const std::string& id, ObjectBody body, Rect box = {100, 80, 40, 20}) {
    Obj o;
    o.id = id;
    o.box = box;
    o.body = std::move(body);
    return o;
}

Bytes grey_png() {
    // Three bytes per pixel, all 60, which is dark enough for ink_box's limit of 200. The 8 × 4
    // image has the 2 to 1 shape of the default box, so it fills the box without distortion.
    Image image{8, 4, PixelFormat::Rgb, Bytes(8 * 4 * 3, 60)};
    return *encode_png(image);
}

ShapeObject filled(ShapeKind kind) {
    ShapeObject shape;
    shape.shape = kind;
    shape.fill_color = "#202020";
    // With no outline nothing is drawn past the box, so its edges can be checked to within a
    // point.
    shape.stroke_width = 0;
    return shape;
}

class PageObjects : public ::testing::Test {
  protected:
    SourceRegistry registry;
    AssetStore assets;
    std::string source;

    // Runs before each test of the fixture. "grey" is the key by which an ImageObject finds its
    // picture in the asset store.
    void SetUp() override {
        source = add_source(registry, test::pdf_file(text_page_objects({""}, 400, 300)));
        asset_store_insert(assets, "grey", grey_png());
    }

    // A page of the 400 × 300 source turned a quarter clockwise, cropped to 200 × 150 at (50, 40)
    // and resized to 300 × 400, which doubles it: a box (x, y, w, h) of base space lands at
    // (2 (190 − y − h), 2 (x − 50), 2h, 2w) on the finished page.
    PageModel turned_page(std::vector<Obj> objects) const {
        PageModel page = source_page(source, 0);
        page.rotation = 90;
        page.crop = CropSpec{{50, 40, 200, 150}, false};
        // The 200 × 150 crop stands 150 × 200 after the quarter turn, so doubling fills 300 × 400
        // exactly and leaves no margin to account for.
        page.resize = PageResize{300, 400};
        page.objects = std::move(objects);
        return page;
    }

    // Hands the result back unjudged, so the calling test asserts on it. With flatten the objects
    // are painted into the page; without it they become annotations.
    Result<ExportedFile> export_to(const std::filesystem::path& path, DocumentModel document,
                                   bool flatten = true) {
        ExportOptions options;
        options.flatten = flatten;
        std::filesystem::remove(path);
        return export_document_file(document, options, path, {registry, assets});
    }
};

TEST_F(PageObjects, EveryKindLandsWhereTheModelSaysPaintedAndAsAnAnnotation) {
    TextObject text;
    text.props.text = "WW";
    text.props.style.font_id = "liberationsans-regular.ttf#0";
    text.props.style.font_size = 14;
    InkObject ink;
    // Stroke points are fractions of the object's box. This stroke stays between 0.4 and 0.5 of
    // the height, so it can never cover the whole box.
    ink.strokes = {{{0, 0.5F}, {0.5F, 0.4F}, {1, 0.5F}}};
    ink.color = "#000000";
    HighlightObject markup;
    markup.rects = {{0, 0, 1, 1}};
    markup.color = "#303030";
    Obj turned = object("turned", filled(ShapeKind::Rect));
    turned.rotation = 90;
    const std::vector<Obj> objects = {object("text", text),
                                      object("rect", filled(ShapeKind::Rect)),
                                      object("ellipse", filled(ShapeKind::Ellipse)),
                                      object("ink", ink),
                                      object("image", ImageObject{"grey"}),
                                      object("markup", markup),
                                      object("note", NoteObject{"a note", "#ffd400", "", {}}),
                                      turned};
    // Where each object's box lands, and how far what it draws may reach past it.
    const InkBox expected{180, 100, 220, 180, false}, rotated{160, 120, 240, 160, false};
    for (const bool flatten : {true, false}) {
        std::vector<PageModel> pages;
        // One object to a page keeps its ink apart from the others' and makes the page index equal
        // to the object index.
        for (const Obj& o : objects) pages.push_back(turned_page({o}));
        const auto path = scratch(flatten ? "objects-painted.pdf" : "objects-annotated.pdf");
        const auto written = export_to(path, document_of(pages), flatten);
        ASSERT_TRUE(written.has_value()) << written.error();
        ASSERT_TRUE(qpdf_accepts(path));
        for (std::size_t i = 0; i < objects.size(); ++i) {
            SCOPED_TRACE(objects[i].id + (flatten ? " painted" : " as an annotation"));
            EXPECT_NE(pdfinfo(path, i).find("300 x 400 pts"), std::string::npos);
            // At 144 dots per inch a pixel is half a point, hence the 0.5.
            const InkBox drawn = ink_box(picture(path, i, 144), 0.5F);
            ASSERT_FALSE(drawn.empty);
            // By turned_page's formula the box (100, 80, 40, 20) lands at x 2 (190 - 80 - 20) =
            // 180 and y 2 (100 - 50) = 100, 40 wide and 80 high. Turned about its centre (120, 90)
            // the box is (110, 70, 20, 40), which lands at (160, 120), 80 wide and 40 high.
            const InkBox& want = objects[i].id == "turned" ? rotated : expected;
            // Text and ink do not fill their box, so they are only held to staying within 4 points
            // of it. The others must also reach its sides; an ellipse does so at its four
            // extremes.
            const float slack = objects[i].id == "text" || objects[i].id == "ink" ? 4.0F : 1.0F;
            EXPECT_GE(drawn.x0, want.x0 - slack);
            EXPECT_GE(drawn.y0, want.y0 - slack);
            EXPECT_LE(drawn.x1, want.x1 + slack);
            EXPECT_LE(drawn.y1, want.y1 + slack);
            if (slack == 1.0F) {  // a box that fills its object covers all of it
                EXPECT_LE(drawn.x0, want.x0 + 1);
                EXPECT_LE(drawn.y0, want.y0 + 1);
                EXPECT_GE(drawn.x1, want.x1 - 1);
                EXPECT_GE(drawn.y1, want.y1 - 1);
            }
        }
        const QpdfView view = qpdf_view(path);
        // Same order as objects, since both are indexed by i. The last entry is the turned
        // rectangle.
        const char* subtypes[] = {"/FreeText", "/Square",    "/Circle", "/Ink",
                                  "/Stamp",    "/Highlight", "/Text",   "/Square"};
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // A page without /Annots counts as one with an empty list, which is what a painted
            // page must have.
            const nlohmann::json annots = view.follow(view.page(i).value("/Annots", nlohmann::json::array()));
            if (flatten) {
                EXPECT_TRUE(annots.empty()) << objects[i].id;
                continue;
            }
            ASSERT_EQ(annots.size(), 1u) << objects[i].id;
            const nlohmann::json annot = view.follow(annots[0]);
            EXPECT_EQ(annot.value("/Subtype", ""), subtypes[i]) << objects[i].id;
            // qpdf's JSON puts u: before text strings; it is not part of the stored name.
            EXPECT_EQ(annot.value("/NM", ""), "u:qvale-" + objects[i].id);
        }
    }
}

TEST_F(PageObjects, AnnotationsCarryWhatOtherProgramsEdit) {
    ShapeObject arrow;
    arrow.shape = ShapeKind::Arrow;
    arrow.stroke_color = "#ff0000";
    // The end points are fractions of the box: its top left and bottom right corners.
    arrow.p1 = Point{0, 0};
    arrow.p2 = Point{1, 1};
    ShapeObject both = arrow;
    both.arrow_start = true;
    ShapeObject line = arrow;
    line.shape = ShapeKind::Line;
    // No colours are set, so the annotation must carry neither /C nor /IC, rather than some
    // default colour.
    ShapeObject bare;
    Obj faint = object("faint", bare);
    faint.opacity = 0.5F;
    Obj turned = object("turned", bare);
    // The turned box covers 110..130 across and 70..110 down. With the outset of 10 that is
    // 100..140 and 60..120, and flipped by the page height of 300 it becomes 180..240.
    turned.rotation = 90;
    // The three replies differ in what may be absent: the second has no author, and the third has
    // a date too short to be read.
    NoteObject note{"see",
                    "#ffd400",
                    "",
                    {{"Dana", "one", "2024-05-01T10:20:30+03:00"},
                     {"", "two", "2024-05-01T10:20:30Z"},
                     {"Avi", "שלוש", "2024-05"}}};
    HighlightObject marked;
    marked.rects = {{0, 0, 0.5F, 1}};
    // This page is neither turned, cropped nor resized, so annotation coordinates differ from the
    // model's only by the flip of y.
    PageModel page = source_page(source, 0);
    page.objects = {object("arrow", arrow), object("both", both),    object("line", line), faint, turned,
                    object("note", note),   object("marked", marked)};
    const auto path = scratch("annotations.pdf");
    ASSERT_TRUE(export_to(path, document_of({page}), false).has_value());
    const QpdfView view = qpdf_view(path);
    std::map<std::string, nlohmann::json> by_name;
    std::vector<nlohmann::json> replies;
    for (const nlohmann::json& ref : view.follow(view.page(0).at("/Annots"))) {
        const nlohmann::json annot = view.follow(ref);
        // /IRT marks an annotation as an answer to another. Replies keep their order in /Annots,
        // which the checks by index below rely on.
        if (annot.contains("/IRT"))
            replies.push_back(annot);
        else
            by_name[annot.value("/NM", "")] = annot;
    }
    EXPECT_EQ(by_name.at("u:qvale-arrow").at("/LE"), nlohmann::json::parse(R"(["/None", "/ClosedArrow"])"));
    EXPECT_EQ(by_name.at("u:qvale-both").at("/LE"),
              nlohmann::json::parse(R"(["/ClosedArrow", "/ClosedArrow"])"));
    EXPECT_FALSE(by_name.at("u:qvale-line").contains("/LE"));
    // From (100, 80) to (140, 100) in the model; with y taken from 300 that is 220 and 200.
    EXPECT_EQ(by_name.at("u:qvale-line").at("/L"), nlohmann::json::parse("[100, 220, 140, 200]"));
    EXPECT_EQ(by_name.at("u:qvale-faint").at("/CA"), 0.5);
    // Full opacity is expressed by leaving /CA out.
    EXPECT_FALSE(by_name.at("u:qvale-arrow").contains("/CA"));
    EXPECT_FALSE(by_name.at("u:qvale-faint").contains("/C"));
    EXPECT_FALSE(by_name.at("u:qvale-faint").contains("/IC"));
    EXPECT_EQ(by_name.at("u:qvale-faint").at("/BS").at("/W"), 2);
    EXPECT_FALSE(by_name.at("u:qvale-marked").contains("/Contents"));
    // A box of 40 × 20 turned a quarter about its centre (120, 90) stands 20 wide and 40 high; its
    // outset of 10 (2 + 4 × the stroke width) turns with it.
    EXPECT_EQ(by_name.at("u:qvale-turned").at("/Rect"), nlohmann::json::parse("[100, 180, 140, 240]"));
    const nlohmann::json note_annot = by_name.at("u:qvale-note");
    // As PDF annotation flags, 28 is 4 + 8 + 16: print, no zoom, no rotate.
    EXPECT_EQ(note_annot.at("/F"), 28);
    EXPECT_FALSE(note_annot.contains("/T"));
    ASSERT_EQ(replies.size(), 3u);
    // The empty entry stands for a reply without /M, because value() answers the empty default
    // when the key is missing.
    const std::string dates[] = {"u:D:20240501102030+03'00'", "u:D:20240501102030Z", ""};
    for (std::size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].at("/Rect"), note_annot.at("/Rect"));
        EXPECT_EQ(replies[i].at("/AP"), replies[0].at("/AP"));
        EXPECT_EQ(replies[i].value("/M", ""), dates[i]);
        EXPECT_EQ(replies[i].at("/RT"), "/R");
    }
    EXPECT_EQ(replies[2].at("/Contents"), "u:שלוש");
    EXPECT_FALSE(replies[1].contains("/T"));
}

// An offset is rewritten with apostrophes, +03:00 as +03'00'. Fractional seconds end the reading,
// so the offset after them is dropped, while an incomplete offset such as +3 turns into zero.
// Without a full year, month and day there is no date at all.
TEST(ReplyDates, ReadAsTheInterfaceWritesThem) {
    struct Case {
        const char* date;
        std::optional<std::string> value;
    } const cases[] = {
        {"2024-05-01T10:20:30+03:00", "D:20240501102030+03'00'"},
        {"2024-05-01T10:20:30-04:30", "D:20240501102030-04'30'"},
        {"2024-05-01T10:20:30Z", "D:20240501102030Z"},
        {"2024-05-01", "D:20240501"},
        {"2024-05-01T10:20:30.250+02:00", "D:20240501102030"},
        {"2024-05", std::nullopt},
        {"", std::nullopt},
        {"2024-05-01T10:20:30+3", "D:20240501102030+00'00'"},
    };
    for (const Case& c : cases) EXPECT_EQ(reply_date(c.date), c.value) << c.date;
}

}  // namespace
}  // namespace qv
