#include <gtest/gtest.h>

#include <string>

#include "export/export_document.hpp"
#include "export/tests/support.hpp"
#include "pdf/streams.hpp"

namespace qv {
namespace {

using namespace qv::testing;

class ExportDocument : public ::testing::Test {
  protected:
    SourceRegistry registry;
    AssetStore assets;
    std::string src;
    std::filesystem::path target = scratch("kept.pdf");

    void SetUp() override {
        src = add_source(registry, test::pdf_file(text_page_objects({"one", "two"})));
        write_file(target, to_bytes("the user's old file"));
    }

    // The error of an export that must fail, after checking that the old file is untouched.
    EngineError refused(const DocumentModel& document, const ExportOptions& options = {}) {
        auto result = export_document_file(document, options, target, {registry, assets});
        EXPECT_FALSE(result.has_value());
        EXPECT_EQ(read_file(target), to_bytes("the user's old file"));
        return result ? EngineError{} : result.error();
    }
    DocumentModel two_pages() const { return document_of({source_page(src, 0), source_page(src, 1)}); }
};

TEST_F(ExportDocument, ArgumentErrorsLeaveTheTargetAsItWas) {
    ExportOptions past_end;
    past_end.pages = std::vector<std::uint64_t>{0, 2};
    EXPECT_EQ(refused(two_pages(), past_end), EngineError::invalid_input("page 2 out of range"));
    ExportOptions none;
    none.pages = std::vector<std::uint64_t>{};
    EXPECT_EQ(refused(two_pages(), none), EngineError::invalid_input("nothing to export"));
    EXPECT_EQ(refused(document_of({source_page(src, 2)})),
              EngineError::invalid_input("source page out of range"));
    EXPECT_EQ(refused(document_of({source_page("gone", 0)})), EngineError::unknown_source("gone"));
}

TEST_F(ExportDocument, AFailedWriteIsAnErrorAndEveryPageIsTold) {
    const std::string missing = scratch("no-such-folder/out.pdf");
    auto failed = export_document_file(two_pages(), {}, missing, {registry, assets});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(),
              EngineError::system({ENOENT, std::system_category()}, "cannot write " + missing));

    std::vector<std::size_t> told;
    auto written = export_document_file(two_pages(), {}, target,
                                        {registry, assets, [&](std::size_t done, std::size_t total) {
                                             EXPECT_EQ(total, 2u);
                                             told.push_back(done);
                                         }});
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(told, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(written->report.byteSize, std::filesystem::file_size(target));
}

// A cancel between pages stops before the next page; one after the last page still stops before the
// file is touched.
TEST_F(ExportDocument, ACancelledExportStopsAtTheNextPageAndLeavesTheTarget) {
    for (const std::size_t cancel_after : {std::size_t{1}, std::size_t{2}}) {
        std::vector<std::size_t> told;
        bool cancel = false;
        const auto result = export_document_file(two_pages(), {}, target,
                                                 {registry, assets,
                                                  [&](std::size_t done, std::size_t) {
                                                      told.push_back(done);
                                                      cancel = done == cancel_after;
                                                  },
                                                  [&] { return cancel; }});
        ASSERT_FALSE(result.has_value()) << cancel_after;
        EXPECT_EQ(result.error(), export_cancelled_error());
        EXPECT_EQ(told.size(), cancel_after);
        EXPECT_EQ(read_file(target), to_bytes("the user's old file"));
    }
}

// Twenty kilobytes that name one stream of 24 MiB of blanks fourteen times over: each time the page is
// read it expands past what an export of one page may decode.
TEST_F(ExportDocument, StreamsThatExpandBeyondReasonAreRefusedAndLeaveTheTarget) {
    const Bytes blanks(std::size_t{24} << 20, ' ');
    const Bytes deflated = flate_compress(blanks).value();
    std::string contents;
    for (int k = 0; k < 14; ++k) contents += "4 0 R ";
    const std::string bomb = add_source(
        registry,
        test::pdf_file(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [" + contents + "] >>",
             test::stream_body("/Filter /FlateDecode", as_chars(deflated))}),
        "bomb");
    ASSERT_LT(deflated.size(), std::size_t{64} << 10);
    const EngineError error = refused(document_of({source_page(bomb, 0)}));
    EXPECT_EQ(error.kind, ErrorKind::Pdf);
    EXPECT_EQ(
        error.detail,
        "its compressed streams expand to more than 320 MiB, beyond what an export of its pages may read");
    // The budget is the export's own: the next one starts afresh.
    const auto next = export_document_file(two_pages(), {}, target, {registry, assets});
    EXPECT_TRUE(next.has_value()) << next.error();
}

// Pages that secure redaction turns into pictures are read beside the export, and each gets the words
// read from its own picture; a page whose reading fails stays a picture without text and is reported.
TEST_F(ExportDocument, SecurelyRedactedPagesAreSearchableWithTheWordsOfTheirOwnPictures) {
    const std::string many = add_source(
        registry, test::pdf_file(text_page_objects({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})),
        "many");
    DocumentModel document;
    for (std::size_t k = 0; k < 10; ++k) {
        PageModel page = source_page(many, k);
        Obj area;
        area.id = "r";
        area.box = {500, 700, 50, 50};
        area.body = RedactionObject{};
        page.objects.push_back(area);
        document.pages.push_back(std::move(page));
    }
    document = document_of(std::move(document.pages));
    const OcrRecognizer recognizer =
        [](const RecognitionImage& image) -> Result<std::vector<RecognizedWord>> {
        if (image.position == 3) return fail(EngineError::image("unreadable"));
        // Tall enough for pdftotext, well away from the redaction area.
        return std::vector<RecognizedWord>{
            {"picture" + std::to_string(image.position), 100, 100, float(image.width) / 3, 60}};
    };
    ExportOptions options;
    options.redaction_mode = RedactionMode::Secure;
    ExportContext context{registry, assets};
    context.recognizer = &recognizer;
    const auto result = export_document_file(document, options, target, context);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->report.flattenedPages.size(), 10U);
    EXPECT_EQ(result->report.flattenedWithoutText, (std::vector<std::size_t>{3}));
    for (std::size_t k = 0; k < 10; ++k) {
        const std::string text = page_text(target, k);
        EXPECT_EQ(text.find("picture" + std::to_string(k)) != std::string::npos, k != 3) << k << ": " << text;
    }
}

