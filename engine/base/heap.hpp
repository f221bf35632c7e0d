#pragma once
// Giving freed memory back to the system.

namespace qv {

// Returns the free pages of every thread's heap to the system. Parsing a large document leaves
// hundreds of megabytes freed but still mapped, in heaps that other threads would never reuse.
void release_free_heap();

}  // namespace qv
