// Erasure and redaction of one page of the output, read back with Poppler.
#include <gtest/gtest.h>

#include <qpdf/QPDFWriter.hh>

#include <string>

#include "pdf/objects.hpp"
#include "redact/page_redaction.hpp"
#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/programs.hpp"
#include "writer/new_object.hpp"
#include "writer/page_access.hpp"

namespace qv {
namespace {

// Builds one-page documents in an export output, runs redaction or erasure on them, and checks
// what remains in the page, in the output's records and in the saved file. The fixture owns the
// output; a test chooses the mode first, then adds annotations and the page, then calls the
// function under test, and may save last. Everything a test creates belongs to the document
// currently held, so renewing the output makes earlier object handles and ids useless. The page
// number given to the redaction is a label for the reports and can differ from the page's position
// in the saved file, which is 0 here.
struct PageRedactionTest : test::OutputTest {
    std::optional<OutputDocument> held{output()};
    // Points into `held`, so it has to be set again whenever `held` is refilled.
    OutputDocument* out = &*held;

    // Read only when the output is renewed: the first output is made without them, so changing a
    // field here has no effect until renew_output runs.
    ExportOptions options;

    // Call this before annotation() and add_page(), because it discards the document they write
    // to.
    void use_mode(RedactionMode mode) {
        options.redaction_mode = mode;
        renew_output();
    }

    // Starts again with an empty document and empty reports, keeping the chosen options. The reset
    // comes first because the argument of emplace is evaluated while the old value is still held;
    // without it two outputs would exist at once.
    void renew_output() {
        held.reset();
        held.emplace(output(options));
        out = &*held;
    }

    // One page of 200 × 200 with `content` drawn in Helvetica as F1, annotations as given.
    ObjectId add_page(const std::string& content, const std::string& annots = "[]") {
        QPDF& doc = *out->document;
        // Page and page tree refer to each other, so both are indirect objects and the links are
        // added once both exist.
        QPDFObjectHandle pages =
            doc.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Count 1 >>"));
        QPDFObjectHandle page = doc.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] /Resources << /Font << /F1 << "
                                    "/Type /Font /Subtype /Type1 "
                                    "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>"));
        page.replaceKey("/Parent", pages);
        page.replaceKey("/Contents", new_plain_stream(doc, to_bytes(content)));
        page.replaceKey("/Annots", QPDFObjectHandle::parse(annots));
        pages.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{page}));
        QPDFObjectHandle catalog = doc.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Catalog >>"));
        catalog.replaceKey("/Pages", pages);
        // The trailer then leads to this page alone: a second call on the same output would
        // replace the page tree, not extend it.
        doc.getTrailer().replaceKey("/Root", catalog);
        return page.getObjGen();
    }

    // Any dictionary can be made this way, form fields included. It stays off the page until its
    // handle is put into the page's /Annots.
    QPDFObjectHandle annotation(const std::string& text) {
        return out->document->makeIndirectObject(QPDFObjectHandle::parse(text));
    }

    // Writes the document as it stands now, so call it after the redaction. The writer is new on
    // each call, and the bytes go through memory into a scratch file that the reading programs can
    // open.
    std::filesystem::path saved(const std::string& name) {
        out->document->getTrailer().replaceKey("/Size", QPDFObjectHandle::newInteger(0));
        QPDFWriter writer(*out->document);
        writer.setOutputMemory();
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return test::scratch_file(name, Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize()));
    }
};

// The space after SECRET is 278 units wide, 3.34 points at size 12, so RIGHT starts near 104.69.
// The area that ends at 102 reaches into that space but not into the R.
const std::string kLine = "BT /F1 12 Tf 20 100 Td (LEFT SECRET RIGHT) Tj ET";
// Over SECRET, as Helvetica sets it from x = 20: LEFT and its space end at 52.68, SECRET at 101.35.
const RedactionArea kArea{53, 98, 102, 108};

