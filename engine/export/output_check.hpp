#pragma once
// The check of a finished output before anything is written: the bytes must open again the way a
// user's file is opened and hold the expected number of pages; then every page's content must parse,
// its fonts should be embedded and it must render. A wrong count or bytes that do not open are
// errors; everything else is an ExportIssue for the report.

#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "redact/verify.hpp"
#include "writer/output_document.hpp"

namespace qv {

struct OutputCheck {
    bool check_page_count = true;
    std::uint64_t expected_pages = 0;
    bool strict_fonts = false;  // report the standard 14 fonts too (PDF/A)
    // Pages whose redactions are verified while they are examined, from the content read once for
    // both; not owned.
    std::span<const RedactedPage> redacted{};
};

struct OutputFindings {
    std::vector<ExportIssue> issues;
    std::vector<RedactionFinding> redaction;  // as verify_redactions gives them
};

// Issues in this order: "content" and "font" by page, then "render". Errors: the source loader's
// (a PDF error for bytes that do not open), InvalidInput "page count mismatch: expected {}, got {}"
// when the pages the source lists or those the PDF library lists are not the expected count, and PDF
// errors of parsing the bytes. Rendering runs on every core, a renderer per thread; a page
// still drawing after 30 seconds counts as one that could not be rendered.
Result<std::vector<ExportIssue>> validate_output(const SharedBytes& bytes, const OutputCheck& check);

// validate_output with the verification of the redacted pages, which are checked on the examining
// threads, more of them, as their pages come. A Pdf error as well when a page's verification throws.
Result<OutputFindings> examine_output(const SharedBytes& bytes, const OutputCheck& check);

}  // namespace qv
