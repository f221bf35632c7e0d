#pragma once
// The names of the files kept in the data directory.

#include <string>
#include <string_view>

namespace qv {

// The key's ASCII letters, digits, "-" and "_", at most 64 of them: a file name that cannot leave
// its folder. It names the autosave files and the signature files.
std::string sanitize_file_key(std::string_view key);

// The text after the last ".", compared as it is; none when there is no dot or the only one begins
// the name (".json" has no extension).
std::string_view extension_of(std::string_view name);

}  // namespace qv