TEST_F(PageRedactionTest, PreciseRedactionRemovesTheWordTheAnnotationsOverItAndTheirFieldValues) {
    use_mode(RedactionMode::Precise);
    // The field is not on the page itself; it is reached only through the widget's /Parent, and
    // its values must be cleared as well.
    QPDFObjectHandle field = annotation("<< /FT /Tx /T (name) /V (SECRET) /DV (SECRET) >>");
    QPDFObjectHandle widget =
        annotation("<< /Type /Annot /Subtype /Widget /Rect [60 90 80 110] /V (SECRET) /AP << >> >>");
    widget.replaceKey("/Parent", field);
    QPDFObjectHandle note =
        annotation("<< /Type /Annot /Subtype /Text /Rect [90 100 100 110] /Contents (SECRET) >>");
    // Lies far from the area, so only its /IRT link to the removed note can take it away; the next
    // one hangs on this reply, which makes a chain of two links.
    QPDFObjectHandle reply = annotation("<< /Type /Annot /Subtype /Text /Rect [180 180 190 190] >>");
    reply.replaceKey("/IRT", note);
    QPDFObjectHandle reply_to_reply = annotation("<< /Type /Annot /Subtype /Text /Rect [180 0 190 10] >>");
    reply_to_reply.replaceKey("/IRT", reply);
    // Its upper edge, y = 98, is the lower edge of the area. Sharing an edge is not overlapping,
    // so this annotation stays.
    QPDFObjectHandle touching = annotation("<< /Type /Annot /Subtype /Square /Rect [95 0 120 98] >>");
    const ObjectId page = add_page(kLine);
    QPDFObjectHandle dict = out->document->getObject(page);
    // The reply to the reply stands before the reply, and the reply after the note, so the result
    // may not depend on replies following what they answer. The number 7 is an entry that is no
    // annotation and must not upset the pass.
    dict.replaceKey("/Annots",
                    QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                        reply_to_reply, widget, note, touching, reply, QPDFObjectHandle::newInteger(7)}));

    const PageRedaction result = redact_page(*out, page, 3, std::span(&kArea, 1), false).value();
    EXPECT_TRUE(result.changed);
    EXPECT_FALSE(result.picture);
    std::vector<QPDFObjectHandle> left = page_annotation_refs(*out->document, page);
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0].getObjGen(), touching.getObjGen());
    for (QPDFObjectHandle cleared : {field, widget})
        for (const char* key : {"/V", "/DV", "/AP"}) EXPECT_FALSE(cleared.hasKey(key)) << key;
    // One entry, from the page content: the values cleared from the field and the widget are not
    // listed.
    EXPECT_EQ(out->redacted_texts, std::vector<std::string>{"SECRET"});
    ASSERT_EQ(out->redaction_areas.size(), 1U);
    EXPECT_EQ(out->redaction_areas[0].page, 3U);
    EXPECT_EQ(out->export_report.redactedPages, std::vector<std::uint64_t>{3});
    EXPECT_TRUE(out->export_report.flattenedPages.empty());

    const std::string text = test::page_text(saved("precise.pdf"), 0);
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_NE(text.find("LEFT"), std::string::npos);
    EXPECT_NE(text.find("RIGHT"), std::string::npos);
}

// An appearance of 120 × 20 that draws `content` in Helvetica as F1.
QPDFObjectHandle appearance(QPDF& doc, const std::string& content) {
    QPDFObjectHandle form = new_plain_stream(doc, to_bytes(content));
    QPDFObjectHandle dict = form.getDict();
    // The box has the size of the annotation rectangles used below, so the drawing is moved into
    // place without scaling.
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"/Type", "/XObject"},
                                     {"/Subtype", "/Form"},
                                     {"/BBox", "[0 0 120 20]"},
                                     {"/Resources",
                                      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                      "/Encoding /WinAnsiEncoding >> >> >>"}})
        dict.replaceKey(key, QPDFObjectHandle::parse(value));
    return form;
}

