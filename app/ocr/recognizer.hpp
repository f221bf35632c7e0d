#pragma once
// Text recognition of page pictures with Tesseract, the only module that includes it, and the
// languages it can read here.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "writer/output_document.hpp"

namespace qv {

// No side of a picture handed to recognition passes this many pixels; callers draw within it.
inline constexpr std::uint32_t kOcrImageLimit = 6000;

// A language as the interface names it, and the recogniser's own names of the models it loads.
struct OcrLanguageModel {
    std::string_view tag;      // "he-IL"
    std::string_view models;   // "heb+eng": Hebrew pages carry Latin words as well
    std::string_view name;     // in the language itself
    std::string_view package;  // the Debian package that brings the model
};

// The fixed table of languages offered; none for any other tag, the empty one included.
const OcrLanguageModel* ocr_language_model(std::string_view tag);
std::span<const OcrLanguageModel> ocr_language_models();

// Whether the tag is read as asked, or a page mostly in Latin letters is read in English alone when
// the tag is Hebrew with English: a Hebrew model reads some Latin words of an English page as Hebrew
// letters, and an export that no one chose a language for must not write those into its text layer.
enum class LanguageChoice { AsAsked, ByScript };

// How the text of a picture stands: the clockwise quarter turn that took upright text to where it
// is, and the script most of it is written in ("Latin", "Hebrew", ...).
struct TextOrientation {
    int degrees = 0;
    std::string script;
};

// None when the picture holds too little text to tell, or the orientation model is missing; then
// the picture is read as it stands. Takes one byte of grey a pixel.
std::optional<TextOrientation> find_text_orientation(std::span<const std::uint8_t> grey, std::uint32_t width,
                                                     std::uint32_t height);

// The words of an opaque RGBA picture (alpha is ignored), in reading order: lines from the top and,
// within a line, words as they are read, right to left in Hebrew. A sideways or upside-down scan is
// turned upright first, and its words come back with the turn as their `rotation`, each box (as
// read upright) centred on the word. Boxes are in the picture's pixels, y down. `dpi` tells the
// recogniser how large the letters are. "OCR language not installed: {tag}" when the tag is unknown
// or its models are missing. Runs on the calling thread, on that thread alone.
std::expected<std::vector<RecognizedWord>, std::string> recognize_text(
    const RecognitionImage& image, const std::string& tag, int dpi = 300,
    LanguageChoice choice = LanguageChoice::AsAsked);

// Keeps the recogniser's parallel loops on the calling thread: callers already fill the cores with
// one page each, and more threads would only contend for them.
void keep_recognition_on_this_thread();

}  // namespace qv
