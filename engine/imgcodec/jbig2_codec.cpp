#include "imgcodec/pdf_codecs.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// jbig2.h uses the C fixed-width types without including their header.
#include <jbig2.h>

namespace qv {
namespace {

// jbig2dec's allocations, counted against a limit. Each block carries its size in front of it.
struct CountingAllocator {
    Jbig2Allocator base{&allocate, &release, &reallocate};
    std::size_t limit = 0;
    std::size_t used = 0;

    static constexpr std::size_t kHeader = alignof(std::max_align_t);

    static CountingAllocator& of(Jbig2Allocator* allocator) {
        return *reinterpret_cast<CountingAllocator*>(allocator);
    }
    static std::size_t& size_of(void* block) {
        return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - kHeader);
    }

    static void* allocate(Jbig2Allocator* allocator, std::size_t size) {
        CountingAllocator& self = of(allocator);
        if (size > self.limit - self.used) return nullptr;
        char* block = static_cast<char*>(std::malloc(size + kHeader));
        if (!block) return nullptr;
        self.used += size;
        *reinterpret_cast<std::size_t*>(block) = size;
        return block + kHeader;
    }
    static void release(Jbig2Allocator* allocator, void* p) {
        if (!p) return;
        of(allocator).used -= size_of(p);
        std::free(static_cast<char*>(p) - kHeader);
    }
    static void* reallocate(Jbig2Allocator* allocator, void* p, std::size_t size) {
        if (!p) return allocate(allocator, size);
        void* moved = allocate(allocator, size);
        if (!moved) return nullptr;
        std::memcpy(moved, p, std::min(size, size_of(p)));
        release(allocator, p);
        return moved;
    }
};
static_assert(offsetof(CountingAllocator, base) == 0);

struct ContextFree {
    void operator()(Jbig2Ctx* context) const { jbig2_ctx_free(context); }
};
struct GlobalsFree {
    void operator()(Jbig2GlobalCtx* globals) const { jbig2_global_ctx_free(globals); }
};
using Context = std::unique_ptr<Jbig2Ctx, ContextFree>;
using Globals = std::unique_ptr<Jbig2GlobalCtx, GlobalsFree>;

void quiet(void*, const char*, Jbig2Severity, std::uint32_t) {}

Context new_context(CountingAllocator& allocator, Jbig2GlobalCtx* globals) {
    return Context(jbig2_ctx_new(&allocator.base, JBIG2_OPTIONS_EMBEDDED, globals, quiet, nullptr));
}

}  // namespace

std::optional<Jbig2Bitmap> decode_jbig2(ByteView data, ByteView globals, std::uint64_t max_pixels,
                                        std::size_t max_bytes) {
    CountingAllocator allocator;
    allocator.limit = max_bytes;
    Globals global_context;
    if (!globals.empty()) {
        Context reader = new_context(allocator, nullptr);
        if (!reader || jbig2_data_in(reader.get(), globals.data(), globals.size()) < 0) return std::nullopt;
        global_context.reset(jbig2_make_global_ctx(reader.release()));
    }
    Context context = new_context(allocator, global_context.get());
    if (!context || jbig2_data_in(context.get(), data.data(), data.size()) < 0) return std::nullopt;
    if (jbig2_complete_page(context.get()) < 0) return std::nullopt;
    Jbig2Image* page = jbig2_page_out(context.get());
    if (!page) return std::nullopt;
    const auto release = [&](Jbig2Image* image) { jbig2_release_page(context.get(), image); };
    const std::unique_ptr<Jbig2Image, decltype(release)> owned(page, release);
    if (page->width == 0 || page->height == 0 || std::uint64_t{page->width} * page->height > max_pixels)
        return std::nullopt;
    Jbig2Bitmap bitmap{page->width, page->height, {}};
    const std::size_t row_bytes = (std::size_t{page->width} + 7) / 8;
    if (page->stride < row_bytes) return std::nullopt;
    bitmap.rows.resize(row_bytes * page->height);
    for (std::uint32_t y = 0; y < page->height; ++y)
        std::memcpy(bitmap.rows.data() + y * row_bytes, page->data + std::size_t{y} * page->stride,
                    row_bytes);
    return bitmap;
}

}  // namespace qv
