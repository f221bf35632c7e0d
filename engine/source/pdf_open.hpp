#pragma once
// Opening qpdf documents on shared bytes, and turning qpdf's exceptions into EngineError.

#include <qpdf/QPDF.hh>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv {

// A QPDF reading `bytes` in place; the document keeps the bytes alive. Without a password an
// encrypted file answers PasswordProtected, with one that does not open it WrongPassword.
Result<std::unique_ptr<QPDF>> open_pdf(SharedBytes bytes, const std::string& name,
                                       const std::optional<std::string>& password);

// Runs qpdf work, answering its exceptions (QPDFExc, and std::exception such as std::out_of_range
// on bad files) as EngineError::pdf.
template <typename Work>
auto guard_pdf(Work&& work) -> Result<decltype(work())> {
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            return {};
        } else {
            return work();
        }
    } catch (const std::exception& e) {
        return fail(EngineError::pdf(e.what()));
    }
}

}  // namespace qv
