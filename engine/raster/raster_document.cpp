#include "raster/raster_document.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/utf8.hpp"
#include "raster/memory_budget.hpp"
#include "raster/page_raster.hpp"
#include "raster/watchdog.hpp"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace qv {

namespace {

constexpr float kA4Width = 595.276f;
constexpr float kA4Height = 841.89f;
constexpr float kThinnestBox = 1.0f / 4096;
constexpr float kThumbnailSide = 60;
// The least memory a thread of the page check draws with, unless the whole limit is smaller.
constexpr std::size_t kLeastShare = std::size_t{320} << 20;

void ignore_message(void*, const char*) {}

// The page's size as its file gives it: the crop box within the media box, turned by /Rotate. MuPDF
// substitutes a size of its own for empty and tiny boxes; the size here is the one callers are told.
struct PageSize {
    float width = 0, height = 0;
};

PageSize visible_size(fz_context* ctx, fz_page* page) {
    pdf_page* pdf = pdf_page_from_fz_page(ctx, page);
    if (!pdf) return {};
    fz_rect box = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, pdf->obj, PDF_NAME(MediaBox)));
    pdf_obj* crop = pdf_dict_get_inheritable(ctx, pdf->obj, PDF_NAME(CropBox));
    if (pdf_is_array(ctx, crop)) box = fz_intersect_rect(box, pdf_to_rect(ctx, crop));
    PageSize size{std::max(box.x1 - box.x0, 0.0f), std::max(box.y1 - box.y0, 0.0f)};
    // /Rotate is a multiple of 90 (ISO 32000 7.7.3.3); MuPDF rounds other values to the nearest one.
    int rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, pdf->obj, PDF_NAME(Rotate))) % 360;
    if (rotate < 0) rotate += 360;
    rotate = 90 * ((rotate + 45) / 90) % 360;
    if (rotate == 90 || rotate == 270) std::swap(size.width, size.height);
    return size;
}

// The pixels to draw, in device space at the chosen scale, and that scale.
struct Placement {
    fz_irect box;
    float scale;
};

enum class ScaleRule { Requested, Thumbnail };

Placement place(fz_context* ctx, fz_page* page, ScaleRule rule, float requested) {
    const fz_rect bounds = fz_bound_page(ctx, page);
    PageSize size = visible_size(ctx, page);
    const bool thin = size.width <= kThinnestBox || size.height <= kThinnestBox;
    if (rule == ScaleRule::Thumbnail) {
        // Only whether the page draws matters here, so MuPDF's own box is drawn.
        const float scale = thin ? kThumbnailSide / kA4Height
                                 : std::min(kThumbnailSide / std::max({size.width, size.height, 1.0f}), 1.0f);
        return {fz_round_rect(fz_transform_rect(bounds, fz_scale(scale, scale))), scale};
    }
    if (thin) size = {kA4Width, kA4Height};
    const float scale = std::min({requested, kMaxRasterSide / std::max(size.width, 1.0f),
                                  kMaxRasterSide / std::max(size.height, 1.0f)});
    const int x0 = int(std::floor(bounds.x0 * scale)), y0 = int(std::floor(bounds.y0 * scale));
    const fz_irect box{x0, y0, x0 + int(std::lround(size.width * scale)),
                       y0 + int(std::lround(size.height * scale))};
    return {box, scale};
}

// The draw device's own calls for filled and stroked text, the same for every draw device.
struct DrawTextCalls {
    decltype(fz_device::fill_text) fill;
    decltype(fz_device::stroke_text) stroke;
};

const DrawTextCalls& draw_text_calls(const fz_device* draw_device) {
    static const DrawTextCalls calls{draw_device->fill_text, draw_device->stroke_text};
    return calls;
}

// Type 3 glyphs are content of the file, drawn as a page's content is; other glyphs are pictures
// made by the font engine from a font that was already loaded.
bool has_glyph_procedures(fz_context* ctx, const fz_text* text) {
    for (const fz_text_span* span = text->head; span; span = span->next)
        if (fz_font_t3_procs(ctx, span->font)) return true;
    return false;
}

