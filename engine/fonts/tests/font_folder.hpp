#pragma once
// For tests: fonts folders made of copies of installed faces (fonts-liberation2, culmus and
// fonts-dejavu-core, which tools/packages.txt installs), so a test controls exactly what is found.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
