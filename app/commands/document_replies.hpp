#pragma once
// The answer of export_document, as compact JSON:
// {"report":{...},"verify":[...],"path":...,"validated":true}. render_document answers the PDF's bytes
// themselves.

#include <string>
#include <vector>

#include "base/json_record.hpp"
#include "export/export_document.hpp"

namespace qv {

// It exists only for a file that was checked and written.
struct ExportReply {
    ExportReport report;
    std::vector<RedactionFinding> verify;
    std::string path;  // the argument as given
    bool validated = true;
};

}  // namespace qv

namespace qv::json {

template <>
struct Record<ExportReply> {
    static constexpr std::string_view name = "ExportReply";
    static constexpr auto fields =
        std::tuple(field("report", &ExportReply::report), field("verify", &ExportReply::verify),
                   field("path", &ExportReply::path), field("validated", &ExportReply::validated));
};

}  // namespace qv::json
