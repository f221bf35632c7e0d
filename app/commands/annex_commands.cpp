#include "commands/annex_commands.hpp"

#include "annex/preflight.hpp"
#include "fonts/registry.hpp"

namespace qv {

std::vector<PreflightIssue> annex_preflight(const std::shared_ptr<SharedState>& state,
                                            const AnnexInput& input, bool check_blank) {
    return annex_preflight_checks(input, {state->sources, system_fonts(), check_blank});
}

}  // namespace qv
