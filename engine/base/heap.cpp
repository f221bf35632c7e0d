#include "base/heap.hpp"

#include <malloc.h>

// Under the address sanitizer the heap is the sanitizer's own, and glibc's allocator is never set up:
// malloc_trim would set it up lazily, and two threads trimming at once race in that set-up and crash.
#if defined(__SANITIZE_ADDRESS__)
#define QV_OWN_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_OWN_HEAP 0
#endif
#endif
#ifndef QV_OWN_HEAP
#define QV_OWN_HEAP 1
#endif

namespace qv {

void release_free_heap() {
#if QV_OWN_HEAP
    malloc_trim(0);
#endif
}

}  // namespace qv
