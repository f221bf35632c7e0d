#pragma once
// MuPDF's allocations, counted against a limit for everything a renderer holds (its document, cached
// fonts and images) and, while a page draws, against that page's share of it, so that one hostile
// page fails alone instead of taking the whole budget from the pages after it.
//
// A budget serves one context, used by one thread at a time: it takes no lock of its own. (Contexts
// cloned from one share a FreeType instance under a single lock, which makes threads take turns at
// drawing glyphs; each thread draws with a context and a budget of its own instead.)

#include <cstddef>
#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
}

namespace qv::raster {

class MemoryBudget {
  public:
    MemoryBudget(std::size_t limit, std::size_t page_share);
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // The allocator to give MuPDF; it refers to this budget, which must outlive the context.
    fz_alloc_context allocator();

    // While it lives, what is allocated counts against the page's share as well, until it is freed or
    // the guard ends: what the page leaves in the caches is then the document's.
    class PageShare {
      public:
        explicit PageShare(MemoryBudget& budget);
        ~PageShare();
        PageShare(const PageShare&) = delete;
        PageShare& operator=(const PageShare&) = delete;

      private:
        MemoryBudget& budget_;
    };

  private:
    // The block's header: its size and the page it counts against (0: none).
    struct Header {
        std::size_t size;
        std::uint64_t page;
    };

    static void* on_malloc(void* user, std::size_t size);
    static void* on_realloc(void* user, void* pointer, std::size_t size);
    static void on_free(void* user, void* pointer);

    bool fits(std::size_t more) const;
    void count(const Header& block, bool add);

    std::size_t limit_ = 0;
    std::size_t used_ = 0;
    std::size_t page_share_ = 0;
    std::size_t page_used_ = 0;
    std::uint64_t page_ = 0;   // the page drawing now; 0 between pages
    std::uint64_t pages_ = 0;  // pages begun so far
};

}  // namespace qv::raster
