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

namespace {

// Below this the orientation model is guessing; its confidence on a page of a few lines is about 7
// to 11, and on pictures without text it finds none at all.
constexpr float kLeastTurnConfidence = 2.0F;

using Api = std::unique_ptr<TessBaseAPI, ApiDeleter>;

Api new_api(const TesseractLibrary* t) {
    Api api(t->create(), ApiDeleter{t});
    t->set_variable(api.get(), "debug_file", "/dev/null");
    return api;
}

struct GreyPicture {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0, height = 0;
};

// The picture turned back by `degrees` (counter-clockwise), so that text turned that far clockwise
// stands upright.
GreyPicture turned_upright(const GreyPicture& picture, int degrees) {
    const bool across = degrees == 90 || degrees == 270;
    GreyPicture up{std::vector<std::uint8_t>(picture.pixels.size()), across ? picture.height : picture.width,
                   across ? picture.width : picture.height};
    const std::size_t w = picture.width;
    for (std::uint32_t uy = 0; uy < up.height; ++uy)
        for (std::uint32_t ux = 0; ux < up.width; ++ux) {
            std::size_t px = ux, py = uy;
            if (degrees == 90) px = up.height - 1 - uy, py = ux;
            if (degrees == 180) px = up.width - 1 - ux, py = up.height - 1 - uy;
            if (degrees == 270) px = uy, py = up.width - 1 - ux;
            up.pixels[std::size_t{uy} * up.width + ux] = picture.pixels[py * w + px];
        }
    return up;
}

// A word read in the upright picture, placed back in the picture as it was given.
RecognizedWord placed_back(RecognizedWord word, const GreyPicture& up, int degrees) {
    if (degrees == 0) return word;
    const float cx = word.x + word.w / 2, cy = word.y + word.h / 2;
    const auto uw = static_cast<float>(up.width), uh = static_cast<float>(up.height);
    float x = cx, y = cy;
    if (degrees == 90) x = uh - cy, y = cx;
    if (degrees == 180) x = uw - cx, y = uh - cy;
    if (degrees == 270) x = cy, y = uw - cx;
    word.x = x - word.w / 2;
    word.y = y - word.h / 2;
    word.rotation = static_cast<float>(degrees);
    return word;
}

std::string_view models_for(const OcrLanguageModel& language, const std::optional<TextOrientation>& found,
                            LanguageChoice choice) {
    if (choice == LanguageChoice::ByScript && found && found->script == "Latin" && language.tag == "he-IL")
        return "eng";
    return language.models;
}

}  // namespace

std::optional<TextOrientation> find_text_orientation(std::span<const std::uint8_t> grey, std::uint32_t width,
                                                     std::uint32_t height) {
    auto library = tesseract_library();
    if (!library || width == 0 || height == 0 || grey.size() < std::size_t{width} * height)
        return std::nullopt;
    const TesseractLibrary* t = *library;
    keep_recognition_on_this_thread();
    const Api api = new_api(t);
    if (t->init(api.get(), nullptr, "osd", tesseract::OEM_TESSERACT_ONLY) != 0) return std::nullopt;
    t->set_page_seg_mode(api.get(), tesseract::PSM_OSD_ONLY);
    t->set_image(api.get(), grey.data(), static_cast<int>(width), static_cast<int>(height), 1,
                 static_cast<int>(width));
    int degrees = 0;
    float confidence = 0, script_confidence = 0;
    const char* script = nullptr;
    if (!t->detect_orientation_script(api.get(), &degrees, &confidence, &script, &script_confidence))
        return std::nullopt;
    TextOrientation found{degrees, script ? script : ""};
    if (degrees % 90 != 0 || degrees < 0 || degrees >= 360 || confidence < kLeastTurnConfidence)
        found.degrees = 0;
    return found;
}

std::expected<std::vector<RecognizedWord>, std::string> recognize_text(const RecognitionImage& image,
                                                                       const std::string& tag, int dpi,
                                                                       LanguageChoice choice) {
    const OcrLanguageModel* language = ocr_language_model(tag);
    if (!language) return std::unexpected("OCR language not installed: " + tag);
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() < std::size_t{image.width} * image.height * 4)
        return std::vector<RecognizedWord>{};
    auto library = tesseract_library();
    if (!library) return std::unexpected(library.error());
    const TesseractLibrary* t = *library;
    keep_recognition_on_this_thread();

    // Grey, as the recogniser reads it in the end: a quarter of the memory of its own colour copy,
    // which matters with a reader on every core. The alpha of the picture plays no part.
    GreyPicture picture{std::vector<std::uint8_t>(std::size_t{image.width} * image.height), image.width,
                        image.height};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::uint8_t* p = &image.rgba[i * 4];
        picture.pixels[i] =
            static_cast<std::uint8_t>((299U * p[0] + 587U * p[1] + 114U * p[2] + 500U) / 1000U);
    }
    const std::optional<TextOrientation> found =
        find_text_orientation(picture.pixels, picture.width, picture.height);
    const int degrees = found ? found->degrees : 0;
    if (degrees != 0) picture = turned_upright(picture, degrees);

    const Api owned = new_api(t);
    TessBaseAPI* api = owned.get();
    if (t->init(api, nullptr, std::string(models_for(*language, found, choice)).c_str(),
                tesseract::OEM_LSTM_ONLY) != 0)
        return std::unexpected("OCR language not installed: " + tag);
    t->set_page_seg_mode(api, tesseract::PSM_AUTO);
    t->set_image(api, picture.pixels.data(), static_cast<int>(picture.width),
                 static_cast<int>(picture.height), 1, static_cast<int>(picture.width));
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
        words.push_back(placed_back({std::move(text), static_cast<float>(left), static_cast<float>(top),
                                     static_cast<float>(right - left), static_cast<float>(bottom - top)},
                                    picture, degrees));
    } while (t->next(it.get(), tesseract::RIL_WORD));
    return words;
}

}  // namespace qv
