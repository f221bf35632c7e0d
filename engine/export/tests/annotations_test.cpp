/*
 * Writes small PDFs by hand, object by object, exports pages of them with different options, and
 * checks which annotations are left, where they lie and what was drawn into the page. The
 * fixture's exported() covers the common case of one source page, while tests that need several
 * pages call the export themselves with the fixture's registry and assets. What is left is read
 * from qpdf's view of the written file, and what was drawn is read from pixels of the rendered
 * page. Object numbers inside the strings follow from the order of the list, so an object moved or
 * inserted there changes what the references mean.
 */
#include <gtest/gtest.h>

#include <string>

#include "export/export_document.hpp"
#include "export/tests/support.hpp"

namespace qv {
namespace {

using namespace qv::testing;

// A black 20 × 20 appearance.
const std::string black_box =
    test::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 g 0 0 20 20 re f");

// A 200 × 200 page (object 3, content object 4) whose /Annots are objects 5 onwards.
std::vector<std::string> annotated(const std::string& content, const std::string& annots,
                                   std::vector<std::string> more) {
    // An object's number is its place in the list counted from 1, so more[0] is object 5 and
    // more[6] is object 11. The annots text goes between the brackets as it stands and may hold
    // references or whole dictionaries.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Contents 4 0 R /Annots [" +
            annots + "] >>",
        test::stream_body("", content)};
    objects.insert(objects.end(), more.begin(), more.end());
    return objects;
}

class Annotations : public ::testing::Test {
  protected:
    SourceRegistry registry;
    AssetStore assets;

    // Every call uses the same file name, so a test has to read one result before it exports the
    // next.
    std::filesystem::path exported(const std::vector<std::string>& objects, ExportOptions options,
                                   std::optional<PageResize> resize = std::nullopt, int rotation = 0) {
        const std::string src = add_source(registry, test::pdf_file(objects));
        PageModel page = source_page(src, 0);
        page.resize = resize;
        page.rotation = rotation;
        const std::filesystem::path path = scratch("annotations.pdf");
        auto result = export_document_file(document_of({page}), options, path, {registry, assets});
        // The fatal ASSERT form cannot be used in a function that returns a value, so a failed
        // export is recorded here and the path is still returned.
        EXPECT_TRUE(result.has_value()) << result.error();
        EXPECT_TRUE(qpdf_accepts(path));
        return path;
    }

