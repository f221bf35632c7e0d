#pragma once
// The recognition languages installed here, and the installation of another one.

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct OcrLanguage {
    std::string tag;
    std::string name;
};

// The languages of the table whose models all load, in the table's order (Hebrew first).
std::vector<OcrLanguage> recognizer_languages();

// The language to recognise pages of an export in: Hebrew when it is installed, else the first one
// installed, else none.
std::optional<std::string> default_ocr_language();

// Installs the package of `tag` with "pkexec apt-get install -y PACKAGE", run directly (no shell)
// and waited for. Errors: "unknown OCR language: {tag}" for a tag outside the table (the empty one
// too), "installation was cancelled or failed" when the installer ends other than with success, the
// system's text when it cannot be started.
std::expected<void, std::string> install_ocr_language(const std::string& tag);

// The same with another program in pkexec's place, given by its path (the tests' stand-in).
std::expected<void, std::string> install_ocr_language_with(const std::string& tag,
                                                           const std::string& installer);

}  // namespace qv
