#pragma once
// A whole document model turned into PDF bytes: composed only (previews, blank sources), or
// composed, checked and written to a file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/json_record.hpp"
#include "base/result.hpp"
#include "model/document.hpp"
#include "model/export_options.hpp"
#include "redact/verify.hpp"
#include "source/registry.hpp"
#include "writer/export_report.hpp"
#include "writer/output_document.hpp"

namespace qv {

// Told after each page is composed: pages done, pages in all. Called on the exporting thread.
using PageProgress = std::function<void(std::size_t done, std::size_t total)>;

// Asked between pages and before each later stage; true stops the export. Called on the exporting
// thread.
using CancelCheck = std::function<bool()>;

// What an export reads from, whom it tells how far it has come, and who may stop it.
struct ExportContext {
    SourceRegistry& sources;
    AssetStore& assets;
    PageProgress on_page = {};
    CancelCheck cancelled = {};
    // Reads the words of a page that redaction turned into a picture, for its text layer; without
    // one such a page is reported as not searchable. Not owned.
    const OcrRecognizer* recognizer = nullptr;
};

// The error of an export that was stopped; the target is left as it was.
EngineError export_cancelled_error();

// A file that was checked and written.
struct ExportedFile {
    ExportReport report;
    std::vector<RedactionFinding> verify;
    bool validated = true;
};

struct BuiltPdf {
    Bytes bytes;
    ExportReport report;
    std::vector<RedactedPage> redacted;  // the pages redacted and their areas, in output order
};

// The pages the options select (every page in order when they select none), exported in that order
// with the document's decorations and page labels, assembled into bytes. No check, no file.
// What the export cannot do yet is refused before any page is composed.
Result<BuiltPdf> build_document_pdf(const DocumentModel& document, ExportOptions options,
                                    const ExportContext& context);

// Composes, checks and writes the file atomically; the target is touched only after the bytes passed
// the check, and stays as it was on every failure before the write and when the export is cancelled,
// which it can be until the write begins. When pages were redacted, the written bytes are read back
// for anything still found under their areas (`verify`); what is found is told, never an error.
Result<ExportedFile> export_document_file(const DocumentModel& document, ExportOptions options,
                                          const std::filesystem::path& target, const ExportContext& context);

}  // namespace qv

namespace qv::json {

template <>
struct Record<RedactionFinding> {
    static constexpr std::string_view name = "RedactionFinding";
    static constexpr auto fields =
        std::tuple(field("page", &RedactionFinding::page), field("kind", &RedactionFinding::kind),
                   field("detail", &RedactionFinding::detail));
};

}  // namespace qv::json
