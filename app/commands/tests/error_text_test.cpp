/*
 * Compares the message of each listed engine error with its exact wording, including the text or
 * system error it carries.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "commands/error_text.hpp"

namespace qv {
namespace {

// A system error shows its description and number, as ENOENT gives "(os error 2)". Context passed
// with it goes in front, followed by a colon. A short write has no system number, so its message
// ends without one.
TEST(ErrorText, EveryKindHasItsFixedMessage) {
    const struct {
        EngineError error;
        const char* text;
    } cases[] = {
        {EngineError::pdf("no trailer"), "PDF error: no trailer"},
        {EngineError::password_protected(), "the document is password protected"},
        {EngineError::wrong_password(), "wrong password"},
        {EngineError::empty_file(), "the file is empty"},
        {EngineError::unknown_source("ab"), "unknown source: ab"},
        {EngineError::unknown_asset("cd"), "unknown asset: cd"},
        {EngineError::invalid_input("odd"), "invalid input: odd"},
        {EngineError::redaction_verification("x"), "redaction verification failed: x"},
        {EngineError::system({ENOENT, std::system_category()}), "No such file or directory (os error 2)"},
        {EngineError::system({EFBIG, std::system_category()}, "cannot write a.pdf"),
         "cannot write a.pdf: File too large (os error 27)"},
        {EngineError::system(short_write_error(), "cannot write a.pdf"),
         "cannot write a.pdf: failed to write whole buffer"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_text(c.error), c.text);
}

}  // namespace
}  // namespace qv