void fill_glyph_procedures(fz_context* ctx, fz_device* device, const fz_text* text, fz_matrix ctm,
                           fz_colorspace* space, const float* color, float alpha, fz_color_params params) {
    if (has_glyph_procedures(ctx, text))
        draw_text_calls(device).fill(ctx, device, text, ctm, space, color, alpha, params);
}

void stroke_glyph_procedures(fz_context* ctx, fz_device* device, const fz_text* text,
                             const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* space,
                             const float* color, float alpha, fz_color_params params) {
    if (has_glyph_procedures(ctx, text))
        draw_text_calls(device).stroke(ctx, device, text, stroke, ctm, space, color, alpha, params);
}

// For a picture that is thrown away: the page is interpreted whole, its fonts, images, shadings and
// paths are loaded and drawn, but glyphs other than Type 3 ones are not rasterised, half the work of
// drawing a page of text at a thumbnail's size. Clipping by text still draws, so the device's clip
// stack is kept as the content builds it.
void skip_glyph_pictures(fz_device* draw_device) {
    draw_text_calls(draw_device);  // taken before they are replaced
    draw_device->fill_text = fill_glyph_procedures;
    draw_device->stroke_text = stroke_glyph_procedures;
}

}  // namespace

struct RasterDocument::Impl {
    SharedBytes keep;  // may be empty when the caller keeps the bytes alive for the call
    ByteView bytes;
    RasterLimits limits;
    std::unique_ptr<raster::MemoryBudget> budget;
    fz_alloc_context allocator{};
    fz_context* ctx = nullptr;
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    int pages = 0;

    ~Impl() {
        if (!ctx) return;
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
        fz_drop_context(ctx);
    }

