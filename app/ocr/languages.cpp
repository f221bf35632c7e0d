/*
 * Finds out which languages of the table can be recognised by loading their models, and installs
 * another one by running the package installer. Each query tries the models afresh, so a newly
 * installed language shows up at the next call without a restart.
 */
#include "ocr/languages.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "ocr/recognizer.hpp"
#include "ocr/tesseract_library.hpp"

// Handed on to the installer, so it runs with this process's environment.
extern char** environ;

namespace qv {
namespace {

// Without the recogniser itself, no language is installed.
bool models_load(std::string_view models) {
    auto library = tesseract_library();
    if (!library) return false;
    const TesseractLibrary* t = *library;
    t->set_max_active_levels(0);
    TessBaseAPI* api = t->create();
    t->set_variable(api, "debug_file", "/dev/null");
    // init answers 0 on success. The recogniser serves only this trial and is destroyed either
    // way.
    const bool loaded = t->init(api, nullptr, std::string(models).c_str(), tesseract::OEM_LSTM_ONLY) == 0;
    t->destroy(api);
    return loaded;
}

}  // namespace

std::vector<OcrLanguage> recognizer_languages() {
    std::vector<OcrLanguage> installed;
    for (const OcrLanguageModel& language : ocr_language_models())
        if (models_load(language.models))
            installed.push_back({std::string(language.tag), std::string(language.name)});
    return installed;
}

std::optional<std::string> default_ocr_language() {
    const std::vector<OcrLanguage> installed = recognizer_languages();
    // Matches by prefix, so "he-IL" is found wherever it stands in the list.
    for (const OcrLanguage& language : installed)
        if (language.tag.starts_with("he")) return language.tag;
    if (installed.empty()) return std::nullopt;
    return installed.front().tag;
}

std::expected<void, std::string> install_ocr_language(const std::string& tag) {
    // By its full path: no folder on the PATH decides what runs as the administrator.
    return install_ocr_language_with(tag, "/usr/bin/pkexec");
}

std::expected<void, std::string> install_ocr_language_with(const std::string& tag,
                                                           const std::string& installer) {
    // The tag only selects a row; the package name comes from the table, so text from the caller
    // never reaches the command line.
    const OcrLanguageModel* language = ocr_language_model(tag);
    if (!language) return std::unexpected("unknown OCR language: " + tag);
    std::string program = "pkexec", apt = "apt-get", install = "install", yes = "-y",
                package(language->package);
    char* argv[] = {program.data(), apt.data(), install.data(), yes.data(), package.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns its error number instead of setting errno.
    if (const int error = posix_spawn(&child, installer.c_str(), nullptr, nullptr, argv, environ); error != 0)
        return std::unexpected("cannot start pkexec: " + std::system_category().message(error));
    int status = 0;
    // A signal can interrupt the wait while the installer still runs, so EINTR means wait again.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return std::unexpected(std::system_category().message(errno));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::unexpected(std::string("installation was cancelled or failed"));
    return {};
}

}  // namespace qv
