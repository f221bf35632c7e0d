#pragma once
// What an export reports back to the interface, and its JSON form.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/json_record.hpp"

namespace qv {

// A finding that does not stop the export. Codes in use: "outside", "eraseFailed", "notSearchable"
// (page export), "content", "render", "font" (output check).
struct ExportIssue {
    std::optional<std::uint64_t> page;  // output page index; none for a finding about the whole file
    std::string code;
    std::string detail;
};

// What an export reports back. Its JSON members come in the order of these fields.
struct ExportReport {
    std::uint64_t pageCount = 0;
    std::uint64_t byteSize = 0;
    std::vector<std::uint64_t> redactedPages;
    std::vector<std::uint64_t> flattenedPages;
    std::vector<std::uint64_t> flattenedWithoutText;
    // Sentences, or for what keeps a PDF/A export from conforming a code the interface words:
    // "pdfa.KIND", or "pdfa.font:NAME" for a font without its program.
    std::vector<std::string> warnings;
    std::vector<ExportIssue> issues;
};

}  // namespace qv

namespace qv::json {

template <>
struct Record<ExportIssue> {
    static constexpr std::string_view name = "ExportIssue";
    static constexpr auto fields =
        std::tuple(field("page", &ExportIssue::page), field("code", &ExportIssue::code),
                   field("detail", &ExportIssue::detail));
};

template <>
struct Record<ExportReport> {
    static constexpr std::string_view name = "ExportReport";
    static constexpr auto fields =
        std::tuple(field("pageCount", &ExportReport::pageCount), field("byteSize", &ExportReport::byteSize),
                   field("redactedPages", &ExportReport::redactedPages),
                   field("flattenedPages", &ExportReport::flattenedPages),
                   field("flattenedWithoutText", &ExportReport::flattenedWithoutText),
                   field("warnings", &ExportReport::warnings), field("issues", &ExportReport::issues));
};

}  // namespace qv::json
