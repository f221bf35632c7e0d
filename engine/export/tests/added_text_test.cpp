/*
 * Builds small page models holding added text, shapes or recognised words, exports them, and
 * judges the written PDF from outside: by its rendered pixels, by the text and fonts that
 * Poppler's tools report, and by whether qpdf accepts it. The AddedText tests go through the whole
 * export with the fixture's registry and assets. The ObjectDrawing tests call the drawing step
 * directly on an output of their own, because they need a font registry made from a folder they
 * control. The helpers at the top build the objects and turn a preview's path into PDF operators,
 * so that preview and export can be compared as pictures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <sstream>

#include "export/export_document.hpp"
#include "export/page_objects.hpp"
#include "export/tests/support.hpp"
#include "text/outlines.hpp"
#include "text/tests/layout_fonts.hpp"
#include "writer/output_document.hpp"

namespace qv {
namespace {

using namespace qv::testing;

constexpr const char* sans = "liberationsans-regular.ttf#0";

// Only the fields the drawing of text needs are set; every object made here gets the same id "t",
// which these tests never look up.
Obj text_object(const std::string& text, Rect box, float size = 14, const char* font = sans) {
    TextObject body;
    body.props.text = text;
    body.props.style.font_id = font;
    body.props.style.font_size = size;
    Obj o;
    o.id = "t";
    o.box = box;
    o.body = body;
    return o;
}

// The default height of 200 is what the outline test relies on when it turns a distance from the
// top into a PDF height.
PageModel blank_page(std::vector<Obj> objects, float w = 200, float h = 200) {
    PageModel page;
    page.id = "b";
    page.source = BlankPage{w, h};
    page.objects = std::move(objects);
    return page;
}

// SVG path data (M, L, Q, C, Z) as PDF path operators, a quadratic curve as its cubic.
std::string pdf_path(const std::string& svg) {
    // The current point has to be tracked in cx, cy because a quadratic curve is converted from
    // its start point, which the path data does not repeat.
    std::istringstream in(svg);
    std::ostringstream out;
    float cx = 0, cy = 0;
    char op = 0;
    while (in >> op) {
        // Numbers must be parted by white space: a comma would leave the stream failed and end the
        // loop early.
        auto read = [&](int count) {
            std::vector<float> v(count);
            for (float& n : v) in >> n;
            return v;
        };
        if (op == 'M' || op == 'L') {
            const auto v = read(2);
            out << v[0] << ' ' << v[1] << (op == 'M' ? " m\n" : " l\n");
            cx = v[0], cy = v[1];
        } else if (op == 'Q') {
            // Each cubic control point lies two thirds of the way from an end point to the
            // quadratic's control point. From (0, 0), "Q 3 3 6 0" becomes "2 2 4 2 6 0 c".
            const auto v = read(4);
            out << cx + (v[0] - cx) * 2 / 3 << ' ' << cy + (v[1] - cy) * 2 / 3 << ' '
                << v[2] + (v[0] - v[2]) * 2 / 3 << ' ' << v[3] + (v[1] - v[3]) * 2 / 3 << ' ' << v[2] << ' '
                << v[3] << " c\n";
            cx = v[2], cy = v[3];
        } else if (op == 'C') {
            const auto v = read(6);
            out << v[0] << ' ' << v[1] << ' ' << v[2] << ' ' << v[3] << ' ' << v[4] << ' ' << v[5] << " c\n";
            cx = v[4], cy = v[5];
        } else if (op == 'Z') {
            // Closing leaves cx, cy where they were, so the next contour has to begin with an M.
            out << "h\n";
        }
    }
    return out.str();
}

bool dark(const Picture& p, int x, int y) {
    return p.at(x, y) < 128;
}

// Whether the picture is dark at (x, y) or a pixel next to it: the two ways of drawing may decide an
// edge pixel differently, which at 144 dpi is half a point.
bool dark_near(const Picture& p, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            // Neighbours beyond the border are skipped, so a pixel at the edge of the picture is
            // matched against fewer of them.
            if (nx >= 0 && ny >= 0 && nx < p.width && ny < p.height && dark(p, nx, ny)) return true;
        }
    return false;
}

using AddedText = ExportTest;

// Draws one text twice, once through the export and once from the preview's path filled on a plain
// page, and compares the two pictures.
TEST_F(AddedText, ThePreviewsOutlinesAreTheGlyphsTheExportDraws) {
    // Hebrew with Latin words, numbers with points, a star that only the symbol font has, wrapped.
    const std::string text = "מחיר 3.5 ש״ח for 12.75 items ★ ועוד שורה 1.2.3 שנייה";
    const Rect box{10, 20, 170, 120};
    const Obj object = text_object(text, box);
    const auto preview = text_preview_layout(system_fonts(), object.as<TextObject>()->props, box.w);
    ASSERT_TRUE(preview);
    // These two checks guard the sample itself: without a wrapped line and a fallback font the
    // comparison would pass without covering either.
    ASSERT_GT(preview->line_count, 1u);
    ASSERT_FALSE(preview->fallback_fonts.empty());

    const auto page_path = exported(document_of({blank_page({object})}), "text.pdf");
    // The path is measured downwards from the box's top left, while PDF measures upwards from the
    // page's bottom. With this box the matrix is "1 0 0 -1 10 180", so the path's point (0, 12)
    // lands at (10, 168).
    const std::string outline = "q 1 0 0 -1 " + std::to_string(box.x) + " " + std::to_string(200 - box.y) +
                                " cm\n" + pdf_path(preview->path) + "f Q";
    const auto outline_path = scratch("outline.pdf");
    write_file(outline_path, test::pdf_file(test::one_page(outline)));

    const Picture drawn = picture(page_path, 0, 144), outlined = picture(outline_path, 0, 144);
    // The loops below use one pair of indices for both pictures, so the sizes must agree before
    // any pixel is read.
    ASSERT_EQ(drawn.width, outlined.width);
    ASSERT_EQ(drawn.height, outlined.height);
    int ink = 0, differ = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            ink += dark(drawn, x, y);
            // Both directions count: ink the export has and the outline lacks, and ink the outline
            // has and the export lacks. One direction alone would miss a glyph that was left out.
            differ += (dark(drawn, x, y) && !dark_near(outlined, x, y)) ||
                      (dark(outlined, x, y) && !dark_near(drawn, x, y));
        }
    // Enough ink must be there for the limit below to mean something. It is half a percent in
    // whole numbers: 6000 dark pixels allow at most 29 that differ.
    EXPECT_GT(ink, 2000);
    // A glyph misplaced by a point, or another glyph, leaves hundreds of pixels uncovered.
    EXPECT_LT(differ, ink / 200) << differ << " of " << ink;
}

TEST_F(AddedText, HebrewAndLatinAreExtractedFromTrueTypeAndCffFonts) {
    for (const char* font : {sans, "davidclm-medium.otf#0"}) {
        SCOPED_TRACE(font);
        const auto path = exported(
            document_of({blank_page({text_object("שלום עולם\nhello world", {10, 10, 180, 80}, 14, font)})}),
            "extract.pdf");
        const std::string text = page_text(path, 0);
        EXPECT_NE(text.find("hello world"), std::string::npos) << text;
        // An extractor may give the right-to-left word in reading order or in drawn order, so both
        // spellings are accepted.
        EXPECT_TRUE(text.find("שלום") != std::string::npos || text.find("םולש") != std::string::npos) << text;
        const std::string fonts = run("pdffonts " + quoted(path));
        EXPECT_NE(fonts.find("CID"), std::string::npos) << fonts;
        // The columns for embedding, subsetting and the Unicode map all print yes or no, so a font
        // that lacks any of the three is caught here.
        EXPECT_EQ(fonts.find(" no "), std::string::npos) << fonts;  // every font embedded
    }
}

// PDF does not allow a dash array whose lengths are all zero, and a dotted pattern scaled by a
// stroke width of zero would be exactly that.
TEST_F(AddedText, AStrokeOfNoWidthWritesNoDashArray) {
    std::vector<Obj> objects;
    for (const float width : {0.0F, -3.0F, 2.0F}) {
        ShapeObject shape;
        shape.stroke_color = "#000000";
        shape.stroke_width = width;
        shape.dash = DashStyle::Dotted;
        Obj o;
        o.id = "s" + std::to_string(objects.size());
        o.box = {10, 10, 50, 50};
        o.body = shape;
        objects.push_back(o);
    }
    const auto path = exported(document_of({blank_page(objects)}), "dashes.pdf");
    const std::string written = test::uncompressed_text(read_file(path));
    EXPECT_EQ(written.find("[0 0] 0 d"), std::string::npos);
    // The stroke of width 2 must still be dotted: dashes of length 0 with round caps (1 J) make
    // the dots, and the gap is twice the width. Finding it also shows that the search above looked
    // at readable content.
    EXPECT_NE(written.find("[0 4] 0 d\n1 J"), std::string::npos);
}

// Puts zero, negative, infinite, huge and not-a-number values into sizes, positions, padding,
// rotation and opacity, and asks only that the export succeeds and qpdf accepts the file.
TEST_F(AddedText, SizesOutOfAnyRangeGiveAValidFile) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::string long_text;
    // Even turns add the Latin word and odd turns the Hebrew pair, 5000 of each, so the direction
    // changes all the way through.
    for (int i = 0; i < 10000; ++i) long_text += i % 2 ? "שלום עולם " : "abcdefghi ";
    std::vector<Obj> objects;
    for (const float v : {0.0F, -5.0F, nan, inf, -inf, 1e30F}) {
        Obj text = text_object("size", {v, 10, v, v}, v);
        std::get<TextObject>(text.body).props.padding = v;
        objects.push_back(text);
        ShapeObject shape;
        shape.stroke_color = "#000000";
        shape.stroke_width = v;
        shape.corner_radius = v;
        shape.dash = DashStyle::Dashed;
        Obj s;
        s.id = "shape";
        s.box = {10, v, v, 20};
        s.rotation = v;
        s.opacity = v;
        s.body = shape;
        objects.push_back(s);
    }
    // Two ordinary sizes with extreme contents: no text at all, and far more text than the box can
    // hold.
    objects.push_back(text_object("", {10, 10, 50, 50}));
    objects.push_back(text_object(long_text, {10, 10, 180, 180}, 6));
    for (const bool flatten : {true, false}) {
        ExportOptions options;
        options.flatten = flatten;
        const auto path = scratch(flatten ? "odd-sizes.pdf" : "odd-sizes-annotated.pdf");
        // A file left by an earlier run must not be the one that qpdf accepts.
        std::filesystem::remove(path);
        const auto written =
            export_document_file(document_of({blank_page(objects)}), options, path, {registry, assets});
        ASSERT_TRUE(written.has_value()) << written.error();
        EXPECT_TRUE(qpdf_accepts(path));
        if (flatten) {
            // The long text comes last on the page, so finding it shows that the odd objects
            // before it did not stop the drawing.
            EXPECT_NE(page_text(path, 0).find("abcdefghi"), std::string::npos);
        }
    }
}

// Recognised words must be there for searching and copying but leave no visible mark on the page.
TEST_F(AddedText, RecognisedWordsAreSearchableAndInvisibleWhereTheyWereFound) {
    PageModel page = blank_page({});
    // Only the first two may be written: the third is half a point high and the last is nothing
    // but spaces.
    page.ocr = std::vector<OcrWord>{{"hello", 20, 30, 60, 14, 0},
                                    {"שלום", 100, 30, 50, 14, 0},
                                    {"flat", 20, 60, 40, 0.5F, 0},
                                    {"  ", 20, 90, 40, 14, 0}};
    const auto path = exported(document_of({page}), "searchable.pdf");
    const std::string text = page_text(path, 0);
    EXPECT_NE(text.find("hello"), std::string::npos) << text;
    EXPECT_NE(text.find("שלום"), std::string::npos) << text;
    EXPECT_EQ(text.find("flat"), std::string::npos) << text;
    // Each word is stretched over the width of its box. Poppler gives each letter of a right-to-left
    // word a box of its own: those of one word are taken together.
    const std::string boxes = run("pdftotext -bbox " + quoted(path) + " -");
    // Captures the left edge, the right edge and the text of each word; the heights are matched
    // but not kept.
    const std::regex word(R"re(xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)<)re");
    std::vector<std::pair<float, float>> spans;
    bool in_hebrew = false;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator();
         ++it) {
        const float x0 = std::stof((*it)[1]), x1 = std::stof((*it)[2]);
        // Hebrew letters begin with the byte D7 in UTF-8, so the first byte is enough to tell the
        // two words apart.
        const bool hebrew = (*it)[3].str().starts_with("\xD7");
        if (hebrew && in_hebrew) {
            // Neighbouring Hebrew boxes are joined into one span from the leftmost to the
            // rightmost edge. This works because the page has a single Hebrew word; two in a row
            // would be joined as well.
            spans.back() = {std::min(spans.back().first, x0), std::max(spans.back().second, x1)};
        } else {
            spans.emplace_back(x0, x1);
        }
        in_hebrew = hebrew;
    }
    ASSERT_EQ(spans.size(), 2u) << boxes;
    // The right edges are the left edge plus the width given for the word: 20 + 60 = 80 and 100 +
    // 50 = 150.
    EXPECT_NEAR(spans[0].first, 20, 0.1);
    EXPECT_NEAR(spans[0].second, 80, 0.1);
    EXPECT_NEAR(spans[1].first, 100, 0.1);
    EXPECT_NEAR(spans[1].second, 150, 0.1);
    const Picture shown = picture(path, 0, 72);
    // The page is otherwise blank, so any pixel that is not almost white would be a word showing.
    EXPECT_TRUE(std::ranges::all_of(shown.pixels, [](std::uint8_t v) { return v > 250; }));
}

// The scanned folder is empty, so there is not even a default font to fall back on, and the call
// must return an error instead of drawing nothing.
TEST(ObjectDrawing, ATextWithNoFontAtAllIsAFontError) {
    const std::filesystem::path folders[] = {test::fresh_folder("objects-no-fonts")};
    const auto fonts = FontRegistry::scan(folders);
    SourceRegistry sources;
    AssetStore assets;
    OutputDocument output = begin_output(sources, assets, {});
    const auto drawn = draw_page_object(output, *fonts, text_object("שלום", {0, 0, 50, 20}));
    ASSERT_FALSE(drawn.has_value());
    EXPECT_EQ(drawn.error().kind, ErrorKind::Font);
}

// The face is unusable in two ways: its file disappears after the scan, or its name table is
// spoilt. In both cases the text must still be drawn, in the other font of the folder.
TEST(ObjectDrawing, ATextWhoseFontIsGoneOrBrokenIsDrawnInTheDefaultFontAndReported) {
    for (const bool gone : {true, false}) {
        const auto folder = test::fresh_folder(gone ? "objects-font-gone" : "objects-font-broken");
        test::place_font(folder, "liberationsans-regular.ttf", test::liberation_sans);
        const auto face = folder / "davidclm-medium.otf";
        test::write_file(face, test::with_table_spoilt(test::david_clm, gone ? "" : "name"));
        const std::filesystem::path folders[] = {folder};
        const auto fonts = FontRegistry::scan(folders);
        // The registry must still offer the face, or the test would show how an unknown font is
        // handled and not one that fails when used.
        ASSERT_TRUE(fonts->find(test::david));
        // The file may go only after the scan, which would otherwise never have listed it.
        if (gone) std::filesystem::remove(face);
        SourceRegistry sources;
        AssetStore assets;
        OutputDocument output = begin_output(sources, assets, {});
        // Drawing twice shows that the warning is given once per font and not once per text.
        for (int twice = 0; twice < 2; ++twice) {
            const auto drawn =
                draw_page_object(output, *fonts, text_object("שלום", {0, 0, 50, 20}, 12, test::david));
            ASSERT_TRUE(drawn.has_value()) << drawn.error();
        }
        // Only the font really drawn with may be recorded as used; the one that failed must leave
        // no entry.
        ASSERT_EQ(output.used_fonts.size(), 1u);
        EXPECT_EQ(output.used_fonts.begin()->first, sans);
        EXPECT_EQ(
            output.export_report.warnings,
            std::vector<std::string>{"font davidclm-medium.otf#0 could not be used; the text was drawn in " +
                                     std::string(sans)});
    }
}

}  // namespace
}  // namespace qv