// An annotation over an area is drawn into the page first, so that only its words under the area go
// with it; one that a reader does not show is not drawn.
TEST_F(PageRedactionTest, TheAnnotationsOverAnAreaKeepTheirOtherWordsOnThePage) {
    for (const RedactionMode mode : {RedactionMode::Precise, RedactionMode::Secure}) {
        SCOPED_TRACE(mode == RedactionMode::Precise ? "precise" : "secure");
        use_mode(mode);
        QPDF& doc = *out->document;
        // In the comment's rectangle, which starts at (10, 95), the text begins at (20, 100). That
        // is where kLine begins, so kArea covers the same word.
        const std::string words = "BT /F1 12 Tf 10 5 Td (LEFT SECRET RIGHT) Tj ET";
        QPDFObjectHandle comment = annotation("<< /Type /Annot /Subtype /FreeText /Rect [10 95 130 115] >>");
        comment.replaceKey("/AP", QPDFObjectHandle::newDictionary());
        comment.getKey("/AP").replaceKey("/N", appearance(doc, words));
        // Sits 50 points above the comment, as its area does. Its normal appearance is a
        // dictionary of states, and /AS picks the stream to draw.
        QPDFObjectHandle field = annotation(
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (LEFT SECRET RIGHT) /Rect [10 145 130 "
            "165] "
            "/AS /On >>");
        field.replaceKey("/AP", QPDFObjectHandle::newDictionary());
        field.getKey("/AP").replaceKey("/N", QPDFObjectHandle::newDictionary());
        field.getKey("/AP").getKey("/N").replaceKey("/On", appearance(doc, words));
        // Hidden: its word lies beside the area, in its box.
        QPDFObjectHandle hidden =
            annotation("<< /Type /Annot /Subtype /FreeText /F 2 /Rect [10 45 130 65] >>");
        hidden.replaceKey("/AP", QPDFObjectHandle::newDictionary());
        // The word would start at x = 110, right of the area's end at 102. Were the hidden
        // annotation drawn, UNSEEN would survive and show up in the expected words.
        hidden.getKey("/AP").replaceKey("/N", appearance(doc, "BT /F1 12 Tf 100 5 Td (UNSEEN) Tj ET"));
        // The page has no content of its own, so all words found later come from the annotations.
        const ObjectId page = add_page("");
        doc.getObject(page).replaceKey(
            "/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{comment, field, hidden}));
        const std::vector<RedactionArea> areas = {kArea, {53, 148, 102, 158}, {53, 48, 102, 58}};

        const PageRedaction result = redact_page(*out, page, 0, areas, true).value();
        EXPECT_TRUE(page_annotation_refs(doc, page).empty());
        // The whole value goes, although only one of its words lies under the area.
        EXPECT_FALSE(field.hasKey("/V"));
        // One SECRET from the comment and one from the field.
        EXPECT_EQ(out->redacted_texts, (std::vector<std::string>{"SECRET", "SECRET"}));
        if (mode == RedactionMode::Precise) {
            EXPECT_FALSE(result.picture);
            const std::vector<test::PageWord> left = test::page_words(saved("annotations.pdf"), 0);
            std::string text;
            for (const test::PageWord& word : left) text += word.text + " ";
            EXPECT_EQ(text, "LEFT RIGHT LEFT RIGHT ") << text;
        } else {
            // The picture shows the words beside the areas: ink at LEFT of the comment, in pixels from the
            // top.
            ASSERT_TRUE(result.picture && result.picture->redaction.raster);
            const PageRaster& raster = *result.picture->redaction.raster;
            int ink = 0;
            // Rows count down from the top, so y from 100 to 109 on the page becomes rows 91 to
            // 100 before scaling. LEFT spans x = 20 to 49.34, inside the columns searched.
            for (std::uint32_t y = std::uint32_t((200 - 109) * kSecureScale); y < (200 - 100) * kSecureScale;
                 ++y)
                for (std::uint32_t x = std::uint32_t(20 * kSecureScale); x < 50 * kSecureScale; ++x)
                    ink += raster.rgba[(std::size_t{y} * raster.width + x) * 4] < 128;
            // Counts pixels whose red value is below 128, so a blank patch gives 0.
            EXPECT_GT(ink, 50);
        }
    }
}

// A circle partly under the area cannot be cut: drawn in, it would turn the page into a picture, so
// the annotation goes whole and the page keeps its text.
TEST_F(PageRedactionTest, AnAnnotationThatCannotBeCutGoesWholeAndThePageKeepsItsText) {
    use_mode(RedactionMode::Precise);
    QPDFObjectHandle circle = annotation("<< /Type /Annot /Subtype /Circle /Rect [40 90 160 110] >>");
    circle.replaceKey("/AP", QPDFObjectHandle::newDictionary());
    // Two curves that meet at the sides of the box. Placed at x = 40 to 160, the outline runs
    // beyond the area on both sides.
    circle.getKey("/AP").replaceKey(
        "/N", appearance(*out->document, "0 10 m 0 30 120 30 120 10 c 120 -10 0 -10 0 10 c S"));
    const ObjectId page = add_page(kLine);
    out->document->getObject(page).replaceKey(
        "/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{circle}));
    const PageRedaction result = redact_page(*out, page, 0, std::span(&kArea, 1), false).value();
    EXPECT_FALSE(result.picture);
    EXPECT_TRUE(page_annotation_refs(*out->document, page).empty());
    const std::string text = test::page_text(saved("circle.pdf"), 0);
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_NE(text.find("RIGHT"), std::string::npos) << text;
}

// What cannot be removed in place makes the page a picture in precise mode too, and it is reported
// as one: without a recogniser it has no text.
TEST_F(PageRedactionTest, ContentThatCannotBeRemovedInPlaceMakesAReportedPicture) {
    use_mode(RedactionMode::Precise);
    // The first content paints with a shading; the second has a string that never closes, so it
    // cannot be parsed.
    for (const std::string& content : {kLine + " /Sh0 sh", std::string("BT (never ended")}) {
        SCOPED_TRACE(content);
        // The reports add up within one output; without a new one the second round would find page
        // 0 listed from the first as well.
        renew_output();
        const ObjectId page = add_page(content);
        const PageRedaction result = redact_page(*out, page, 0, std::span(&kArea, 1), false).value();
        ASSERT_TRUE(result.picture);
        EXPECT_EQ(out->export_report.flattenedPages, std::vector<std::uint64_t>{0});
        EXPECT_EQ(out->export_report.flattenedWithoutText, std::vector<std::uint64_t>{0});
        ASSERT_FALSE(out->export_report.issues.empty());
        EXPECT_EQ(out->export_report.issues.back().code, "notSearchable");
        EXPECT_EQ(test::page_text(saved("fallback.pdf"), 0).find("SECRET"), std::string::npos);
    }
}

TEST_F(PageRedactionTest, ErasureRemovesTheOldTextOrReportsThatItCouldNot) {
    const ObjectId page = add_page(kLine);
    // The call succeeds whether or not the text could be erased; a failure to erase shows only as
    // an issue in the report.
    ASSERT_TRUE(erase_page_text(*out, page, 0, std::span(&kArea, 1)).has_value());
    EXPECT_TRUE(out->export_report.issues.empty());
    // Erased text is not recorded as redacted text.
    EXPECT_TRUE(out->redacted_texts.empty());
    const std::string text = test::page_text(saved("erased.pdf"), 0);
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_NE(text.find("RIGHT"), std::string::npos);

    // Taken after the first erasure, so that the comparison covers only the second call, whose
    // area holds no text.
    const std::vector<ObjectId> before = page_content_ids(*out->document, page);
    const RedactionArea empty{0, 0, 10, 10};
    ASSERT_TRUE(erase_page_text(*out, page, 0, std::span(&empty, 1)).has_value());
    EXPECT_EQ(page_content_ids(*out->document, page), before);  // nothing there: nothing changes
    EXPECT_TRUE(out->export_report.issues.empty());

    renew_output();
    const ObjectId broken = add_page("BT (never ended");
    ASSERT_TRUE(erase_page_text(*out, broken, 5, std::span(&kArea, 1)).has_value());
    ASSERT_EQ(out->export_report.issues.size(), 1U);
    EXPECT_EQ(out->export_report.issues[0].code, "eraseFailed");
    // The issue carries the number passed in, 5, though the document has a single page.
    EXPECT_EQ(out->export_report.issues[0].page, 5U);
}

}  // namespace
}  // namespace qv