    bool open() {
        budget = std::make_unique<raster::MemoryBudget>(
            limits.memory_limit, std::min(limits.memory_limit, limits.page_memory_limit));
        allocator = budget->allocator();
        ctx = fz_new_context(&allocator, nullptr,
                             std::min<std::size_t>(FZ_STORE_DEFAULT, limits.memory_limit / 4));
        if (!ctx) return false;
        fz_set_error_callback(ctx, ignore_message, nullptr);
        fz_set_warning_callback(ctx, ignore_message, nullptr);
        bool opened = false;
        fz_try(ctx) {
            fz_register_document_handlers(ctx);
            stream = fz_open_memory(ctx, bytes.data(), bytes.size());
            doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
            // Bytes that need a password the caller did not give cannot be drawn.
            if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, ""))
                fz_throw(ctx, FZ_ERROR_GENERIC, "password required");
            pages = fz_count_pages(ctx, doc);
            opened = true;
        }
        fz_catch(ctx) {
            opened = false;
        }
        return opened && pages >= 0;
    }

    // Draws the page; copies the pixels into out when it is given. False when the page did not draw.
    bool draw(std::size_t index, ScaleRule rule, float requested, PageRaster* out) {
        if (index >= std::size_t(pages)) return false;
        if (rule == ScaleRule::Requested && !(requested > 0 && std::isfinite(requested))) return false;
        fz_page* page = nullptr;
        fz_pixmap* pixmap = nullptr;
        fz_device* device = nullptr;
        fz_cookie cookie{};
        const raster::MemoryBudget::PageShare share(*budget);
        const raster::WatchdogGuard watchdog(cookie, limits.time_limit);
        bool drawn = false;
        fz_var(drawn);
        fz_var(page);
        fz_var(pixmap);
        fz_var(device);
        fz_try(ctx) {
            page = fz_load_page(ctx, doc, int(index));
            const Placement placement = place(ctx, page, rule, requested);
            const fz_matrix ctm = fz_scale(placement.scale, placement.scale);
            const fz_irect box = placement.box;
            if (box.x1 <= box.x0 || box.y1 <= box.y0) fz_throw(ctx, FZ_ERROR_GENERIC, "empty page raster");
            pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 1);
            fz_clear_pixmap_with_value(ctx, pixmap, 255);
            device = fz_new_draw_device(ctx, fz_identity, pixmap);
            if (!out) skip_glyph_pictures(device);
            fz_run_page(ctx, page, device, ctm, &cookie);
            fz_close_device(ctx, device);
            drawn = true;
        }
        fz_always(ctx) {
            fz_drop_device(ctx, device);
            fz_drop_page(ctx, page);
        }
        fz_catch(ctx) {
            drawn = false;
        }
        if (drawn && cookie.abort) drawn = false;
        if (drawn && out) copy_pixels(pixmap, *out);
        fz_drop_pixmap(ctx, pixmap);
        return drawn;
    }

    // The page's characters through MuPDF's structured text, mapped back from its page space (y down,
    // turned by /Rotate) to the page's default user space. False when the page could not be read.
    bool read_glyphs(std::size_t index, std::vector<PageGlyph>& out) {
        if (index >= std::size_t(pages)) return false;
        fz_page* page = nullptr;
        fz_stext_page* text = nullptr;
        fz_device* device = nullptr;
        fz_cookie cookie{};
        fz_matrix to_user = fz_identity;
        const raster::MemoryBudget::PageShare share(*budget);
        const raster::WatchdogGuard watchdog(cookie, limits.time_limit);
        bool read = false;
        fz_var(read);
        fz_var(page);
        fz_var(text);
        fz_var(device);
        fz_try(ctx) {
            page = fz_load_page(ctx, doc, int(index));
            if (pdf_page* pdf = pdf_page_from_fz_page(ctx, page)) {
                fz_rect mediabox;
                fz_matrix page_ctm;
                pdf_page_transform(ctx, pdf, &mediabox, &page_ctm);
                to_user = fz_invert_matrix(page_ctm);
            }
            // Ligatures and white space as drawn, and no spaces guessed from the gaps: one entry per
            // glyph shown.
            fz_stext_options options{};
            options.flags =
                FZ_STEXT_PRESERVE_LIGATURES | FZ_STEXT_PRESERVE_WHITESPACE | FZ_STEXT_INHIBIT_SPACES;
            text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
            device = fz_new_stext_device(ctx, text, &options);
            fz_run_page(ctx, page, device, fz_identity, &cookie);
            fz_close_device(ctx, device);
            read = true;
        }
        fz_always(ctx) {
            fz_drop_device(ctx, device);
            fz_drop_page(ctx, page);
        }
        fz_catch(ctx) {
            read = false;
        }
        if (read && cookie.abort) read = false;
        if (read) append_glyphs(text, to_user, out);
        fz_drop_stext_page(ctx, text);
        return read;
    }

    static void append_glyphs(const fz_stext_page* text, fz_matrix to_user, std::vector<PageGlyph>& out) {
        for (const fz_stext_block* block = text->first_block; block; block = block->next) {
            if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
            for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next)
                for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                    const fz_rect box = fz_rect_from_quad(fz_transform_quad(ch->quad, to_user));
                    PageGlyph glyph{{}, box.x0, box.y0, box.x1, box.y1};
                    append_utf8(glyph.text, char32_t(ch->c));
                    out.push_back(std::move(glyph));
                }
        }
    }

    void copy_pixels(fz_pixmap* pixmap, PageRaster& out) {
        const int width = fz_pixmap_width(ctx, pixmap);
        const int height = fz_pixmap_height(ctx, pixmap);
        const std::ptrdiff_t stride = fz_pixmap_stride(ctx, pixmap);
        const unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
        out.width = std::uint32_t(width);
        out.height = std::uint32_t(height);
        out.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
        // Drawn on opaque white, every alpha is 255, so the premultiplied samples are the straight ones.
        for (int row = 0; row < height; ++row)
            std::memcpy(out.rgba.data() + std::size_t(row) * std::size_t(width) * 4, samples + row * stride,
                        std::size_t(width) * 4);
    }
};

RasterDocument::RasterDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RasterDocument::RasterDocument(RasterDocument&&) noexcept = default;
RasterDocument& RasterDocument::operator=(RasterDocument&&) noexcept = default;
RasterDocument::~RasterDocument() = default;

std::optional<RasterDocument> RasterDocument::open(SharedBytes pdf, RasterLimits limits) {
    if (!pdf) return std::nullopt;
    auto impl = std::make_unique<Impl>();
    impl->bytes = *pdf;
    impl->keep = std::move(pdf);
    impl->limits = limits;
    if (!impl->open()) return std::nullopt;
    return RasterDocument(std::move(impl));
}

