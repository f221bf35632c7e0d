#pragma once
// The annex bundle commands. Each call carries the whole bundle (project and documents); nothing is
// kept between calls.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "annex/project.hpp"
#include "annex/report.hpp"
#include "base/bytes.hpp"
#include "base/result.hpp"
#include "commands/state.hpp"

namespace qv {

// The findings of the bundle's checks; `check_blank` also renders the selected pages to find blank ones.
// Settings whose texts are beyond their bounds are refused, as the build refuses them.
Result<std::vector<PreflightIssue>> annex_preflight(const std::shared_ptr<SharedState>& state,
                                                    const AnnexInput& input, bool check_blank);

// The whole bundle as the preview shows it: the report's JSON length (4 bytes, little-endian), the
// report, then the PDF.
Result<Bytes> annex_build_preview(const std::shared_ptr<SharedState>& state, const AnnexInput& input);

// Builds and checks the bundle (or its parts) in memory, then writes the PDF files and, with `csv`,
// the index beside them. Files other than `path`, which the user chose, are replaced only when
// `replace` is true: otherwise, when some exist, nothing is written and `replace` of the reply
// lists them, for the window to ask. The index never takes the bundle's own name.
std::expected<AnnexExportReply, std::string> annex_export(const std::shared_ptr<SharedState>& state,
                                                          const AnnexInput& input, const std::string& path,
                                                          bool csv, std::optional<bool> replace);

}  // namespace qv
