#pragma once
// Letting go of large object graphs off the caller's path. Destroying a QPDF of a few thousand pages
// takes a good part of a second, during which an export could be checking its output already.
//
// One thread of the process does the releasing, in the order given, and finishes what it was given
// before the process ends. Nobody may touch what was handed over.

#include <memory>
#include <utility>

namespace qv {

void release_shared_later(std::shared_ptr<void> owned);

// Takes the object over and destroys it on the releasing thread.
template <typename T>
void release_later(T&& owned) {
    release_shared_later(std::make_shared<std::decay_t<T>>(std::forward<T>(owned)));
}

}  // namespace qv
