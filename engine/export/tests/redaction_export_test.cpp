// The page export's erasure and redaction steps, read back with Poppler.
#include <gtest/gtest.h>

#include <qpdf/QPDFWriter.hh>

#include <string>

#include "export/page_export.hpp"
#include "export/tests/support.hpp"
#include "pdf/streams.hpp"
#include "redact/ahead.hpp"
#include "testing/documents.hpp"
#include "testing/programs.hpp"
#include "writer/output_document.hpp"

namespace qv {
namespace {

using namespace qv::testing;

// "LEFT SECRET RIGHT" in Helvetica 12 from (20, 100) of a 200 × 200 page: in base space (y down)
// SECRET spans x 52.7 to 101.3, its line y 89 to 103.
class RedactionExport : public ExportTest {
  protected:
    std::string src;

    void SetUp() override {
        src = add_source(registry, test::pdf_file(test::one_page(
                                       "BT /F1 12 Tf 20 100 Td (LEFT SECRET RIGHT) Tj ET",
                                       "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                       "/Encoding /WinAnsiEncoding >> >> >>")));
    }

    static Obj redaction(Rect box, float rotation = 0, bool text_only = false) {
        Obj object;
        object.id = "r";
        object.box = box;
        object.rotation = rotation;
        RedactionObject body;
        body.text_only = text_only;
        object.body = body;
        return object;
    }

    PageModel page_with(std::vector<Obj> objects) const {
        PageModel page = source_page(src, 0);
        page.objects = std::move(objects);
        return page;
    }

    // Exports the page without the assembly, which refuses a redacted output until the file as a
    // whole can be cleaned, and writes what the output holds.
    std::filesystem::path exported_page(OutputDocument& output, const PageModel& page,
                                        const std::string& name, const PageExtras& extras = {}) {
        const Result<std::size_t> position = export_page(output, document_of({page}), 0, 0, 1, extras);
        EXPECT_TRUE(position.has_value()) << position.error();
        QPDF& doc = *output.document;
        QPDFObjectHandle pages =
            doc.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Count 1 >>"));
        QPDFObjectHandle dict = doc.getObject(output.output_pages.at(0).page_id);
        dict.replaceKey("/Parent", pages);
        pages.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{dict}));
        QPDFObjectHandle catalog = doc.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Catalog >>"));
        catalog.replaceKey("/Pages", pages);
        doc.getTrailer().replaceKey("/Root", catalog);
        doc.getTrailer().replaceKey("/Size", QPDFObjectHandle::newInteger(0));
        const std::filesystem::path path = scratch(name);
        const std::string file_name = path.string();  // the writer keeps the pointer until it writes
        QPDFWriter writer(doc, file_name.c_str());
        writer.write();
        return path;
    }

    OutputDocument precise() {
        ExportOptions options;
        options.redaction_mode = RedactionMode::Precise;
        return begin_output(registry, assets, options);
    }
};

std::string words_of(const std::filesystem::path& path) {
    std::string words;
    for (const test::PageWord& word : test::page_words(path, 0)) words += word.text + " ";
    return words;
}

TEST_F(RedactionExport, TheWordUnderARedactionGoesAndItsBoxIsPaintedOverIt) {
    OutputDocument output = precise();
    const std::filesystem::path file =
        exported_page(output, page_with({redaction({54, 88, 46, 16})}), "box.pdf");
    EXPECT_EQ(words_of(file), "LEFT RIGHT ");
    EXPECT_EQ(output.redacted_texts, std::vector<std::string>{"SECRET"});
    EXPECT_EQ(output.export_report.redactedPages, std::vector<std::uint64_t>{0});
    ASSERT_EQ(output.redaction_areas.size(), 1U);
    EXPECT_TRUE(output.export_report.flattenedPages.empty());
    const test::Picture picture = test::picture(file, 0, 72);
    EXPECT_LT(picture.at(77, 96), 64);    // the black box
    EXPECT_GT(picture.at(77, 120), 192);  // below it
}

// A page walked ahead on another thread, with a document of its own, is written as the page's own
// walk writes it, balanced or not; a walk with other areas than the page's is not used.
TEST_F(RedactionExport, AWalkDoneAheadWritesWhatThePageWalkWrites) {
    for (const char* content : {"", "Q Q", "q 0.5 0 0 0.5 0 0 cm q"}) {
        SCOPED_TRACE(content);
        src = add_source(registry,
                         test::pdf_file(test::one_page(
                             std::string("BT /F1 12 Tf 20 100 Td (LEFT SECRET RIGHT) Tj ET ") + content,
                             "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                             "/Encoding /WinAnsiEncoding >> >> >>")));
        const DocumentModel document = document_of({page_with({redaction({54, 88, 46, 16})})});
        std::optional<AheadPage> request = ahead_redaction(registry, document.pages[0]);
        ASSERT_TRUE(request.has_value());
        std::vector<std::optional<AheadPage>> requests{request};
        RedactionAhead ahead(requests, true);
        PageExtras extras;
        extras.redaction_ahead = ahead.take(0);
        ASSERT_TRUE(extras.redaction_ahead.has_value());
        EXPECT_EQ(extras.redaction_ahead->removed_texts, std::vector<std::string>{"SECRET"});

        OutputDocument walked_here = precise(), walked_ahead = precise();
        ASSERT_TRUE(export_page(walked_here, document, 0, 0, 1).has_value());
        ASSERT_TRUE(export_page(walked_ahead, document, 0, 0, 1, extras).has_value());
        const Result<Bytes> here =
            read_page_content(*walked_here.document, walked_here.output_pages.at(0).page_id);
        const Result<Bytes> there =
            read_page_content(*walked_ahead.document, walked_ahead.output_pages.at(0).page_id);
        ASSERT_TRUE(here.has_value() && there.has_value());
        EXPECT_EQ(as_chars(*there), as_chars(*here));
        EXPECT_EQ(walked_ahead.redacted_texts, walked_here.redacted_texts);

        // Areas of another page: the page walks itself and removes what its own area covers.
        extras.redaction_ahead->areas[0].x0 += 1;
        extras.redaction_ahead->removed_texts = {"OTHER"};
        OutputDocument mismatched = precise();
        ASSERT_TRUE(export_page(mismatched, document, 0, 0, 1, extras).has_value());
        EXPECT_EQ(mismatched.redacted_texts, std::vector<std::string>{"SECRET"});
    }
}

// A walk done ahead sees the source page's content alone. A page with a comment over an area has
// the comment drawn into its content first, so that only the comment's words under the area go:
// that page is walked again on the export's own document, and the comment's other words stay.
TEST_F(RedactionExport, APageWhoseCommentLiesOverAnAreaKeepsTheCommentsOtherWordsThoughWalkedAhead) {
    // NOTE HIDDEN from (20, 145): HIDDEN spans x 56.7 to 102.7, in base space y 44 to 58.
    const std::string page_body =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 6 0 R >> >> "
        "/Contents 4 0 R /Annots [5 0 R] >>";
    const std::string appearance = test::stream_body(
        "/Type /XObject /Subtype /Form /BBox [0 0 120 20] /Resources << /Font << /F1 6 0 R >> >>",
        "BT /F1 12 Tf 10 5 Td (NOTE HIDDEN) Tj ET");
    src = add_source(
        registry,
        test::pdf_file({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        page_body, test::stream_body("", "BT /F1 12 Tf 20 100 Td (LEFT SECRET RIGHT) Tj ET"),
                        "<< /Type /Annot /Subtype /FreeText /Rect [10 140 130 160] /AP << /N 7 0 R >> >>",
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                        appearance}));
    const PageModel page = page_with({redaction({54, 88, 46, 16}), redaction({58, 42, 46, 18})});
    std::vector<std::optional<AheadPage>> requests{ahead_redaction(registry, page)};
    ASSERT_TRUE(requests[0].has_value());
    RedactionAhead ahead(requests, true);
    PageExtras extras;
    extras.redaction_ahead = ahead.take(0);
    ASSERT_TRUE(extras.redaction_ahead.has_value());  // the walk of the content alone stands
    EXPECT_EQ(extras.redaction_ahead->removed_texts, std::vector<std::string>{"SECRET"});

    OutputDocument output = precise();
    const std::filesystem::path file = exported_page(output, page, "comment-ahead.pdf", extras);
    EXPECT_EQ(words_of(file), "NOTE LEFT RIGHT ");
    EXPECT_EQ(output.redacted_texts, (std::vector<std::string>{"SECRET", "HIDDEN"}));
}

// The rewritten content is put inside a save and restore of its own: a content that restores more
// than it saved, or leaves a scaling open, moves neither the box painted after it nor what it keeps.
TEST_F(RedactionExport, ContentThatLeavesItsStateUnbalancedMovesNothingDrawnAfterIt) {
    for (const char* content : {"q 0.5 0 0 0.5 0 0 cm q", "Q Q", "Q q 0.5 0 0 0.5 0 0 cm"}) {
        SCOPED_TRACE(content);
        src = add_source(registry,
                         test::pdf_file(test::one_page(
                             std::string("BT /F1 12 Tf 20 100 Td (LEFT SECRET RIGHT) Tj ET ") + content,
                             "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                             "/Encoding /WinAnsiEncoding >> >> >>")));
        OutputDocument output = precise();
        const std::filesystem::path file =
            exported_page(output, page_with({redaction({54, 88, 46, 16})}), "unbalanced.pdf");
        EXPECT_EQ(words_of(file), "LEFT RIGHT ");
        const test::Picture picture = test::picture(file, 0, 72);
        EXPECT_LT(picture.at(77, 96), 64);    // the box where it was drawn
        EXPECT_GT(picture.at(38, 148), 192);  // not where the scaling would have put it
        EXPECT_GT(picture.at(77, 120), 192);  // below it
    }
}

// Securely, during the export of its pages, before the output has a page tree of its own.
TEST_F(RedactionExport, SecurelyThePageBecomesAPictureWithoutItsWords) {
    OutputDocument output = begin_output(registry, assets, {});
    const std::filesystem::path file =
        exported_page(output, page_with({redaction({54, 88, 46, 16})}), "secure.pdf");
    EXPECT_EQ(words_of(file), "");
    EXPECT_EQ(output.export_report.flattenedPages, std::vector<std::uint64_t>{0});
    EXPECT_EQ(output.redacted_texts, std::vector<std::string>{"SECRET"});
    EXPECT_LT(test::picture(file, 0, 72).at(77, 96), 64);
}

// A box turned upright from a narrow one covers the whole word as it is shown.
TEST_F(RedactionExport, ATurnedRedactionEmptiesWhatItCoversAsShown) {
    OutputDocument output = precise();
    const std::filesystem::path file =
        exported_page(output, page_with({redaction({70, 72, 14, 48}, 90)}), "turned.pdf");
    EXPECT_EQ(words_of(file), "LEFT RIGHT ");
}

TEST_F(RedactionExport, ARemovingCropEmptiesWhatLiesOutsideIt) {
    OutputDocument output = precise();
    PageModel page = page_with({});
    page.crop = CropSpec{{10, 80, 44, 30}, true};
    const std::filesystem::path file = exported_page(output, page, "crop.pdf");
    EXPECT_EQ(words_of(file), "LEFT ");
    ASSERT_EQ(output.redaction_areas.size(), 1U);
    EXPECT_EQ(output.redaction_areas[0].areas.size(), 4U);
}

// Erasing the old text of an edited line needs nothing of the file as a whole: the export runs to
// its end, and nothing is painted where the text was.
TEST_F(RedactionExport, ErasedTextIsGoneFromTheWrittenFileWithNothingPainted) {
    const std::filesystem::path file =
        exported(document_of({page_with({redaction({54, 88, 46, 16}, 0, true)})}), "erased.pdf");
    EXPECT_EQ(words_of(file), "LEFT RIGHT ");
    EXPECT_GT(test::picture(file, 0, 72).at(77, 96), 192);
}

}  // namespace
}  // namespace qv
