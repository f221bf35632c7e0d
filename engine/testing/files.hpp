#pragma once
// Scratch files of the running test: a folder of its own in the build tree, since CTest runs tests
// side by side.

#include <filesystem>
#include <string>

#include "base/bytes.hpp"

namespace qv::test {

// The running test's folder, made when first asked for.
std::filesystem::path scratch_dir();

// A path in that folder.
std::filesystem::path scratch(const std::string& name);

void write_bytes(const std::filesystem::path& path, ByteView bytes);
Bytes read_bytes(const std::filesystem::path& path);

// The bytes written to scratch(name); answers the path.
std::filesystem::path scratch_file(const std::string& name, ByteView bytes);

}  // namespace qv::test