    static std::vector<std::string> subtypes(const QpdfView& view) {
        std::vector<std::string> found;
        // A page that has lost its whole /Annots entry counts as a page without annotations, the
        // same as an empty array.
        if (!view.page(0).contains("/Annots")) return found;
        for (const auto& entry : view.follow(view.page(0).at("/Annots")))
            found.push_back(view.follow(entry).at("/Subtype").get<std::string>());
        // Sorted so that the tests do not depend on the order of the array; the lists they expect
        // must therefore be in alphabetical order. Duplicates are kept.
        std::ranges::sort(found);
        return found;
    }
};

// These options concern what the source file already holds: the first its annotations, the second
// its form fields.
ExportOptions flattening(bool annotations, bool forms) {
    ExportOptions options;
    options.flatten_existing_annotations = annotations;
    options.flatten_forms = forms;
    return options;
}

TEST_F(Annotations, FlattenedAppearanceLandsOnItsRectDespiteUnbalancedContent) {
    // The page's content leaves a save open with a transform in force; the appearance drawn after it
    // must still land on its /Rect, at the page's bottom left.
    const auto out = exported(
        annotated("q 1 0 0 1 100 100 cm 0.5 g 0 0 10 10 re f", "5 0 R",
                  {"<< /Type /Annot /Subtype /Square /Rect [10 10 30 30] /AP << /N 6 0 R >> >>", black_box}),
        flattening(true, false));
    EXPECT_TRUE(subtypes(qpdf_view(out)).empty());
    // At 72 dpi a pixel is a point, counted from the top: row 180 is 20 points above the bottom.
    // Under the open transform the box would cover 110 to 130 both ways and so the pixel (120,
    // 80), which the content's own grey square, ending at 110, does not reach.
    const Picture p = picture(out, 0, 72);
    ASSERT_EQ(p.width, 200);
    EXPECT_LT(p.at(20, 180), 40);   // the black box at 10..30 from the bottom left
    EXPECT_GT(p.at(120, 80), 200);  // and nothing where the open transform would have put it
}

TEST_F(Annotations, WhatFlatteningDrawsKeepsAndRemoves) {
    // In order: a square with an appearance, a link, a ticked checkbox with two states, a square
    // hidden by /F 2, a pop-up, and a circle without an appearance. Objects 11 and 12 are the
    // black and the empty appearance.
    const std::vector<std::string> objects =
        annotated("", "5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R",
                  {"<< /Type /Annot /Subtype /Square /Rect [0 0 20 20] /AP << /N 11 0 R >> >>",
                   "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /Border [0 0 0] >>",
                   "<< /Type /Annot /Subtype /Widget /FT /Btn /T (box) /Rect [40 0 60 20] /AS /Yes /AP << /N "
                   "<< /Yes 11 0 R "
                   "/Off 12 0 R >> >> >>",
                   "<< /Type /Annot /Subtype /Square /F 2 /Rect [80 0 100 20] /AP << /N 11 0 R >> >>",
                   "<< /Type /Annot /Subtype /Popup /Rect [0 100 50 150] >>",
                   "<< /Type /Annot /Subtype /Circle /Rect [120 0 140 20] >>", black_box,
                   test::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "")});
    const auto only_forms = exported(objects, flattening(false, true));
    // Flattening the forms takes only the widget; the five others stay, the hidden square among
    // them.
    EXPECT_EQ(subtypes(qpdf_view(only_forms)),
              (std::vector<std::string>{"/Circle", "/Link", "/Popup", "/Square", "/Square"}));
    // The checkbox's Off appearance is empty, so a dark pixel here means that /AS was followed to
    // choose the state.
    EXPECT_LT(picture(only_forms, 0, 72).at(50, 190), 40);  // the checkbox's Yes appearance

    const auto everything = exported(objects, flattening(true, true));
    // The circle has nothing to draw and is removed all the same. Links and pop-ups are not
    // flattened and stay.
    EXPECT_EQ(subtypes(qpdf_view(everything)), (std::vector<std::string>{"/Link", "/Popup"}));
    const Picture p = picture(everything, 0, 72);
    EXPECT_LT(p.at(10, 190), 40);   // the square drawn
    EXPECT_GT(p.at(90, 190), 200);  // the hidden square not drawn, only removed
}

TEST_F(Annotations, AWidgetWhoseParentIsThePageTreeLeavesEveryPageInTheFile) {
    // A real form names the root of its page tree as its widgets' /Parent, and so as the form's one
    // field, while its pages name a stray node as theirs, or none. Where the root stands makes it the
    // page tree, whatever the pages say: it is no field, and its /Kids are no widgets.
    struct Case {
        // What goes between the brackets of the form's /Fields: the root of the page tree itself,
        // or the three widgets.
        std::string fields;
        // The /Parent entry of each page, or nothing. Object 9 is a page tree node without kids,
        // so following it never leads to the real root.
        std::string page_parent;
    };
    for (const Case& c :
         {Case{"2 0 R", "/Parent 9 0 R"}, Case{"4 0 R 6 0 R 8 0 R", "/Parent 9 0 R"}, Case{"2 0 R", ""}}) {
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + c.fields + "] >> >>",
            "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>"};
        // Each turn adds a page and then its widget, which gives pages 3, 5 and 7 and widgets 4, 6
        // and 8. The root's /Kids and the case's fields count on these numbers.
        for (int page = 0; page < 3; ++page) {
            objects.push_back("<< /Type /Page " + c.page_parent +
                              " /MediaBox [0 0 200 200] /Resources << >> /Annots [" +
                              std::to_string(4 + 2 * page) + " 0 R] >>");
            objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(page) +
                              ") /V (value) /Parent 2 0 R /Rect [10 10 90 30] >>");
        }
        // Has to come after the three pairs to become object 9, the stray node that the pages
        // name.
        objects.push_back("<< /Type /Pages /Kids [] /Count 0 >>");
        const std::string src = add_source(registry, test::pdf_file(objects));
        // The form is either carried over or flattened, and in both cases whatever walks its
        // fields meets the page tree.
        for (const ExportOptions& options : {ExportOptions{}, flattening(false, true)}) {
            const std::filesystem::path path = scratch("parent-is-page-tree.pdf");
            const auto result = export_document_file(
                document_of({source_page(src, 0), source_page(src, 1), source_page(src, 2)}), options, path,
                {registry, assets});
            ASSERT_TRUE(result.has_value()) << c.fields << c.page_parent << ": " << result.error();
            // Taking the root for a field could remove it or its kids from the file, and the page
            // count would show that at once.
            EXPECT_EQ(run("qpdf --show-npages " + quoted(path)), "3\n");
            EXPECT_TRUE(qpdf_accepts(path));
        }
    }
}

