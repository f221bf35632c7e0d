/*
 * Straightens tilted pages into new sources and reads words off drawn pages, both from the bytes
 * of a registered source. For reading, `ocr_page` draws the page, gives the pixels to the
 * recognizer and lets `place_recognized_words` turn pixel positions back into points. Crop boxes
 * measure the unturned page while drawings show it turned, so width and height are swapped
 * wherever the two meet.
 */
#include "commands/scan_commands.hpp"

#include <algorithm>

#include "base/hash.hpp"
#include "base/json.hpp"
#include "commands/error_text.hpp"
#include "commands/host_commands.hpp"
#include "deskew/deskew.hpp"
#include "ocr/recognizer.hpp"
#include "raster/page_raster.hpp"
#include "source/registry.hpp"

namespace qv {
namespace {

// Pixels per point: 300 dpi over 72 points per inch, about 4.17.
constexpr float kMostOcrScale = 300.0F / 72.0F;

// Expects a rotation already brought into 0 to 270; -90 or 450 would count as not turned.
bool turned(std::int32_t rotate) {
    return rotate == 90 || rotate == 270;
}

}  // namespace

Result<JsonText> straighten_page(const std::shared_ptr<SharedState>& state, const std::string& source_id,
                                 std::uint64_t page_index) {
    const SourceHandle source = QV_TRY(source_registry_get(state->sources, source_id));
    float shown_width = 0, shown_height = 0;
    // The index must be tested before `pages` is accessed; past the end both sizes stay 0.
    if (page_index < source->page_count()) {
        const SourcePage& page = source->pages[page_index];
        shown_width = turned(page.rotate) ? page.crop_box.height() : page.crop_box.width();
        shown_height = turned(page.rotate) ? page.crop_box.width() : page.crop_box.height();
    }
    // An index past the last page is refused by the drawing, as any page that cannot be drawn.
    std::optional<DeskewedPage> page =
        QV_TRY(deskew_page(*source->bytes, static_cast<std::size_t>(page_index), shown_width, shown_height));
    JsonText reply;
    json::Writer out(reply.text);
    if (!page) {
        out.null();
        return reply;
    }
    // The index counts from 0 and the name from 1: the first page of "scan.pdf" becomes "scan.pdf
    // (1)".
    std::string name = source->info.name + " (" + std::to_string(page_index + 1) + ")";
    // Only the `pdf` member is moved out of `page`, so `angle` can still be read for the reply.
    Source straightened = QV_TRY(
        load_source({new_random_id(), std::move(name), std::nullopt, std::move(page->pdf), std::nullopt}));
    const SourceHandle registered = source_registry_insert(state->sources, std::move(straightened));
    out.begin_object();
    out.key("source");
    // The info is already JSON text, so it is inserted raw; written as a string it would be
    // quoted.
    out.raw(build_source_info_reply(registered->info).text);
    out.key("angle");
    out.number(page->angle);
    out.end_object();
    return reply;
}

// The raster must have pixels and the page a size, since both are divided by. Example: a 600 x 800
// page with `rotate` 90 is shown 800 x 600, and a 1600 x 1200 raster gives 2 pixels per point. A
// word at (200, 100) sized 100 x 40 with rotation 0 becomes 50 x 20 points with its centre at
// (125, 60) as shown. On the unturned page that centre is (60, 800 - 125 = 675), so the box starts
// at (35, 665).
std::vector<OcrWord> place_recognized_words(const std::vector<RecognizedWord>& words,
                                            std::uint32_t raster_width, std::uint32_t raster_height,
                                            float width, float height, std::int32_t rotate) {
    const float shown_width = turned(rotate) ? height : width, shown_height = turned(rotate) ? width : height;
    const float sx = static_cast<float>(raster_width) / shown_width;
    const float sy = static_cast<float>(raster_height) / shown_height;
    std::vector<OcrWord> placed;
    placed.reserve(words.size());
    for (const RecognizedWord& word : words) {
        // A word of a sideways scan runs down the picture: its width is measured along the other axis.
        const int turn = static_cast<int>(word.rotation) % 360;
        const bool across = turn == 90 || turn == 270;
        const float w = word.w / (across ? sy : sx), h = word.h / (across ? sx : sy);
        // Adding 360 keeps the remainder from going negative: turn 0 on a page with `rotate` 90
        // gives 270.
        const auto upright = static_cast<float>((turn + 360 - rotate) % 360);
        const float cx = word.x / sx + w / 2, cy = word.y / sy + h / 2;
        float x = cx, y = cy;
        if (rotate == 90) x = cy, y = height - cx;
        if (rotate == 180) x = width - cx, y = height - cy;
        if (rotate == 270) x = width - cy, y = cx;
        placed.push_back({word.text, x - w / 2, y - h / 2, w, h, upright});
    }
    return placed;
}

std::expected<std::vector<OcrWord>, std::string> ocr_page(const std::shared_ptr<SharedState>& state,
                                                          const std::string& source_id,
                                                          std::uint64_t page_index, const std::string& lang) {
    Result<SourceHandle> found = source_registry_get(state->sources, source_id);
    if (!found) return std::unexpected(error_text(found.error()));
    const SourceHandle source = std::move(*found);
    if (page_index >= source->page_count()) return std::unexpected(std::string("page out of range"));
    const SourcePage& page = source->pages[page_index];
    const float width = page.crop_box.width(), height = page.crop_box.height();
    // The longer side is fitted to `kOcrImageLimit` pixels, but never above 300 dpi: a 612 x 792
    // page gets the smaller of limit / 792 and 4.17. The 1.0 keeps a page of no size from dividing
    // by zero.
    const float scale =
        std::min(static_cast<float>(kOcrImageLimit) / std::max({width, height, 1.0F}), kMostOcrScale);
    const std::optional<PageRaster> raster =
        render_page_raster(*source->bytes, static_cast<std::size_t>(page_index), scale);
    if (!raster || raster->width == 0 || raster->height == 0)
        return std::unexpected(std::string("could not render page"));
    const float shown_width = turned(page.rotate) ? height : width;
    // Taken from the raster's real width, since whole pixels can differ slightly from the scale
    // asked for: 2550 pixels over 612 points is 300 dpi.
    const int dpi = static_cast<int>(std::lround(static_cast<float>(raster->width) / shown_width * 72));
    auto words = recognize_text({raster->rgba, raster->width, raster->height}, lang, dpi);
    if (!words) return std::unexpected(std::move(words.error()));
    return place_recognized_words(*words, raster->width, raster->height, width, height, page.rotate);
}

std::vector<OcrLanguage> ocr_languages() {
    return recognizer_languages();
}

}  // namespace qv
