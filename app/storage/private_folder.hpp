#pragma once
// The folders of the data directory hold decrypted copies of protected files: only their owner may
// look inside.

#include <filesystem>
#include <string_view>

namespace qv {

// `parent / name`, created when missing, with any missing parent, each made with mode 0700. A
// failure is ignored: the writes into it then fail with their own errors.
std::filesystem::path private_folder(const std::filesystem::path& parent, std::string_view name);

}  // namespace qv
