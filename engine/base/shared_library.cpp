/*
 * Wraps dlopen and dlsym: load keeps the handle that symbol searches, and a failed open becomes an
 * Io error.
 */
#include "base/shared_library.hpp"

#include <dlfcn.h>

namespace qv {

Result<SharedLibrary> SharedLibrary::load(const char* soname) {
    // RTLD_NOW resolves every function here, so an unresolved one fails the load, not a later
    // call.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return fail(EngineError::io(why != nullptr ? why : std::string(soname) + " could not be loaded"));
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const {
    return ::dlsym(handle_, name);
}

}  // namespace qv
