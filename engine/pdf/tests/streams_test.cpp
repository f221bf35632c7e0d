/*
 * Follows stream data from its compressed form to page content, and documents from bytes to QPDF
 * objects and back. Decoding is checked for its filters, for a bound on a single stream and for a
 * budget that several decodes share through a scope set on each thread. Reading a page joins its
 * decoded streams. The remaining tests open damaged bytes and build a new document from nothing,
 * write it and reopen it.
 */
#include "pdf/streams.hpp"

#include <gtest/gtest.h>

#include <qpdf/QPDFWriter.hh>

#include <thread>

#include "pdf/document.hpp"
#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

using test::open_objects;
using test::stream_body;

TEST(DecodeStreamData, FiltersAbbreviationsAndFailures) {
    const Bytes text = to_bytes("BT /F1 12 Tf (Hello) Tj ET");
    const Bytes deflated = flate_compress(text).value();
    // Filters run in the order of the array: the hex digits give "BP@~>", and base 85 turns its
    // three characters into the two bytes "hi".
    auto doc = open_objects({"<< /Type /Catalog >>", stream_body("/Filter /FlateDecode", as_chars(deflated)),
                             stream_body("/Filter [/AHx /A85]", "42 50 40 7E 3E >"),  // "BP@~>"
                             stream_body("", "raw"), stream_body("/Filter /DCTDecode", "\xFF\xD8"),
                             stream_body("/Filter /NoSuchFilter", "x"),
                             stream_body("/Filter /FlateDecode", "not deflate data")});
    EXPECT_EQ(decode_stream_data(doc->getObject(2, 0)).value(), text);
    EXPECT_EQ(as_chars(decode_stream_data(doc->getObject(3, 0)).value()), "hi");
    EXPECT_EQ(as_chars(decode_stream_data(doc->getObject(4, 0)).value()), "raw");
    // Image data (5), an unknown filter (6) and corrupt deflate data (7) are all errors, so no
    // caller gets bytes that are still encoded.
    for (int image_or_bad : {5, 6, 7})
        EXPECT_FALSE(decode_stream_data(doc->getObject(image_or_bad, 0)).has_value());
    EXPECT_FALSE(decode_stream_data(doc->getRoot()).has_value());
}

// 4 MiB of zeros pack into less than 64 KiB, so the refusal at 1 MiB must come from the size of
// the output and not of the input. The default bound lets the same stream through.
TEST(DecodeStreamData, RefusesDataThatExpandsPastTheBound) {
    const Bytes zeros(4 << 20, 0);
    const Bytes bomb = flate_compress(zeros).value();
    ASSERT_LT(bomb.size(), 64u << 10);
    auto doc = open_objects({"<< /Type /Catalog >>", stream_body("/Filter /FlateDecode", as_chars(bomb))});
    auto bounded = decode_stream_data(doc->getObject(2, 0), 1 << 20);
    ASSERT_FALSE(bounded.has_value());
    EXPECT_NE(bounded.error().detail.find("too large"), std::string::npos);
    EXPECT_EQ(decode_stream_data(doc->getObject(2, 0)).value().size(), zeros.size());
}

