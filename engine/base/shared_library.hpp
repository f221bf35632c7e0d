#pragma once

// A library loaded when first needed rather than at start: each library the dynamic loader maps at
// start costs the start its loading, and lengthens the search for every symbol of every other one.
// What only some commands use (recognition, the updater's HTTPS) is loaded by those commands.

#include <string>

#include "base/result.hpp"

namespace qv {

class SharedLibrary {
  public:
    // Loads the library of that soname with everything it links; loading it again answers the same
    // library. It is never unloaded: threads and state of its own may outlive any call. Fails with
    // an Io error carrying the loader's text.
    static Result<SharedLibrary> load(const char* soname);

    // The address of a function of the library or of a library it links, or null.
    template <class Function>
    Function* function(const char* name) const {
        return reinterpret_cast<Function*>(symbol(name));
    }

    // Sets `slot` to the function of that name; a name the library lacks is added to `missing`,
    // the names separated by commas.
    template <class Function>
    void bind(Function*& slot, const char* name, std::string& missing) const {
        slot = function<Function>(name);
        if (slot == nullptr) missing += missing.empty() ? name : std::string(", ") + name;
    }

  private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* symbol(const char* name) const;

    void* handle_;
};

}  // namespace qv
