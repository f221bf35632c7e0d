#pragma once
// For tests only: a scratch folder of the build tree. Each test process gets its own, since CTest
// runs the cases of one executable side by side.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

inline std::filesystem::path test_tmp_dir(std::string_view area) {
    std::filesystem::path dir =
        std::filesystem::path(QV_TEST_TMP) / std::string(area) / std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace qv
