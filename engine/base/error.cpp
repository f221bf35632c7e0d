/*
 * Turns errors into log text and supplies the error code for a write that stored nothing. That
 * code has a category of its own, so its message comes from here and not from the system.
 */
#include "base/error.hpp"

#include <ostream>

namespace qv {
namespace {

class ShortWriteCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "short write"; }
    std::string message(int) const override { return "failed to write whole buffer"; }
};

const char* kind_name(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Pdf: return "Pdf";
    case ErrorKind::Io: return "Io";
    case ErrorKind::Font: return "Font";
    case ErrorKind::Image: return "Image";
    case ErrorKind::PasswordProtected: return "PasswordProtected";
    case ErrorKind::WrongPassword: return "WrongPassword";
    case ErrorKind::EmptyFile: return "EmptyFile";
    case ErrorKind::UnknownSource: return "UnknownSource";
    case ErrorKind::UnknownAsset: return "UnknownAsset";
    case ErrorKind::InvalidInput: return "InvalidInput";
    case ErrorKind::Project: return "Project";
    case ErrorKind::RedactionVerification: return "RedactionVerification";
    case ErrorKind::System: return "System";
    }
    return "?";
}

}  // namespace

std::error_code short_write_error() {
    static const ShortWriteCategory category;
    // The value must not be 0, since an error code of 0 tests as no error.
    return {1, category};
}

std::ostream& operator<<(std::ostream& out, const EngineError& error) {
    out << kind_name(error.kind) << "(" << error.detail;
    // A code of 0 adds nothing; without a detail the system text follows the bracket directly,
    // with no comma.
    if (error.os) out << (error.detail.empty() ? "" : ", ") << error.os.message();
    return out << ")";
}

}  // namespace qv
