#include "ocr/recognizer.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "ocr/tesseract_library.hpp"

namespace qv {
namespace {

constexpr std::array<OcrLanguageModel, 2> kLanguages = {{
    {"he-IL", "heb+eng", "עברית", "tesseract-ocr-heb"},
    {"en-US", "eng", "English", "tesseract-ocr-eng"},
}};

// The recogniser's objects, each given back through the library that made it.
struct ApiDeleter {
    const TesseractLibrary* t;
    void operator()(TessBaseAPI* api) const { t->destroy(api); }
};
struct IteratorDeleter {
    const TesseractLibrary* t;
    void operator()(TessResultIterator* it) const { t->delete_iterator(it); }
};
struct TextDeleter {
    const TesseractLibrary* t;
    void operator()(char* text) const { t->delete_text(text); }
};

bool blank(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// The word without the direction marks that the recogniser puts around Latin words in a
// right-to-left line (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069): a search for the word
// must find it as typed.
std::string without_direction_marks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]),
                       b2 = static_cast<unsigned char>(text[i + 2]);
            const bool mark = (b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F || (b2 >= 0xAA && b2 <= 0xAE))) ||
                              (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
            if (mark) {
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

// No nesting level of OpenMP may be active, so every parallel region runs on the thread that enters
// it; the loops ask for their thread counts themselves, which no count set from outside overrides.
void keep_recognition_on_this_thread() {
    if (auto t = tesseract_library()) (*t)->set_max_active_levels(0);
}

std::span<const OcrLanguageModel> ocr_language_models() {
    return kLanguages;
}

const OcrLanguageModel* ocr_language_model(std::string_view tag) {
    for (const OcrLanguageModel& language : kLanguages)
        if (language.tag == tag) return &language;
    return nullptr;
}

std::expected<std::vector<RecognizedWord>, std::string> recognize_text(const RecognitionImage& image,
                                                                       const std::string& tag, int dpi) {
    const OcrLanguageModel* language = ocr_language_model(tag);
    if (!language) return std::unexpected("OCR language not installed: " + tag);
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() < std::size_t{image.width} * image.height * 4)
        return std::vector<RecognizedWord>{};
    auto library = tesseract_library();
    if (!library) return std::unexpected(library.error());
    const TesseractLibrary* t = *library;
    keep_recognition_on_this_thread();
    const std::unique_ptr<TessBaseAPI, ApiDeleter> owned(t->create(), ApiDeleter{t});
    TessBaseAPI* api = owned.get();
    t->set_variable(api, "debug_file", "/dev/null");
    if (t->init(api, nullptr, std::string(language->models).c_str(), tesseract::OEM_LSTM_ONLY) != 0)
        return std::unexpected("OCR language not installed: " + tag);
    t->set_page_seg_mode(api, tesseract::PSM_AUTO);

    // Grey, as the recogniser reads it in the end: a quarter of the memory of its own colour copy,
    // which matters with a reader on every core. The alpha of the picture plays no part.
    std::vector<std::uint8_t> grey(std::size_t{image.width} * image.height);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const std::uint8_t* p = &image.rgba[i * 4];
        grey[i] = static_cast<std::uint8_t>((299U * p[0] + 587U * p[1] + 114U * p[2] + 500U) / 1000U);
    }
    t->set_image(api, grey.data(), static_cast<int>(image.width), static_cast<int>(image.height), 1,
                 static_cast<int>(image.width));
    t->set_source_resolution(api, std::clamp(dpi, 70, 2400));
    if (t->recognize(api, nullptr) != 0) return std::unexpected(std::string("text recognition failed"));

    std::vector<RecognizedWord> words;
    const std::unique_ptr<TessResultIterator, IteratorDeleter> it(t->iterator(api), IteratorDeleter{t});
    if (!it) return words;
    do {
        const std::unique_ptr<char, TextDeleter> raw(t->utf8_text(it.get(), tesseract::RIL_WORD),
                                                     TextDeleter{t});
        if (!raw) continue;
        std::string text = without_direction_marks(raw.get());
        if (blank(text)) continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!t->bounding_box(t->page_iterator(it.get()), tesseract::RIL_WORD, &left, &top, &right, &bottom))
            continue;
        words.push_back({std::move(text), static_cast<float>(left), static_cast<float>(top),
                         static_cast<float>(right - left), static_cast<float>(bottom - top)});
    } while (t->next(it.get(), tesseract::RIL_WORD));
    return words;
}

}  // namespace qv
