#pragma once
// The check of a finished output before anything is written: the bytes must open again the way a
// user's file is opened and hold the expected number of pages; then every page's content must parse,
// its fonts should be embedded and it must render. A wrong count or bytes that do not open are
// errors; everything else is an ExportIssue for the report.

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "writer/output_document.hpp"

namespace qv {

struct OutputCheck {
    bool check_page_count = true;
    std::uint64_t expected_pages = 0;
    bool strict_fonts = false;  // report the standard 14 fonts too (PDF/A)
};

// Issues in this order: "content" and "font" by page, then "render". Errors: the source loader's
// (a PDF error for bytes that do not open), InvalidInput "page count mismatch: expected {}, got {}",
// and PDF errors of parsing the bytes. Rendering runs on every core, a renderer per thread; a page
// still drawing after 30 seconds counts as one that could not be rendered.
Result<std::vector<ExportIssue>> validate_output(const SharedBytes& bytes, const OutputCheck& check);

}  // namespace qv