TEST_F(Annotations, AChainOfWidgetsUpToThePageTreeLeavesEveryPageInTheFile) {
    // A widget that stands as a field node: the first page's widget names the page tree's root (or a
    // page) as its /Parent, the next names that widget, and so on down the pages. However the form
    // lists them, the pages stay pages and nothing above them is a field.
    struct Case {
        std::string fields;
        // An optional /Kids entry for the first widget. With it the chain can be walked downwards
        // as well as up; where it also names object 2, it leads back into the page tree.
        std::string first_kids;
        // Pages are objects 3 and 5, so the last two cases hang the chain from the first page or
        // from the second.
        int first_parent = 2;  // the root, or a page
    };
    // The form lists the top of the chain, its bottom, all of it, or the page tree's root, so a
    // walk may begin at any end.
    for (const Case& c : {Case{"4 0 R", ""}, Case{"4 0 R", "/Kids [6 0 R]"}, Case{"2 0 R", "/Kids [6 0 R]"},
                          Case{"4 0 R 6 0 R 8 0 R", ""}, Case{"8 0 R", "/Kids [6 0 R 2 0 R]"},
                          Case{"4 0 R", "", 3}, Case{"8 0 R", "/Kids [6 0 R]", 5}}) {
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + c.fields + "] >> >>",
            "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>"};
        for (int page = 0; page < 3; ++page) {
            // Widgets are objects 4, 6 and 8, and each one after the first names the widget two
            // numbers lower as its parent: 8 leads to 6, 6 to 4, and 4 to the page tree or a page.
            const int widget = 4 + 2 * page;
            objects.push_back(
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Annots [" +
                std::to_string(widget) + " 0 R] >>");
            objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(page) +
                              ") /V (value) /Parent " +
                              std::to_string(page == 0 ? c.first_parent : widget - 2) +
                              " 0 R /Rect [10 10 90 30] " + (page == 0 ? c.first_kids : "") + " >>");
        }
        const std::string src = add_source(registry, test::pdf_file(objects));
        for (const ExportOptions& options : {ExportOptions{}, flattening(false, true)}) {
            const std::filesystem::path path = scratch("widget-chain.pdf");
            const auto result = export_document_file(
                document_of({source_page(src, 0), source_page(src, 1), source_page(src, 2)}), options, path,
                {registry, assets});
            ASSERT_TRUE(result.has_value()) << c.fields << c.first_kids << ": " << result.error();
            EXPECT_EQ(run("qpdf --show-npages " + quoted(path)), "3\n") << c.fields << c.first_kids;
            EXPECT_TRUE(qpdf_accepts(path));
        }
        // A bundle of the last page alone keeps it too.
        const std::filesystem::path path = scratch("widget-chain-last.pdf");
        // The last widget's parents sit on pages that are not exported here. Following them must
        // neither bring those pages along nor lose the one that was asked for.
        const auto result = export_document_file(document_of({source_page(src, 2)}), ExportOptions{}, path,
                                                 {registry, assets});
        ASSERT_TRUE(result.has_value()) << c.fields << c.first_kids << ": " << result.error();
        EXPECT_EQ(run("qpdf --show-npages " + quoted(path)), "1\n");
    }
}

