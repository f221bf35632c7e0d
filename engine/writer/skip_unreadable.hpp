#pragma once
// For steps that skip what they cannot read: qpdf throws on damaged files (QPDFExc, but also
// std::logic_error and std::out_of_range from deep inside), and such a step goes on without the
// object concerned instead of failing the export.

#include <exception>
#include <utility>

namespace qv {

template <typename F>
void skip_unreadable(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): skipping is the point
    }
}

}  // namespace qv
