#include "raster/raster_document.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "raster/page_raster.hpp"
#include "raster/watchdog.hpp"

extern "C" {
#include <mupdf/fitz.h>
}

namespace qv {

namespace {

constexpr float kA4Width = 595.276f;
constexpr float kA4Height = 841.89f;
constexpr float kThinnestBox = 1.0f / 4096;
constexpr float kThumbnailSide = 60;

// MuPDF's allocations, counted against the document's memory limit. Each block carries its size in
// front of it, aligned as malloc aligns.
struct MemoryBudget {
    std::size_t limit = 0;
    std::size_t used = 0;
};

constexpr std::size_t kHeader = alignof(std::max_align_t);

void* budget_malloc(void* user, std::size_t size) {
    auto* budget = static_cast<MemoryBudget*>(user);
    if (size > budget->limit - std::min(budget->limit, budget->used) || size > SIZE_MAX - kHeader)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    budget->used += size;
    return block + kHeader;
}

void budget_free(void* user, void* pointer) {
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    static_cast<MemoryBudget*>(user)->used -= size;
    std::free(block);
}

void* budget_realloc(void* user, void* pointer, std::size_t size) {
    if (!pointer) return budget_malloc(user, size);
    if (size == 0) {
        budget_free(user, pointer);
        return nullptr;
    }
    auto* budget = static_cast<MemoryBudget*>(user);
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    std::size_t old_size = 0;
    std::memcpy(&old_size, block, sizeof old_size);
    if (size > old_size && (size - old_size > budget->limit - std::min(budget->limit, budget->used) ||
                            size > SIZE_MAX - kHeader))
        return nullptr;
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
    if (!grown) return nullptr;
    std::memcpy(grown, &size, sizeof size);
    budget->used = budget->used - old_size + size;
    return grown + kHeader;
}

void ignore_message(void*, const char*) {}

// The area of the page to draw, in points, and the scale to draw it at.
struct Placement {
    fz_rect area;
    float scale;
};

enum class ScaleRule { Requested, Thumbnail };

Placement place(fz_rect bounds, ScaleRule rule, float requested) {
    float width = bounds.x1 - bounds.x0;
    float height = bounds.y1 - bounds.y0;
    if (rule == ScaleRule::Thumbnail) {
        if (std::fabs(width) <= kThinnestBox || std::fabs(height) <= kThinnestBox)
            return {bounds, kThumbnailSide / kA4Height};
        return {bounds, std::min(kThumbnailSide / std::max({width, height, 1.0f}), 1.0f)};
    }
    if (width <= kThinnestBox || height <= kThinnestBox) {
        width = kA4Width;
        height = kA4Height;
        bounds.x1 = bounds.x0 + width;
        bounds.y1 = bounds.y0 + height;
    }
    const float scale = std::min(
        {requested, kMaxRasterSide / std::max(width, 1.0f), kMaxRasterSide / std::max(height, 1.0f)});
    return {bounds, scale};
}

}  // namespace

struct RasterDocument::Impl {
    SharedBytes keep;  // may be empty when the caller keeps the bytes alive for the call
    ByteView bytes;
    RasterLimits limits;
    MemoryBudget budget;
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
        budget.limit = limits.memory_limit;
        allocator = {&budget, budget_malloc, budget_realloc, budget_free};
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
        const raster::WatchdogGuard watchdog(cookie, limits.time_limit);
        bool drawn = false;
        fz_var(page);
        fz_var(pixmap);
        fz_var(device);
        fz_try(ctx) {
            page = fz_load_page(ctx, doc, int(index));
            const Placement placement = place(fz_bound_page(ctx, page), rule, requested);
            const fz_matrix ctm = fz_scale(placement.scale, placement.scale);
            const fz_irect box = fz_round_rect(fz_transform_rect(placement.area, ctm));
            if (box.x1 <= box.x0 || box.y1 <= box.y0) fz_throw(ctx, FZ_ERROR_GENERIC, "empty page raster");
            pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 1);
            fz_clear_pixmap_with_value(ctx, pixmap, 255);
            device = fz_new_draw_device(ctx, fz_identity, pixmap);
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

std::optional<PageRaster> render_page_raster(ByteView pdf, std::size_t page_index, float scale) {
    RasterDocument::Impl impl;
    impl.bytes = pdf;
    if (!impl.open()) return std::nullopt;
    PageRaster raster;
    if (!impl.draw(page_index, ScaleRule::Requested, scale, &raster)) return std::nullopt;
    return raster;
}

RenderCheck check_pages_render(SharedBytes pdf, std::size_t pages, unsigned threads, RasterLimits limits) {
    RenderCheck check;
    auto first = RasterDocument::open(pdf, limits);
    if (!first) return check;
    check.opened = true;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<std::size_t>(threads, std::max<std::size_t>(pages, 1)));

    // Each thread draws with a document of its own; the limit is shared out between them.
    RasterLimits each = limits;
    each.memory_limit =
        std::max(limits.memory_limit / threads, std::min(limits.memory_limit, std::size_t{512} << 20));
    std::atomic<std::size_t> next{0};
    std::vector<std::vector<std::size_t>> failed(threads);
    const auto work = [&](RasterDocument& doc, std::vector<std::size_t>& failures) {
        for (std::size_t page; (page = next.fetch_add(1)) < pages;)
            if (!doc.page_renders(page)) failures.push_back(page);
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
