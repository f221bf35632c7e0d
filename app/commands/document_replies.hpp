#pragma once
// The answer of export_document, as compact JSON:
// {"report":{...},"verify":[...],"path":...,"validated":true}. render_document answers the PDF's bytes
// themselves.

#include <cstdint>
#include <string>
#include <vector>

#include "base/json_record.hpp"
#include "writer/export_report.hpp"

namespace qv {

// One place where the written file still shows something inside a redacted area. Kinds: "text",
// "image", "annotation", "parse".
struct RedactionFinding {
    std::uint64_t page = 0;  // output position, from 0
    std::string kind;
    std::string detail;
};

struct ExportResult {
    ExportReport report;
    std::vector<RedactionFinding> verify;  // empty when no exported page carried a redaction area
    std::string path;                      // the `path` argument exactly as received
    bool validated = true;                 // an answer exists only after the output was checked and written
};

template <>
struct json::Record<RedactionFinding> {
    static constexpr std::string_view name = "RedactionFinding";
    static constexpr auto fields =
        std::tuple(json::field("page", &RedactionFinding::page), json::field("kind", &RedactionFinding::kind),
                   json::field("detail", &RedactionFinding::detail));
};

template <>
struct json::Record<ExportResult> {
    static constexpr std::string_view name = "ExportResult";
    static constexpr auto fields = std::tuple(
        json::field("report", &ExportResult::report), json::field("verify", &ExportResult::verify),
        json::field("path", &ExportResult::path), json::field("validated", &ExportResult::validated));
};

}  // namespace qv
