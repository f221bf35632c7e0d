#pragma once
// Where a page's visible content lies, for a crop that trims its empty margins: the page drawn at
// 1.5 pixels a point and scanned for rows and columns that hold at least two dark pixels (red,
// green and blue adding up to less than 705).

#include <array>
#include <cstdint>
#include <optional>

#include "raster/page_raster.hpp"
#include "source/source.hpp"

namespace qv {

inline constexpr float kContentBoundsScale = 1.5f;

// x, y, width, height in points from the top-left corner of the page's visible box, y downward, in
// the page's unrotated orientation.
using ContentBox = std::array<float, 4>;

// The content of a raster of the page as shown (turned by `rotation`) mapped back to the page's
// unrotated frame of width × height points. None when no row or no column holds content.
std::optional<ContentBox> raster_content_box(const PageRaster& raster, float width, float height,
                                             std::int32_t rotation);

// None for a page past the last, one that does not render, and one without content.
std::optional<ContentBox> page_content_box(const Source& source, std::size_t page_index);

}  // namespace qv