// Each decode takes what it uses from the budget of its thread; the one that would pass what is left
// is stopped there and marks the budget, while threads without the scope stay unbounded.
TEST(DecodeBudget, DecodesOnItsThreadsShareItAndTheOneThatPassesItIsStopped) {
    const Bytes zeros(3 << 20, 0);
    auto doc = open_objects({"<< /Type /Catalog >>",
                             stream_body("/Filter /FlateDecode", as_chars(flate_compress(zeros).value()))});
    // Room for two decodes of 3 MiB but not for a third, which would bring the total to 9 MiB.
    DecodeBudget budget(7 << 20);
    {
        const DecodeScope scope(&budget);
        EXPECT_EQ(current_decode_budget(), &budget);
        EXPECT_EQ(decode_stream_data(doc->getObject(2, 0)).value().size(), zeros.size());
        // The budget belongs to a thread and is not inherited. The capture is evaluated on the
        // starting thread, where the scope is active, and the new thread then opens its own scope
        // on that pointer. Joining at once keeps the decodes of the shared document from
        // overlapping.
        std::thread([&, shared = current_decode_budget()] {
            const DecodeScope inherited(shared);
            EXPECT_EQ(decode_stream_data(doc->getObject(2, 0)).value().size(), zeros.size());
        }).join();
        // No scope is opened here, so this decode succeeds without being charged.
        std::thread([&] {
            EXPECT_EQ(current_decode_budget(), nullptr);
            EXPECT_TRUE(decode_stream_data(doc->getObject(2, 0)).has_value());
        }).join();
        // Two charged decodes of 3 MiB each; the one on the thread without a scope is absent from
        // the sum.
        EXPECT_EQ(budget.spent(), std::size_t{6} << 20);
        EXPECT_FALSE(budget.exceeded());
        const auto stopped = decode_stream_data(doc->getObject(2, 0));
        ASSERT_FALSE(stopped.has_value());
        EXPECT_EQ(stopped.error(), budget.over_budget_error());
        EXPECT_EQ(
            stopped.error().detail,
            "its compressed streams expand to more than 7 MiB, beyond what an export of its pages may read");
        EXPECT_TRUE(budget.exceeded());
        // The stopped decode may have used part of the last MiB, so only the upper limit is
        // certain.
        EXPECT_LE(budget.spent(), std::size_t{7} << 20);
    }
    // Leaving the block ends the scope, and this thread is unbounded again.
    EXPECT_EQ(current_decode_budget(), nullptr);
}

// A newline follows each stream, even a single one, so that the last token of one cannot run into
// the first of the next. Null and missing entries are skipped, and a page without /Contents is
// empty but no error. A number in the array or a page that does not exist is an error.
TEST(ReadPageContent, JoinsStreamsAndSkipsMissingOnes) {
    auto doc = open_objects({"<< /Type /Catalog >>", "<< /Type /Page /Contents [3 0 R null 9 0 R 4 0 R] >>",
                             stream_body("", "q"), stream_body("", "Q"), "<< /Type /Page >>",
                             "<< /Type /Page /Contents [3 0 R 7] >>", "<< /Type /Page /Contents 3 0 R >>"});
    EXPECT_EQ(as_chars(read_page_content(*doc, ObjectId(2, 0)).value()), "q\nQ\n");
    EXPECT_EQ(as_chars(read_page_content(*doc, ObjectId(7, 0)).value()), "q\n");
    EXPECT_TRUE(read_page_content(*doc, ObjectId(5, 0)).value().empty());
    EXPECT_FALSE(read_page_content(*doc, ObjectId(6, 0)).has_value());
    EXPECT_FALSE(read_page_content(*doc, ObjectId(40, 0)).has_value());
}

TEST(OpenDocument, BytesThatAreNoPdfAreAPdfError) {
    const Bytes garbage = to_bytes("this is not a PDF at all");
    auto opened = open_document(garbage, "garbage.pdf");
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, ErrorKind::Pdf);
}

TEST(NewDocument, IsEmptyAndNumbersFromOne) {
    auto doc = new_document_v17();
    EXPECT_EQ(doc->getPDFVersion(), "1.7");
    EXPECT_EQ(doc->getObjectCount(), 0u);
    // Nothing exists in the new document yet, so the first object made indirect gets number 1.
    QPDFObjectHandle pages =
        doc->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Kids [] /Count 0 >>"));
    EXPECT_EQ(pages.getObjectID(), 1);
    QPDFObjectHandle catalog = QPDFObjectHandle::parse("<< /Type /Catalog >>");
    catalog.replaceKey("/Pages", pages);
    // The trailer has to name the catalog before writing, since the writer reaches the objects
    // from there.
    doc->getTrailer().replaceKey("/Root", doc->makeIndirectObject(catalog));

    QPDFWriter writer(*doc);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    const Bytes written(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
    EXPECT_EQ(as_chars(written).substr(0, 8), "%PDF-1.7");
    // The written bytes are declared before the reopened document and so outlive it.
    auto reopened = open_document(written, "written.pdf");
    ASSERT_TRUE(reopened.has_value());
    EXPECT_TRUE((*reopened)->getRoot().getKey("/Pages").isDictionary());
}

}  // namespace
}  // namespace qv
