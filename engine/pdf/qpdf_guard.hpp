#pragma once
// qpdf throws on damaged files: QPDFExc, but also std::logic_error, std::runtime_error and
// std::out_of_range from deep inside. Every call into qpdf that may meet a damaged file goes through
// guarded(), which answers the exception as EngineError::pdf with its text.

#include <exception>
#include <type_traits>
#include <utility>

#include "base/result.hpp"

namespace qv {

// Runs f() and answers its value, or a PDF error when it throws. f may itself answer a Result, which
// is passed on as it is.
template <typename F>
auto guarded(F&& f) {
    using R = std::invoke_result_t<F>;
    if constexpr (requires { typename R::error_type; }) {
        try {
            return std::forward<F>(f)();
        } catch (const std::exception& e) {
            return R(fail(EngineError::pdf(e.what())));
        }
    } else if constexpr (std::is_void_v<R>) {
        try {
            std::forward<F>(f)();
            return Status{};
        } catch (const std::exception& e) {
            return Status(fail(EngineError::pdf(e.what())));
        }
    } else {
        try {
            return Result<R>(std::forward<F>(f)());
        } catch (const std::exception& e) {
            return Result<R>(fail(EngineError::pdf(e.what())));
        }
    }
}

}  // namespace qv
