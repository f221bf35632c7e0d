#include "base/heap.hpp"

#include <malloc.h>

namespace qv {

void release_free_heap() {
    malloc_trim(0);
}

}  // namespace qv
