/*
 * Recognizes the words of one picture in a language chosen once for all calls, announcing the
 * picture's position before the work starts.
 */
#include "commands/picture_reader.hpp"

#include <cmath>

#include "ocr/languages.hpp"
#include "ocr/recognizer.hpp"
#include "redact/secure.hpp"

namespace qv {

Result<std::vector<RecognizedWord>> PictureReader::read(const RecognitionImage& image) {
    // Calls arriving together wait here until the choice is made; afterwards `language_` is only
    // read, so it needs no lock.
    std::call_once(chosen_, [this] { language_ = default_ocr_language(); });
    if (!language_) return fail(EngineError::invalid_input("no OCR language"));
    if (reading_) reading_(image.position);
    // Pixels per point times 72 points per inch gives the dpi: a scale of 2 would be 144.
    auto words = recognize_text(image, *language_, static_cast<int>(std::lround(kSecureScale * 72)),
                                LanguageChoice::ByScript);
    if (!words) return fail(EngineError::image(std::move(words.error())));
    return std::move(*words);
}

}  // namespace qv
