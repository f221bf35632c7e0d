/*
 * Turns an EngineError into the two things the interface is told: a message and a one-word kind.
 * Both functions switch on the error's kind and keep no state. A System error gets its wording
 * from io_error_text, which also serves callers holding a bare error code.
 */
#include "commands/error_text.hpp"

namespace qv {

std::string error_text(const EngineError& error) {
    switch (error.kind) {
    case ErrorKind::Pdf: return "PDF error: " + error.detail;
    case ErrorKind::Io: return "I/O error: " + error.detail;
    case ErrorKind::Font: return "font error: " + error.detail;
    case ErrorKind::Image: return "image error: " + error.detail;
    case ErrorKind::PasswordProtected: return "the document is password protected";
    case ErrorKind::WrongPassword: return "wrong password";
    case ErrorKind::EmptyFile: return "the file is empty";
    case ErrorKind::UnknownSource: return "unknown source: " + error.detail;
    case ErrorKind::UnknownAsset: return "unknown asset: " + error.detail;
    case ErrorKind::InvalidInput: return "invalid input: " + error.detail;
    case ErrorKind::Project: return "project file error: " + error.detail;
    case ErrorKind::RedactionVerification: return "redaction verification failed: " + error.detail;
    case ErrorKind::System:
        // With detail "a.pdf" and system code 2 (no such file) this gives "a.pdf: No such file or
        // directory (os error 2)"; an empty detail drops the prefix and its colon.
        return error.detail.empty() ? io_error_text(error.os) : error.detail + ": " + io_error_text(error.os);
    }
    return error.detail;
}

std::string_view error_kind(const EngineError& error) {
    switch (error.kind) {
    case ErrorKind::PasswordProtected: return "passwordProtected";
    case ErrorKind::WrongPassword: return "wrongPassword";
    case ErrorKind::Pdf:
    case ErrorKind::Image: return "notReadable";
    case ErrorKind::System:
        // A std::errc is a portable condition, so the comparison holds for a system code and for a
        // generic one alike.
        if (error.os == std::errc::no_such_file_or_directory || error.os == std::errc::not_a_directory)
            return "notFound";
        if (error.os == std::errc::permission_denied || error.os == std::errc::operation_not_permitted)
            return "permissionDenied";
        if (error.os == std::errc::is_a_directory) return "notAFile";
        return "other";
    case ErrorKind::InvalidInput:
        // The file readers' own refusals (base/files.hpp).
        if (error.detail.ends_with(" is not a regular file")) return "notAFile";
        if (error.detail.find(" is larger than ") != std::string::npos) return "tooLarge";
        return "other";
    default: return "other";
    }
}

std::string io_error_text(const std::error_code& error) {
    if (error.category() != std::system_category() && error.category() != std::generic_category())
        return error.message();
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace qv
