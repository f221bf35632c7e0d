#pragma once
// The engine's one error type. Its texts cross to the interface unchanged, so they are fixed.

#include <cerrno>
#include <string>
#include <system_error>
#include <variant>

namespace qv {

enum class ErrorKind {
    Pdf,                    // "PDF error: {}"
    Io,                     // "I/O error: {}"
    Font,                   // "font error: {}"
    Image,                  // "image error: {}"
    PasswordProtected,      // "the document is password protected"
    WrongPassword,          // "wrong password"
    UnknownSource,          // "unknown source: {}"
    UnknownAsset,           // "unknown asset: {}"
    InvalidInput,           // "invalid input: {}"
    Project,                // "project file error: {}"
    RedactionVerification,  // "redaction verification failed: {}"
};

struct EngineError {
    ErrorKind kind;
    std::string detail;  // the value carried into the message; empty for the two password kinds

    static EngineError pdf(std::string d) { return {ErrorKind::Pdf, std::move(d)}; }
    static EngineError io(std::string d) { return {ErrorKind::Io, std::move(d)}; }
    static EngineError font(std::string d) { return {ErrorKind::Font, std::move(d)}; }
    static EngineError image(std::string d) { return {ErrorKind::Image, std::move(d)}; }
    static EngineError password_protected() { return {ErrorKind::PasswordProtected, {}}; }
    static EngineError wrong_password() { return {ErrorKind::WrongPassword, {}}; }
    static EngineError unknown_source(std::string id) { return {ErrorKind::UnknownSource, std::move(id)}; }
    static EngineError unknown_asset(std::string id) { return {ErrorKind::UnknownAsset, std::move(id)}; }
    static EngineError invalid_input(std::string d) { return {ErrorKind::InvalidInput, std::move(d)}; }
    static EngineError project(std::string d) { return {ErrorKind::Project, std::move(d)}; }
    static EngineError redaction_verification(std::string d) {
        return {ErrorKind::RedactionVerification, std::move(d)};
    }

    bool operator==(const EngineError&) const = default;
};

// The message of the error's kind with the carried value in place.
std::string error_text(const EngineError& error);

// An operating-system error as commands answer it: "{message} (os error {code})" for a system
// error code, the description alone for any other category.
std::string io_error_text(const std::error_code& error);

inline std::error_code last_os_error() {
    return {errno, std::system_category()};
}

}  // namespace qv
