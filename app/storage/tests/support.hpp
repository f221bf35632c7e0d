#pragma once
// For the storage tests: a scratch folder per test, and Python's zipfile as a ZIP reader and writer
// that are not ours.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/bytes.hpp"
#include "base/files.hpp"
#include "source/tests/fixtures.hpp"
#include "testing/files.hpp"

namespace qv::storage_test {

namespace fs = std::filesystem;

inline fs::path fresh_folder() {
    const fs::path folder = test::scratch_dir() / "folder";
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

inline std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
}

inline std::string text_of(const fs::path& file) {
    auto bytes = read_whole_file(file);
    return bytes ? std::string(as_chars(*bytes)) : "<unreadable>";
}

inline void put(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Runs a Python script with `import zipfile, sys, json` done and `path` naming the file given;
// answers its standard output, or "<failed>".
inline std::string python(const fs::path& path, const std::string& script) {
    const fs::path file = path.string() + ".py";
    put(file, "import zipfile, sys, json, zlib\npath = sys.argv[1]\n" + script);
    const auto out = test::run("python3 '" + file.string() + "' '" + path.string() + "'");
    return out ? *out : "<failed>";
}

}  // namespace qv::storage_test