std::optional<RasterDocument> RasterDocument::open_borrowed(ByteView pdf, RasterLimits limits) {
    auto impl = std::make_unique<Impl>();
    impl->bytes = pdf;
    impl->limits = limits;
    if (!impl->open()) return std::nullopt;
    return RasterDocument(std::move(impl));
}

std::size_t RasterDocument::page_count() const {
    return std::size_t(impl_->pages);
}

std::optional<PageRaster> RasterDocument::render(std::size_t page_index, float scale) {
    PageRaster raster;
    if (!impl_->draw(page_index, ScaleRule::Requested, scale, &raster)) return std::nullopt;
    return raster;
}

bool RasterDocument::page_renders(std::size_t page_index) {
    return impl_->draw(page_index, ScaleRule::Thumbnail, 0, nullptr);
}

std::optional<std::vector<PageGlyph>> RasterDocument::page_glyphs(std::size_t page_index) {
    std::vector<PageGlyph> glyphs;
    if (!impl_->read_glyphs(page_index, glyphs)) return std::nullopt;
    return glyphs;
}

std::optional<PageRaster> render_page_raster(ByteView pdf, std::size_t page_index, float scale) {
    RasterDocument::Impl impl;
    impl.bytes = pdf;
    if (!impl.open()) return std::nullopt;
    PageRaster raster;
    if (!impl.draw(page_index, ScaleRule::Requested, scale, &raster)) return std::nullopt;
    return raster;
}

RenderCheck check_pages_render(SharedBytes pdf, std::size_t pages, unsigned threads, RasterLimits limits,
                               std::span<const std::size_t> read_text, const GlyphFilter& keep) {
    RenderCheck check;
    check.glyphs.resize(read_text.size());
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<std::size_t>(threads, std::max<std::size_t>(pages, 1)));
    // Each thread draws with a document and a context of its own (see raster/memory_budget.hpp), and
    // the limit is shared out between them, the first included: fewer threads rather than shares too
    // small to draw a heavy page in.
    threads = unsigned(std::clamp<std::size_t>(limits.memory_limit / kLeastShare, 1, threads));
    RasterLimits each = limits;
    each.memory_limit = limits.memory_limit / threads;

    auto first = RasterDocument::open(pdf, each);
    if (!first) return check;
    check.opened = true;
    std::atomic<std::size_t> next{0};
    std::vector<std::vector<std::size_t>> failed(threads);
    // Where each page's glyphs go, sorted by page for the threads to look up.
    std::vector<std::pair<std::size_t, std::size_t>> text_slots;
    text_slots.reserve(read_text.size());
    for (std::size_t i = 0; i < read_text.size(); ++i) text_slots.emplace_back(read_text[i], i);
    std::sort(text_slots.begin(), text_slots.end());
    const auto work = [&](RasterDocument& doc, std::vector<std::size_t>& failures) {
        for (std::size_t page; (page = next.fetch_add(1)) < pages;) {
            if (!doc.page_renders(page)) failures.push_back(page);
            auto slot =
                std::lower_bound(text_slots.begin(), text_slots.end(), std::pair{page, std::size_t{0}});
            for (; slot != text_slots.end() && slot->first == page; ++slot) {
                std::optional<std::vector<PageGlyph>> glyphs = doc.page_glyphs(page);
                if (glyphs && keep) {
                    std::erase_if(*glyphs,
                                  [&](const PageGlyph& glyph) { return !keep(slot->second, glyph); });
                    glyphs->shrink_to_fit();
                }
                check.glyphs[slot->second] = std::move(glyphs);
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 1; t < threads; ++t)
            workers.emplace_back([&, t] {
                auto doc = RasterDocument::open(pdf, each);
                if (doc) work(*doc, failed[t]);
            });
        work(*first, failed[0]);
    }
    for (const auto& part : failed) check.failed.insert(check.failed.end(), part.begin(), part.end());
    std::sort(check.failed.begin(), check.failed.end());
    return check;
}

}  // namespace qv
