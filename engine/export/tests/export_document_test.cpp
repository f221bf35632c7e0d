#include <gtest/gtest.h>

#include <string>

#include "export/export_document.hpp"
#include "export/tests/support.hpp"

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

    // The error text of an export that must fail, after checking that the old file is untouched.
    std::string refused(const DocumentModel& document, const ExportOptions& options = {}) {
        auto result = export_document_body(document, options, target, registry, assets);
        EXPECT_FALSE(result.has_value());
        EXPECT_EQ(read_file(target), to_bytes("the user's old file"));
        return result ? std::string() : result.error();
    }
    DocumentModel two_pages() const { return document_of({source_page(src, 0), source_page(src, 1)}); }
};

TEST_F(ExportDocument, ArgumentErrorsLeaveTheTargetAsItWas) {
    ExportOptions past_end;
    past_end.pages = std::vector<std::uint64_t>{0, 2};
    EXPECT_EQ(refused(two_pages(), past_end), "invalid input: page 2 out of range");
    ExportOptions none;
    none.pages = std::vector<std::uint64_t>{};
    EXPECT_EQ(refused(two_pages(), none), "invalid input: nothing to export");
    EXPECT_EQ(refused(document_of({source_page(src, 2)})), "invalid input: source page out of range");
    EXPECT_EQ(refused(document_of({source_page("gone", 0)})), "unknown source: gone");
}

TEST_F(ExportDocument, WhatCannotBeDoneYetIsRefusedBeforeAnythingIsWritten) {
    ExportOptions gray;
    gray.grayscale = true;
    EXPECT_EQ(refused(two_pages(), gray), "invalid input: grayscale export is not available");
    ExportOptions archive;
    archive.pdfa = true;
    EXPECT_EQ(refused(two_pages(), archive), "invalid input: PDF/A export is not available");
    ExportOptions strong;
    strong.compression.level = CompressionLevel::Strong;
    EXPECT_EQ(refused(two_pages(), strong), "invalid input: compression level strong is not available");

    DocumentModel redacted = two_pages();
    Obj area;
    area.id = "r";
    area.box = {0, 0, 10, 10};
    area.body = RedactionObject{};
    redacted.pages[1].objects.push_back(area);
    EXPECT_EQ(refused(redacted), "invalid input: export of redaction is not available");
    DocumentModel decorated = two_pages();
    decorated.decorations.page_numbers = PageNumbering{};
    EXPECT_EQ(refused(decorated), "invalid input: export of decorations is not available");
    DocumentModel cut = two_pages();
    cut.pages[0].crop = CropSpec{{0, 0, 10, 10}, true};
    EXPECT_EQ(refused(cut), "invalid input: removing the content outside a crop is not available");
}

TEST_F(ExportDocument, AFailedWriteIsAnErrorAndTheReplyCarriesThePath) {
    auto failed = export_document_body(two_pages(), {}, scratch("no-such-folder/out.pdf"), registry, assets);
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().starts_with("cannot write ")) << failed.error();

    auto written = export_document_body(two_pages(), {}, target.string(), registry, assets);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(written->path, target.string());
    EXPECT_EQ(written->report.byteSize, std::filesystem::file_size(target));
    const std::string json = json::to_json(*written);
    EXPECT_TRUE(json.starts_with("{\"report\":{\"pageCount\":2,\"byteSize\":")) << json;
    EXPECT_TRUE(
        json.ends_with(",\"redactedPages\":[],\"flattenedPages\":[],\"flattenedWithoutText\":[],"
                       "\"warnings\":[],\"issues\":[]},\"verify\":[],\"path\":\"" +
                       target.string() + "\",\"validated\":true}"))
        << json;
}

TEST_F(ExportDocument, DamagedContentIsCopiedAndReportedNotFatal) {
    std::string text(as_chars(test::pdf_file(text_page_objects({"one", "two"}))));
    text.replace(text.find("BT"), 2, "((");  // an unterminated string in the first page's content
    add_source(registry, to_bytes(text), "bad");
    auto result = export_document_body(document_of({source_page("bad", 0), source_page("bad", 1)}), {},
                                       target, registry, assets);
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_EQ(result->report.issues.size(), 1u);
    EXPECT_EQ(result->report.issues[0].page, 0u);
    EXPECT_EQ(result->report.issues[0].code, "content");
    EXPECT_NE(page_text(target, 1).find("two"), std::string::npos);
}

TEST(BlankSource, PagesOfTheGivenSizeUnderAFreshId) {
    SourceRegistry registry;
    AssetStore assets;
    auto one = blank_source_body(595.276F, 841.89F, 0, registry, assets);
    auto three = blank_source_body(200, 100, 3, registry, assets);
    ASSERT_TRUE(one && three);
    EXPECT_EQ(one->pages.size(), 1u);
    EXPECT_NEAR(one->pages[0].width, 595.276, 0.01);
    EXPECT_NEAR(one->pages[0].height, 841.89, 0.01);
    EXPECT_EQ(three->pages.size(), 3u);
    EXPECT_EQ(one->name, "new.pdf");
    EXPECT_EQ(one->id.size(), 32u);
    EXPECT_EQ(one->id.find('-'), std::string::npos);
    EXPECT_NE(one->id, three->id);
    EXPECT_TRUE(source_registry_get(registry, three->id).has_value());
}

}  // namespace
}  // namespace qv
