#pragma once
// Ownership of GLib objects held beyond one scope (members, state passed through callbacks); within
// a scope g_autoptr does the same.

#include <glib-object.h>

#include <memory>

namespace qv::shell {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// Holds one reference; adopt a new object with the pointer's constructor, take an extra reference
// with `ref_of`.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

template <class T>
GObjectPtr<T> ref_of(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace qv::shell
