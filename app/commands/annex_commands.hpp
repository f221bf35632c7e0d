#pragma once
// The annex bundle commands. Each call carries the whole bundle (project and documents); nothing is
// kept between calls.

#include <vector>

#include "annex/project.hpp"
#include "annex/report.hpp"
#include "commands/state.hpp"

namespace qv {

// The findings of the bundle's checks; `check_blank` also renders the selected pages to find blank ones.
std::vector<PreflightIssue> annex_preflight(const std::shared_ptr<SharedState>& state,
                                            const AnnexInput& input, bool check_blank);

}  // namespace qv
