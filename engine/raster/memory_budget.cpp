/*
 * Puts a header in front of each block handed to MuPDF, so that freeing or resizing it can take
 * off exactly what was added for it. The three callbacks reach the budget through the user
 * pointer; allocating and resizing ask fits before taking memory, and every change of the totals
 * goes through count. A refusal is a null return, with the totals as they were.
 */
#include "raster/memory_budget.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qv::raster {
namespace {

// Blocks carry their header in front of them, aligned as malloc aligns.
constexpr std::size_t kAlign = alignof(std::max_align_t);
// Rounded up to a multiple of kAlign, so the pointer after the header stays aligned: with kAlign
// 16, (16 + 15) / 16 * 16 = 16.
constexpr std::size_t kHeader = (2 * sizeof(std::uint64_t) + kAlign - 1) / kAlign * kAlign;

}  // namespace

MemoryBudget::MemoryBudget(std::size_t limit, std::size_t page_share)
    : limit_(limit), page_share_(page_share) {}

fz_alloc_context MemoryBudget::allocator() {
    return {this, on_malloc, on_realloc, on_free};
}

MemoryBudget::PageShare::PageShare(MemoryBudget& budget) : budget_(budget) {
    // Numbers start at 1 and are not reused, so a block left from an earlier page never matches
    // the page drawing now.
    budget_.page_ = ++budget_.pages_;
    budget_.page_used_ = 0;
}

MemoryBudget::PageShare::~PageShare() {
    budget_.page_ = 0;
    budget_.page_used_ = 0;
}

bool MemoryBudget::fits(std::size_t more) const {
    // Comparing with the room left, not with used_ + more, keeps a huge request from wrapping
    // round.
    if (more > limit_ - std::min(limit_, used_)) return false;
    return page_ == 0 || more <= page_share_ - std::min(page_share_, page_used_);
}

// A block counts against its page only while that page is still drawing.
void MemoryBudget::count(const Header& block, bool add) {
    used_ = add ? used_ + block.size : used_ - block.size;
    if (block.page == 0 || block.page != page_) return;
    page_used_ = add ? page_used_ + block.size : page_used_ - std::min(page_used_, block.size);
}

void* MemoryBudget::on_malloc(void* user, std::size_t size) {
    auto* budget = static_cast<MemoryBudget*>(user);
    if (size > SIZE_MAX - kHeader || !budget->fits(size)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    const Header header{size, budget->page_};
    std::memcpy(block, &header, sizeof header);
    budget->count(header, true);
    return block + kHeader;
}

void MemoryBudget::on_free(void* user, void* pointer) {
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    Header header{};
    std::memcpy(&header, block, sizeof header);
    static_cast<MemoryBudget*>(user)->count(header, false);
    std::free(block);
}

// A grown block counts, the whole of it, against the page drawing now.
void* MemoryBudget::on_realloc(void* user, void* pointer, std::size_t size) {
    if (!pointer) return on_malloc(user, size);
    if (size == 0) {
        on_free(user, pointer);
        return nullptr;
    }
    auto* budget = static_cast<MemoryBudget*>(user);
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    Header header{};
    std::memcpy(&header, block, sizeof header);
    // Taken off first, so the block's old size is room for the new: at limit 100 with 90 used, 40
    // can grow to 50.
    budget->count(header, false);
    unsigned char* grown = nullptr;
    if (size <= SIZE_MAX - kHeader && budget->fits(size))
        grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
    if (!grown) {
        // A failed realloc leaves the old block valid, so it is counted again.
        budget->count(header, true);
        return nullptr;
    }
    const Header updated{size, budget->page_};
    std::memcpy(grown, &updated, sizeof updated);
    budget->count(updated, true);
    return grown + kHeader;
}

}  // namespace qv::raster