// A resized page's content stands scaled in its new size, and the written file is checked there: the
// area of a page made twice as large is found over the black of its picture and over the place where
// the word was, and neither mode reports anything left under it.
TEST_F(ExportDocument, AResizedPageIsCheckedWhereItsRedactionNowLies) {
    for (const RedactionMode mode : {RedactionMode::Secure, RedactionMode::Precise}) {
        SCOPED_TRACE(mode == RedactionMode::Secure ? "secure" : "precise");
        PageModel page = source_page(src, 0);
        page.resize = PageResize{1224, 1584};
        Obj area;
        area.id = "r";
        area.box = {60, 40, 100, 50};  // over "one", drawn from 72 points below the top
        area.body = RedactionObject{};
        page.objects.push_back(area);
        ExportOptions options;
        options.redaction_mode = mode;
        const auto result = export_document_file(document_of({page}), options, target, {registry, assets});
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(result->report.redactedPages, std::vector<std::uint64_t>{0});
        EXPECT_TRUE(result->verify.empty()) << result->verify.front().detail;
        EXPECT_EQ(page_text(target, 0).find("one"), std::string::npos);
    }
}

// The labels written over the boxes are the export's own: the check of the written file leaves them
// out in both modes, a right-to-left one too, while the word under a box is still gone.
TEST_F(ExportDocument, TheLabelsOverRedactionsAreNotFoundUnderThem) {
    for (const RedactionMode mode : {RedactionMode::Secure, RedactionMode::Precise}) {
        SCOPED_TRACE(mode == RedactionMode::Secure ? "secure" : "precise");
        PageModel page = source_page(src, 0);
        for (const char* label : {"RE DACTED", "\u05D7\u05E1\u05D5\u05D9 \u05DC\u05D2\u05DE\u05E8\u05D9"}) {
            Obj area;
            area.id = label;
            area.box = {60, page.objects.empty() ? 40.0F : 300.0F, 200, 50};
            RedactionObject body;
            body.overlay_text = label;
            area.body = body;
            page.objects.push_back(area);
        }
        ExportOptions options;
        options.redaction_mode = mode;
        const auto result = export_document_file(document_of({page}), options, target, {registry, assets});
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_TRUE(result->verify.empty()) << result->verify.size() << ": " << result->verify.front().detail;
        const std::string text = page_text(target, 0);
        EXPECT_EQ(text.find("one"), std::string::npos);
        EXPECT_NE(text.find("RE DACTED"), std::string::npos) << text;
    }
}

TEST_F(ExportDocument, DamagedContentIsCopiedAndReportedNotFatal) {
    std::string text(as_chars(test::pdf_file(text_page_objects({"one", "two"}))));
    text.replace(text.find("BT"), 2, "((");  // an unterminated string in the first page's content
    add_source(registry, to_bytes(text), "bad");
    auto result = export_document_file(document_of({source_page("bad", 0), source_page("bad", 1)}), {},
                                       target, {registry, assets});
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_EQ(result->report.issues.size(), 1u);
    EXPECT_EQ(result->report.issues[0].page, 0u);
    EXPECT_EQ(result->report.issues[0].code, "content");
    EXPECT_NE(page_text(target, 1).find("two"), std::string::npos);
}

}  // namespace
}  // namespace qv
