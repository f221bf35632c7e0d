/*
 * Finds the box of a page's content by counting dark pixels for each row and column of its raster,
 * taking the outermost lines that count, and mapping that rectangle back through the page's
 * rotation into points.
 */
#include "inspect/content_bounds.hpp"

#include <algorithm>
#include <vector>

namespace qv {
namespace {

// Out of a possible 765, so a gray of 235 in each channel (705) is still background and 234 (702)
// is dark.
constexpr unsigned kDarkBelow = 705;

struct Span {
    std::uint32_t first = 0, last = 0;
};

// The first and last index whose count is at least two.
std::optional<Span> content_span(const std::vector<std::uint32_t>& counts) {
    // Counts of 0, 3, 1, 2, 1 give the span 1 to 3: a sparse line inside is kept, one at the end
    // is not.
    std::optional<Span> span;
    for (std::uint32_t i = 0; i < counts.size(); ++i) {
        if (counts[i] < 2) continue;
        if (!span) span = Span{i, i};
        span->last = i;
    }
    return span;
}

}  // namespace

std::optional<ContentBox> raster_content_box(const PageRaster& raster, float width, float height,
                                             std::int32_t rotation) {
    // The size_t factor keeps the product from wrapping in 32 bits.
    if (raster.width == 0 || raster.height == 0 ||
        raster.rgba.size() < std::size_t{raster.width} * raster.height * 4)
        return std::nullopt;
    std::vector<std::uint32_t> rows(raster.height), columns(raster.width);
    const std::uint8_t* pixel = raster.rgba.data();
    for (std::uint32_t y = 0; y < raster.height; ++y)
        for (std::uint32_t x = 0; x < raster.width; ++x, pixel += 4)
            if (unsigned{pixel[0]} + pixel[1] + pixel[2] < kDarkBelow) {
                ++rows[y];
                ++columns[x];
            }
    const std::optional<Span> r = content_span(rows), c = content_span(columns);
    if (!r || !c) return std::nullopt;

    int turn = rotation % 360;
    // The remainder keeps the sign, so -90 becomes 270.
    if (turn < 0) turn += 360;
    if (turn != 90 && turn != 180 && turn != 270) turn = 0;
    const float shown_width = turn == 90 || turn == 270 ? height : width;
    // Pixels per point, taken from the raster itself; a quarter turn puts the page's height across
    // it.
    const float s = static_cast<float>(raster.width) / std::max(shown_width, 1.0f);
    // The last index is inclusive, hence the 1: at 1.5 pixels a point, columns 30 to 59 span 20 to
    // 40 points.
    const float left = static_cast<float>(c->first) / s, right = static_cast<float>(c->last + 1) / s;
    const float top = static_cast<float>(r->first) / s, bottom = static_cast<float>(r->last + 1) / s;

    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    bool first = true;
    for (const float u : {left, right})
        for (const float v : {top, bottom}) {
            float x = u, y = v;
            // For a height of 800, shown u 20 to 40 becomes y 780 to 760, so the ends swap and the
            // minimum and maximum are taken afresh.
            if (turn == 90) x = v, y = height - u;
            if (turn == 180) x = width - u, y = height - v;
            if (turn == 270) x = width - v, y = u;
            min_x = first ? x : std::min(min_x, x);
            max_x = first ? x : std::max(max_x, x);
            min_y = first ? y : std::min(min_y, y);
            max_y = first ? y : std::max(max_y, y);
            first = false;
        }
    return ContentBox{min_x, min_y, max_x - min_x, max_y - min_y};
}

std::optional<ContentBox> page_content_box(const Source& source, std::size_t page_index) {
    if (page_index >= source.page_count()) return std::nullopt;
    const SourcePage& page = source.pages[page_index];
    const std::optional<PageRaster> raster =
        render_page_raster(*source.bytes, page_index, kContentBoundsScale);
    if (!raster) return std::nullopt;
    return raster_content_box(*raster, page.crop_box.width(), page.crop_box.height(), page.rotate);
}

}  // namespace qv
