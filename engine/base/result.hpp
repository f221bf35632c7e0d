#pragma once
// Result<T>: a value or an EngineError. QV_TRY passes an error on in one line, so the good path
// reads straight down:
//
//     PageDraft page = QV_TRY(start_page(output, request));
//     QV_TRY(erase_edited_text(output, page));

#include <expected>
#include <utility>

#include "base/error.hpp"

namespace qv {

template <typename T>
using Result = std::expected<T, EngineError>;

using Status = Result<void>;

inline std::unexpected<EngineError> fail(EngineError error) {
    return std::unexpected(std::move(error));
}

namespace detail {
template <typename T>
decltype(auto) take_value(std::expected<T, EngineError>& r) {
    if constexpr (std::is_void_v<T>)
        return;
    else
        return std::move(*r);
}
}  // namespace detail

}  // namespace qv

// A GNU statement expression: evaluates to the value, or returns the error from the enclosing function
// (which may answer any Result<U>, or std::expected<U, EngineError>).
#define QV_TRY(expr)                                                                    \
    __extension__({                                                                     \
        auto qv_try_result_ = (expr);                                                   \
        if (!qv_try_result_) return std::unexpected(std::move(qv_try_result_).error()); \
        ::qv::detail::take_value(qv_try_result_);                                       \
    })
