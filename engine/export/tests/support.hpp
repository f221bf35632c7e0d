#pragma once
// What the export tests share beyond the test-support library: text pages and the document model
// records that the export reads. The commands tests reach the library's helpers through the names
// here as well.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export_document.hpp"
#include "model/document.hpp"
#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv::fixture {

inline Bytes pdf_file(const std::vector<std::string>& objects) {
    return test::pdf_file(objects);
}

inline std::string stream(const std::string& entries, const std::string& data) {
    return test::stream_body(entries, data);
}

}  // namespace qv::fixture

namespace qv::testing {

using test::add_source;
using test::page_text;
using test::pdfinfo;
using test::Picture;
using test::picture;
using test::qpdf_accepts;
using test::qpdf_view;
using test::QpdfView;
using test::quoted;
using test::scratch;

inline void write_file(const std::filesystem::path& path, ByteView bytes) {
    test::write_bytes(path, bytes);
}

inline Bytes read_file(const std::filesystem::path& path) {
    return test::read_bytes(path);
}

// The program's standard output; its exit status in `status` when asked for.
inline std::string run(const std::string& command, int* status = nullptr) {
    test::CommandOutput result = test::run_command(command);
    if (status) *status = result.status;
    return std::move(result.out);
}

// One page per text, each drawing its text in Helvetica 72 points from the top left of a w × h page.
inline std::vector<std::string> text_page_objects(const std::vector<std::string>& texts, float w = 612,
                                                  float h = 792) {
    std::string kids;
    for (std::size_t i = 0; i < texts.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(texts.size()) + " >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " +
                          std::to_string(h) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back(test::stream_body(
            "", "BT /F1 24 Tf 72 " + std::to_string(h - 72) + " Td (" + texts[i] + ") Tj ET"));
    }
    return objects;
}

inline PageModel source_page(const std::string& source, std::uint64_t index) {
    PageModel page;
    page.id = "p" + std::to_string(index);
    page.source = PdfPageRef{source, index};
    return page;
}

inline PageModel blank_page(float width, float height) {
    PageModel page;
    page.id = "blank";
    page.source = BlankPage{width, height};
    return page;
}

// A document export's own sources and assets, and the export of a document into a file that qpdf
// accepts, failing the test on an error.
class ExportTest : public ::testing::Test {
  protected:
    SourceRegistry registry;
    AssetStore assets;

    std::filesystem::path exported(const DocumentModel& document, const std::string& name,
                                   const ExportOptions& options = {}) {
        const std::filesystem::path path = scratch(name);
        std::filesystem::remove(path);
        const auto written = export_document_file(document, options, path, {registry, assets});
        EXPECT_TRUE(written.has_value()) << written.error();
        EXPECT_TRUE(qpdf_accepts(path));
        return path;
    }
};

inline DocumentModel document_of(std::vector<PageModel> pages) {
    DocumentModel document;
    document.id = document.name = "d";
    document.pages = std::move(pages);
    return document;
}

}  // namespace qv::testing
