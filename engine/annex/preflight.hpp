#pragma once
// The checks of a bundle's definition before anything is built: the rows, the documents they name,
// the open sources behind their pages and, on request, pages that look blank. Findings never stop a
// build; the window refuses an export while errors remain.

#include <vector>

#include "annex/project.hpp"
#include "annex/report.hpp"
#include "fonts/registry.hpp"
#include "source/registry.hpp"

namespace qv {

struct PreflightContext {
    const SourceRegistry& sources;
    const FontRegistry& fonts;
    bool check_blank = false;  // renders every selected page without objects
};

// The findings in the order found: row by row, then "noDocuments" and "multipleToc".
std::vector<PreflightIssue> annex_preflight_checks(const AnnexInput& input, const PreflightContext& context);

// The font a bundle's texts use: the settings' font when it loads, else the default font.
std::string bundle_font_id(const AnnexSettings& settings, const FontRegistry& fonts);

// The stamp's text for an exhibit: "{label}" is the full label, "{n}" the label alone.
std::string stamp_text(const AnnexSettings& settings, const std::string& full_label,
                       const std::string& label);

}  // namespace qv
