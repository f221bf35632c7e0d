#pragma once
// A whole document model turned into PDF bytes: the work of export_document (composed, checked, then
// written), render_document (composed only) and blank_source (empty pages opened as a new source).

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/json_record.hpp"
#include "base/result.hpp"
#include "model/document.hpp"
#include "model/export_options.hpp"
#include "source/registry.hpp"
#include "source/source.hpp"
#include "writer/export_report.hpp"
#include "writer/output_document.hpp"

namespace qv {

// A place where the written file still shows something inside a redacted area.
struct RedactionFinding {
    std::uint64_t page = 0;
    std::string kind;  // "text", "image", "annotation" or "parse"
    std::string detail;
};

// The reply of export_document, written as compact JSON by its record: report, verify, path, validated.
// It exists only for a file that was checked and written.
struct ExportResult {
    ExportReport report;
    std::vector<RedactionFinding> verify;
    std::string path;  // the argument as given
    bool validated = true;
};

struct BuiltPdf {
    Bytes bytes;
    ExportReport report;
};

// The pages the options select (every page in order when they select none), exported in that order
// with the document's decorations and page labels, assembled into bytes. No check, no file.
// What the export cannot do yet is refused before any page is composed.
Result<BuiltPdf> build_document_pdf(const DocumentModel& document, SourceRegistry& registry,
                                    AssetStore& assets, ExportOptions options);

// Composes, checks and writes the file; the target is touched only after the bytes passed the check,
// and stays as it was on every failure before the write. Answers the error text on failure.
std::expected<ExportResult, std::string> export_document_body(const DocumentModel& document,
                                                              ExportOptions options, std::string path,
                                                              SourceRegistry& registry, AssetStore& assets);

// The composed bytes alone.
std::expected<Bytes, std::string> render_document_body(const DocumentModel& document, ExportOptions options,
                                                       SourceRegistry& registry, AssetStore& assets);

// max(pages, 1) empty pages of width × height points opened as a new source "new.pdf" under a fresh
// id and registered.
std::expected<SourceInfo, std::string> blank_source_body(float width, float height, std::uint64_t pages,
                                                         SourceRegistry& registry, AssetStore& assets);

}  // namespace qv

namespace qv::json {

template <>
struct Record<RedactionFinding> {
    static constexpr std::string_view name = "RedactionFinding";
    static constexpr auto fields =
        std::tuple(field("page", &RedactionFinding::page), field("kind", &RedactionFinding::kind),
                   field("detail", &RedactionFinding::detail));
};

template <>
struct Record<ExportResult> {
    static constexpr std::string_view name = "ExportResult";
    static constexpr auto fields =
        std::tuple(field("report", &ExportResult::report), field("verify", &ExportResult::verify),
                   field("path", &ExportResult::path), field("validated", &ExportResult::validated));
};

}  // namespace qv::json
