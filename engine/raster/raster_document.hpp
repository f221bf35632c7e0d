#pragma once
// A document opened once by the renderer, to draw many of its pages.
//
// A RasterDocument belongs to one thread at a time: it owns its own MuPDF context, so different threads
// may each hold one on the same bytes and draw at once, without locks.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "raster/page_raster.hpp"

namespace qv {

// A character as the renderer's own text reading places it: its box in the page's default user space
// (points, y upwards, before any crop or rotation), from the font's ascent to its descent along the
// advance the renderer drew it with.
struct PageGlyph {
    std::string text;  // UTF-8
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct RasterLimits {
    // A page still drawing after this long counts as one that cannot be rendered.
    std::chrono::milliseconds time_limit{30'000};
    // Memory the renderer may hold for one document, cached fonts and images included.
    std::size_t memory_limit = std::size_t{2} << 30;
    // What drawing one page may add to that: a hostile page fails alone and leaves the rest of the
    // limit to the pages after it.
    std::size_t page_memory_limit = std::size_t{512} << 20;
};

class RasterDocument {
  public:
    // None when the renderer cannot open the bytes, or they need a password. The document keeps the
    // bytes alive.
    static std::optional<RasterDocument> open(SharedBytes pdf, RasterLimits limits = {});
    // The same on bytes that the caller keeps alive, unchanged, for as long as the document lives.
    static std::optional<RasterDocument> open_borrowed(ByteView pdf, RasterLimits limits = {});

    RasterDocument(RasterDocument&&) noexcept;
    RasterDocument& operator=(RasterDocument&&) noexcept;
    ~RasterDocument();

    // The renderer's own page count; it may differ from qpdf's for a damaged file, and it may be a
    // damaged page tree's claim far beyond what the file holds: loop to a count of your own.
    std::size_t page_count() const;

    // As render_page_raster, on this document.
    std::optional<PageRaster> render(std::size_t page_index, float scale);

    // Whether the page draws, tried at thumbnail size (the longer side at most 60 pixels) and the pixels
    // thrown away: the check of a written file. Everything is drawn but the pictures of glyphs from
    // font programs (Type 3 glyphs, which are content, are drawn too).
    bool page_renders(std::size_t page_index);

    // Every character the renderer draws on the page, invisible text included, in content order;
    // none when the page cannot be read. A reading of its own, for checking what another one found.
    std::optional<std::vector<PageGlyph>> page_glyphs(std::size_t page_index);

  private:
    friend std::optional<PageRaster> render_page_raster(ByteView pdf, std::size_t page_index, float scale);
    struct Impl;
    explicit RasterDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

struct RenderCheck {
    bool opened = false;              // false: the renderer could not open the bytes at all
    std::vector<std::size_t> failed;  // pages that do not render, ascending
    // For each page asked for with `read_text`, in the order asked: page_glyphs of it.
    std::vector<std::optional<std::vector<PageGlyph>>> glyphs;
};

// Which glyphs of the page asked for at a place of `read_text` are kept; called from any thread.
using GlyphFilter = std::function<bool(std::size_t asked, const PageGlyph& glyph)>;

// page_renders for pages 0 to pages - 1 (the count qpdf found), spread over threads (0: one per
// core), each thread with a RasterDocument of its own. The memory limit holds for all of them
// together, so a large limit is what lets many threads run. A page at or past the renderer's own
// count fails. The glyphs of the pages in `read_text` are read by the thread that draws them, and
// only those `keep` takes are held: the text of every page of a long file is hundreds of megabytes.
RenderCheck check_pages_render(SharedBytes pdf, std::size_t pages, unsigned threads = 0,
                               RasterLimits limits = {}, std::span<const std::size_t> read_text = {},
                               const GlyphFilter& keep = {});

}  // namespace qv
