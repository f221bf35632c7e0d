#pragma once
// The texts that the interface learns of a failure. They are fixed: the interface and stored files
// may match them, so a kind's text changes only with its callers.

#include <string>
#include <string_view>
#include <system_error>

#include "base/error.hpp"

namespace qv {

// The message of the error's kind with the carried value in place; a System error as
// "{context}: {system text}", or the system text alone.
std::string error_text(const EngineError& error);

// What kind of failure a file met, in one word that the interface words in its own language:
// "notFound", "permissionDenied", "notAFile" (a folder, a device, a pipe), "tooLarge",
// "passwordProtected", "wrongPassword", "notReadable" (the file is no PDF or image we can read),
// or "other".
std::string_view error_kind(const EngineError& error);

// An operating-system error: "{message} (os error {code})" for a system error code, the
// description alone for any other category.
std::string io_error_text(const std::error_code& error);

}  // namespace qv
