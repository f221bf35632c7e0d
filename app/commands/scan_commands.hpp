#pragma once
// The commands for scanned pages: straightening a tilted page into a new source, reading a page's
// words with the recogniser, and the recogniser's languages and their installation.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "base/json_record.hpp"
#include "base/result.hpp"
#include "commands/call.hpp"
#include "commands/state.hpp"
#include "model/document.hpp"
#include "ocr/languages.hpp"
#include "writer/output_document.hpp"

namespace qv {

// null when the page needs no straightening; else {"source": the new source's info, "angle"}. The
// new source holds the page alone, named "{name} ({page number})".
Result<JsonText> straighten_page(const std::shared_ptr<SharedState>& state, const std::string& source_id,
                                 std::uint64_t page_index);

// Words found in pixels of a picture of the page as shown (its /Rotate of `rotate` applied), placed
// on the unturned page of `width` x `height` points: boxes in points from its top-left corner, the
// size as shown, centred where the word's centre lies, with the turn that sets them upright.
std::vector<OcrWord> place_recognized_words(const std::vector<RecognizedWord>& words,
                                            std::uint32_t raster_width, std::uint32_t raster_height,
                                            float width, float height, std::int32_t rotate);

// The page's words as the recogniser reads it drawn at up to 300 dpi, placed as above.
std::expected<std::vector<OcrWord>, std::string> ocr_page(const std::shared_ptr<SharedState>& state,
                                                          const std::string& source_id,
                                                          std::uint64_t page_index, const std::string& lang);

// The installed languages, Hebrew first; install_ocr_language (ocr/languages.hpp) adds one.
std::vector<OcrLanguage> ocr_languages();

}  // namespace qv

namespace qv::json {

template <>
struct Record<OcrLanguage> {
    static constexpr std::string_view name = "OcrLanguage";
    static constexpr auto fields =
        std::tuple(field("tag", &OcrLanguage::tag), field("name", &OcrLanguage::name));
};

}  // namespace qv::json
