#pragma once
// What building an annex bundle reports, and the findings of its preflight, as the commands answer
// them. Page indices count from 0.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.hpp"
#include "export/export_document.hpp"
#include "redact/verify.hpp"
#include "writer/export_report.hpp"

namespace qv {

// Where one row landed in the bundle.
struct AnnexPlacement {
    std::string row_id;
    std::string label;
    std::string full_label;
    std::string title;
    std::optional<std::uint64_t> cover_page;
    std::optional<std::uint64_t> first_page;
    std::uint64_t page_count = 0;              // document pages written, the cover not counted
    std::optional<std::string> display_first;  // the number printed on the first page
};

struct AnnexReport {
    std::uint64_t page_count = 0;
    std::uint64_t byte_size = 0;
    std::vector<AnnexPlacement> placements;
    std::uint64_t toc_pages = 0;
    std::vector<std::uint64_t> parts;  // the size of each part when the bundle was split
    std::vector<std::string> warnings;
    std::vector<std::uint64_t> redacted_pages;
    std::vector<RedactionFinding> verify;
    std::vector<ExportIssue> issues;
    std::uint64_t cross_links = 0;
};

enum class PreflightSeverity { Error, Warning };

struct PreflightIssue {
    PreflightSeverity severity = PreflightSeverity::Error;
    std::optional<std::string> row_id;  // none: about the whole bundle
    std::string code;
    std::string detail;
    bool operator==(const PreflightIssue&) const = default;
};

// The reply of an export: the report and the paths written, in writing order. `replace` lists the
// files that exist and would be replaced, when the export wrote nothing for that reason.
struct AnnexExportReply {
    AnnexReport report;
    std::vector<std::string> files;
    std::vector<std::string> replace;
};

template <>
struct json::Record<AnnexPlacement> {
    static constexpr std::string_view name = "AnnexPlacement";
    static constexpr auto fields = std::tuple(
        json::field("rowId", &AnnexPlacement::row_id), json::field("label", &AnnexPlacement::label),
        json::field("fullLabel", &AnnexPlacement::full_label), json::field("title", &AnnexPlacement::title),
        json::field("coverPage", &AnnexPlacement::cover_page),
        json::field("firstPage", &AnnexPlacement::first_page),
        json::field("pageCount", &AnnexPlacement::page_count),
        json::field("displayFirst", &AnnexPlacement::display_first));
};

template <>
struct json::Record<AnnexReport> {
    static constexpr std::string_view name = "AnnexReport";
    static constexpr auto fields = std::tuple(
        json::field("pageCount", &AnnexReport::page_count), json::field("byteSize", &AnnexReport::byte_size),
        json::field("placements", &AnnexReport::placements), json::field("tocPages", &AnnexReport::toc_pages),
        json::field("parts", &AnnexReport::parts), json::field("warnings", &AnnexReport::warnings),
        json::field("redactedPages", &AnnexReport::redacted_pages),
        json::field("verify", &AnnexReport::verify), json::field("issues", &AnnexReport::issues),
        json::field("crossLinks", &AnnexReport::cross_links));
};

template <>
struct json::Enum<PreflightSeverity> {
    static constexpr std::array values = {std::pair{PreflightSeverity::Error, "error"},
                                          std::pair{PreflightSeverity::Warning, "warning"}};
};

template <>
struct json::Record<PreflightIssue> {
    static constexpr std::string_view name = "PreflightIssue";
    static constexpr auto fields = std::tuple(
        json::field("severity", &PreflightIssue::severity), json::field("rowId", &PreflightIssue::row_id),
        json::field("code", &PreflightIssue::code), json::field("detail", &PreflightIssue::detail));
};

template <>
struct json::Record<AnnexExportReply> {
    static constexpr std::string_view name = "AnnexExportReply";
    static constexpr auto fields = std::tuple(json::field("report", &AnnexExportReply::report),
                                              json::field("files", &AnnexExportReply::files),
                                              json::field("replace", &AnnexExportReply::replace));
};

// The preview's answer: the report's JSON length as 4 bytes little-endian, the JSON, then the PDF.
Bytes frame_preview(const AnnexReport& report, const Bytes& pdf);

}  // namespace qv