TEST_F(Annotations, SanitizeRemovesByKind) {
    // There is no object 99, so the last entry points at nothing and must go even when no option
    // is set.
    const std::vector<std::string> objects =
        annotated("", "5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 99 0 R",
                  {"<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] >>",
                   "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] >>",
                   "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [0 0 5 5] >>",
                   "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 5 5] >>",
                   "<< /Type /Annot /Subtype /Screen /Rect [0 0 5 5] >>"});
    struct Case {
        SanitizeOptions sanitize;
        std::vector<std::string> kept;
    };
    // An annotation can fall under more than one kind: the file attachment goes with the comments
    // and with the embedded files, the screen with the scripts and with the embedded files.
    const Case cases[] = {
        {{}, {"/FileAttachment", "/Link", "/Screen", "/Text", "/Widget"}},  // only the broken entry goes
        {{.comments = true}, {"/Link", "/Screen", "/Widget"}},
        {{.javascript = true}, {"/FileAttachment", "/Link", "/Text", "/Widget"}},
        {{.embedded_files = true}, {"/Link", "/Text", "/Widget"}},
        {{.forms = true}, {"/FileAttachment", "/Link", "/Screen", "/Text"}},
        {{.links = true}, {"/FileAttachment", "/Screen", "/Text", "/Widget"}},
    };
    for (const Case& c : cases) {
        ExportOptions options;
        options.sanitize = c.sanitize;
        EXPECT_EQ(subtypes(qpdf_view(exported(objects, options))), c.kept);
    }
}

TEST_F(Annotations, FormsFlattenedBeforeTheyAreRemovedAreNotLost) {
    const std::vector<std::string> objects =
        annotated("", "5 0 R",
                  {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [0 0 20 20] /AP << /N 6 0 R >> >>",
                   black_box});
    // With both options set, the appearance has to be drawn into the page before the widgets are
    // removed; the other way round, the value would vanish from the page.
    ExportOptions both = flattening(false, true);
    both.sanitize.forms = true;
    EXPECT_LT(picture(exported(objects, both), 0, 72).at(10, 190), 40);
    ExportOptions removed;
    removed.sanitize.forms = true;
    // Removal alone draws nothing, which shows that the dark pixel above comes from flattening.
    EXPECT_GT(picture(exported(objects, removed), 0, 72).at(10, 190), 200);
}

TEST_F(Annotations, OnAFittedPageEveryAnnotationMovesWithTheContent) {
    // By reference with a direct /Rect, written in place, and with /Rect by reference: all three move.
    const auto out = exported(annotated("", "5 0 R << /Type /Annot /Subtype /Text /Rect [0 0 20 20] >> 6 0 R",
                                        {"<< /Type /Annot /Subtype /Highlight /Rect [0 0 20 20] "
                                         "/QuadPoints [0 20 20 20 0 0 20 0 7] >>",
                                         "<< /Type /Annot /Subtype /Text /Rect 7 0 R >>", "[0 0 20 20]"}),
                              {}, PageResize{400, 400});
    // The page grows from 200 to 400 points, so every coordinate doubles and [0 0 20 20] becomes
    // [0 0 40 40].
    const QpdfView view = qpdf_view(out);
    const auto& annots = view.follow(view.page(0).at("/Annots"));
    // The count comes first because a lost entry would otherwise go unnoticed by the loop, which
    // checks only those that are there.
    ASSERT_EQ(annots.size(), 3u);
    for (const auto& entry : annots) {
        const auto rect = view.follow(view.follow(entry).at("/Rect"));
        EXPECT_EQ(rect, nlohmann::json::parse("[0, 0, 40, 40]")) << entry;
    }
    // The source has nine numbers, one more than a whole quadrilateral: the first eight are
    // doubled and the stray 7 is left out.
    EXPECT_EQ(view.follow(annots[0]).at("/QuadPoints"),
              nlohmann::json::parse("[0, 40, 40, 40, 0, 0, 40, 0]"));
}

