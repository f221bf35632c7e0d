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

// Big-endian numbers from a byte span, reading nothing past its end.
class Cursor {
  public:
    explicit Cursor(ByteView data) : data_(data) {}
    bool has(std::size_t n) const { return at_ <= data_.size() && data_.size() - at_ >= n; }
    std::size_t at() const { return at_; }
    void skip(std::size_t n) { at_ += n; }
    std::uint64_t number(std::size_t bytes) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) value = value << 8 | data_[at_ + i];
        at_ += bytes;
        return value;
    }

  private:
    ByteView data_;
    std::size_t at_ = 0;
};

constexpr unsigned kTextRegionTypes[] = {4, 6, 7};  // intermediate, immediate, immediate lossless
constexpr std::uint64_t kUnknownLength = 0xFFFFFFFF;

// A text region's count of symbol instances (ITU-T T.88 7.4.3.1) within its region's pixels and
// max_instances; true for data too short to tell, which the decoder waits on and never decodes.
bool text_region_bounded(ByteView region, std::uint64_t max_instances) {
    Cursor in(region);
    if (!in.has(19)) return true;
    const std::uint64_t width = in.number(4), height = in.number(4);
    in.skip(9);  // x, y and the combination operator
    const std::uint64_t flags = in.number(2);
    const bool huffman = (flags & 1) != 0, refine = (flags & 2) != 0,
               refine_template_1 = (flags & 0x8000) != 0;
    in.skip((huffman ? 2 : 0) + (refine && !refine_template_1 ? 4 : 0));
    if (!in.has(4)) return true;
    const std::uint64_t instances = in.number(4);
    return instances <= width * height && instances <= max_instances;
}

// jbig2dec places as many symbol instances as a text region claims, without allocating for them, so
// a claim of four billion keeps it busy for hours. Walks the segment headers of embedded data (7.2)
// and refuses such a claim, and a segment of unknown length, after which no header can be found.
bool instance_counts_bounded(ByteView data, std::uint64_t max_instances) {
    Cursor in(data);
    while (in.has(6)) {
        const std::uint64_t number = in.number(4);
        const std::uint64_t flags = in.number(1);
        const std::uint64_t count_byte = in.number(1);
        std::uint64_t referred = count_byte >> 5;
        if (referred == 7) {  // the long form: a count of 29 bits, then a retention bit for each and one
            if (!in.has(3)) return true;
            referred = (count_byte & 0x1F) << 24 | in.number(3);
            const std::uint64_t retention = (referred + 8) / 8;
            if (!in.has(static_cast<std::size_t>(std::min<std::uint64_t>(retention, data.size() + 1))))
                return true;
            in.skip(static_cast<std::size_t>(retention));
        }
        const std::size_t reference_size = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
        const std::size_t page_size = (flags & 0x40) != 0 ? 4 : 1;
        if (referred > data.size() ||
            !in.has(static_cast<std::size_t>(referred) * reference_size + page_size + 4))
            return true;
        in.skip(static_cast<std::size_t>(referred) * reference_size + page_size);
        const std::uint64_t length = in.number(4);
        if (length == kUnknownLength) return false;
        if (!in.has(static_cast<std::size_t>(length))) return true;
        const unsigned type = static_cast<unsigned>(flags & 0x3F);
        if (std::ranges::find(kTextRegionTypes, type) != std::end(kTextRegionTypes) &&
            !text_region_bounded(data.subspan(in.at(), static_cast<std::size_t>(length)), max_instances))
            return false;
        in.skip(static_cast<std::size_t>(length));
    }
    return true;
}

Context new_context(CountingAllocator& allocator, Jbig2GlobalCtx* globals) {
    return Context(jbig2_ctx_new(&allocator.base, JBIG2_OPTIONS_EMBEDDED, globals, quiet, nullptr));
}

}  // namespace

std::optional<Jbig2Bitmap> decode_jbig2(ByteView data, ByteView globals, std::uint64_t max_pixels,
                                        std::size_t max_bytes) {
    if (!instance_counts_bounded(globals, max_pixels) || !instance_counts_bounded(data, max_pixels))
        return std::nullopt;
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
