#pragma once
// For tests: fonts folders made of copies of installed faces (fonts-liberation2, culmus and
// fonts-dejavu-core, which tools/packages.txt installs), so a test controls exactly what is found.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "testing/files.hpp"

namespace qv::test {

namespace fs = std::filesystem;

inline const fs::path installed_fonts = "/usr/share/fonts/truetype";
inline const fs::path liberation_sans = installed_fonts / "liberation2" / "LiberationSans-Regular.ttf";
inline const fs::path liberation_sans_bold = installed_fonts / "liberation2" / "LiberationSans-Bold.ttf";
inline const fs::path liberation_serif = installed_fonts / "liberation2" / "LiberationSerif-Regular.ttf";
inline const fs::path david_clm = installed_fonts / "culmus" / "DavidCLM-Medium.otf";  // CFF outlines
inline const fs::path dejavu_sans = installed_fonts / "dejavu" / "DejaVuSans.ttf";

inline Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A copy of an installed face with one table's bytes overwritten: the face still parses and shapes,
// but a damaged name, post or OS/2 table makes the subsetter refuse it.
inline Bytes with_table_spoilt(const fs::path& installed, std::string_view tag) {
    Bytes bytes = read_file(installed);
    const std::size_t tables = static_cast<std::size_t>(bytes[4] << 8 | bytes[5]);
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::size_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
               bytes[at + 3];
    };
    for (std::size_t t = 0; t < tables; ++t) {
        const std::size_t record = 12 + t * 16;
        if (as_chars(ByteView(bytes).subspan(record, 4)) != tag) continue;
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(u32(record + 8)), u32(record + 12), 0xFF);
    }
    return bytes;
}

// A fresh, empty folder for one test.
inline fs::path fresh_folder(const std::string& name) {
    const fs::path dir = test::scratch_dir() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Copies an installed face into folder under the given relative name.
inline fs::path place_font(const fs::path& folder, const fs::path& relative, const fs::path& installed) {
    const fs::path target = folder / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(installed, target, fs::copy_options::overwrite_existing);
    return target;
}

}  // namespace qv::test