TEST_F(Annotations, ADuplicatedPageFittedOnceKeepsItsAnnotationsInPlaceOnTheOtherCopy) {
    const std::string src = add_source(
        registry,
        test::pdf_file(annotated("", "5 0 R 6 0 R",
                                 {"<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] /Popup 6 0 R >>",
                                  "<< /Type /Annot /Subtype /Popup /Rect [20 20 60 60] /Parent 5 0 R >>"})));
    // All three pages come from one source page and so from the same annotation objects. Moving
    // those in place would shift the plain copy too, and the second fitted copy twice.
    PageModel plain = source_page(src, 0), fitted = source_page(src, 0), again = source_page(src, 0);
    fitted.resize = PageResize{400, 400};
    again.resize = PageResize{400, 400};
    const std::filesystem::path path = scratch("duplicated.pdf");
    ASSERT_TRUE(export_document_file(document_of({plain, fitted, again}), {}, path, {registry, assets}));
    const QpdfView view = qpdf_view(path);
    // The array, its entry and the /Rect may each be a reference, so each step is resolved before
    // the next.
    const auto rect_of = [&](std::size_t page, std::size_t entry) {
        return view.follow(view.follow(view.follow(view.page(page).at("/Annots"))[entry]).at("/Rect"));
    };
    EXPECT_EQ(rect_of(0, 0), nlohmann::json::parse("[0, 0, 20, 20]"));
    EXPECT_EQ(rect_of(1, 0), nlohmann::json::parse("[0, 0, 40, 40]"));
    // A second move would have given [0, 0, 80, 80].
    EXPECT_EQ(rect_of(2, 0), nlohmann::json::parse("[0, 0, 40, 40]"));  // moved once, not twice
    // On each fitted copy the note and its pop-up still point at each other.
    const auto& annots = view.follow(view.page(1).at("/Annots"));
    // The entries are compared unresolved, as references, so equality means the very same object.
    // A link still pointing at the plain page's pop-up would differ, even with equal contents.
    EXPECT_EQ(view.follow(annots[0]).at("/Popup"), annots[1]);
    EXPECT_EQ(view.follow(annots[1]).at("/Parent"), annots[0]);
}

TEST_F(Annotations, OnARotatedFittedPageOnlyLinksStay) {
    const auto out = exported(
        annotated("", "5 0 R 6 0 R",
                  {"<< /Type /Annot /Subtype /Square /Rect [0 0 20 20] /AP << /N 7 0 R >> >>",
                   "<< /Type /Annot /Subtype /Link /Rect [0 0 20 10] /Border [0 0 0] >>", black_box}),
        {}, PageResize{200, 200}, 90);
    const QpdfView view = qpdf_view(out);
    // The square leaves the annotations though no option asks for flattening: its appearance is
    // drawn into the page instead, where it can turn with the content.
    EXPECT_EQ(subtypes(view), (std::vector<std::string>{"/Link"}));
    // Turned a quarter to the right, the page's bottom-left corner goes to the top left.
    const auto rect = view.follow(view.follow(view.follow(view.page(0).at("/Annots"))[0]).at("/Rect"));
    // A quarter turn to the right takes (x, y) to (y, 200 - x) on this page. The link's corners
    // (0, 0) and (20, 10) go to (0, 200) and (10, 180), and the new /Rect lists the lower left
    // first. The size stays at 200, so nothing is scaled.
    EXPECT_EQ(rect, nlohmann::json::parse("[0, 180, 10, 200]"));
    const Picture p = picture(out, 0, 72);
    // The square's corner moves the same way, to 0..20 across and 180..200 up, which is the top
    // left of the picture.
    EXPECT_LT(p.at(10, 10), 40);  // the square, flattened, turned with the page
}

}  // namespace
}  // namespace qv
