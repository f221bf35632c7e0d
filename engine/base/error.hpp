#pragma once
// The engine's one error type. The command layer turns it into the text the interface sees
// (app/commands/error_text.hpp); those texts are fixed, so a kind's detail is the value it carries.

#include <cerrno>
#include <iosfwd>
#include <string>
#include <system_error>

namespace qv {

enum class ErrorKind {
    Pdf,                    // "PDF error: {}"
    Io,                     // "I/O error: {}"
    Font,                   // "font error: {}"
    Image,                  // "image error: {}"
    PasswordProtected,      // "the document is password protected"
    WrongPassword,          // "wrong password"
    EmptyFile,              // "the file is empty": no byte to read, which no reader would call damaged
    UnknownSource,          // "unknown source: {}"
    UnknownAsset,           // "unknown asset: {}"
    InvalidInput,           // "invalid input: {}"
    Project,                // "project file error: {}"
    RedactionVerification,  // "redaction verification failed: {}"
    System,  // an operating-system failure: "{detail}: {system text}", or the system text alone
};

struct EngineError {
    ErrorKind kind;
    std::string detail;  // the value carried into the message; empty for the two password kinds
    std::error_code os;  // System only: what the operating system answered

    static EngineError pdf(std::string d) { return {ErrorKind::Pdf, std::move(d), {}}; }
    static EngineError io(std::string d) { return {ErrorKind::Io, std::move(d), {}}; }
    static EngineError font(std::string d) { return {ErrorKind::Font, std::move(d), {}}; }
    static EngineError image(std::string d) { return {ErrorKind::Image, std::move(d), {}}; }
    static EngineError password_protected() { return {ErrorKind::PasswordProtected, {}, {}}; }
    static EngineError wrong_password() { return {ErrorKind::WrongPassword, {}, {}}; }
    static EngineError empty_file() { return {ErrorKind::EmptyFile, {}, {}}; }
    static EngineError unknown_source(std::string id) {
        return {ErrorKind::UnknownSource, std::move(id), {}};
    }
    static EngineError unknown_asset(std::string id) { return {ErrorKind::UnknownAsset, std::move(id), {}}; }
    static EngineError invalid_input(std::string d) { return {ErrorKind::InvalidInput, std::move(d), {}}; }
    static EngineError project(std::string d) { return {ErrorKind::Project, std::move(d), {}}; }
    static EngineError redaction_verification(std::string d) {
        return {ErrorKind::RedactionVerification, std::move(d), {}};
    }
    // `context` says what failed ("cannot write report.pdf"); empty when the system's text says enough.
    static EngineError system(std::error_code code, std::string context = {}) {
        return {ErrorKind::System, std::move(context), code};
    }

    bool operator==(const EngineError&) const = default;
};

inline std::error_code last_os_error() {
    return {errno, std::system_category()};
}

// A write that the system accepted but that stored nothing: "failed to write whole buffer".
std::error_code short_write_error();

// The kind's name and the detail, for logs and test failures; never shown to a user.
std::ostream& operator<<(std::ostream& out, const EngineError& error);

}  // namespace qv
