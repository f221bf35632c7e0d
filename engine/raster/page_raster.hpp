#pragma once
// Rendering PDF pages to pixels with MuPDF. Everything MuPDF stays inside this module.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.hpp"

namespace qv {

// A rendered page: straight RGBA, 8 bits a channel, rows from the top with nothing between them
// (exactly width × height × 4 bytes). Pages are drawn on opaque white, so alpha is always 255.
struct PageRaster {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes rgba;
};

// No side of a raster passes this many pixels: the scale is lowered to fit.
inline constexpr float kMaxRasterSide = 6000;

// The page's visible box (crop box within media box) turned by its /Rotate, at scale pixels per point,
// on white. A box thinner than 1/4096 point in either direction is drawn as a blank A4 page. None when
// the bytes do not open, the index is past the last page, the renderer fails or the page is still
// drawing after 30 seconds. Opens the document for this one page: to draw many pages of one document
// use a RasterDocument.
std::optional<PageRaster> render_page_raster(ByteView pdf, std::size_t page_index, float scale);

}  // namespace qv
