/*
 * Gives each test a folder under QV_TEST_TMP named after suite and test, and reads and writes
 * whole files as bytes. Nothing here empties the folder, so files of an earlier run stay until
 * they are overwritten.
 */
#include "testing/files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace qv::test {

std::filesystem::path scratch_dir() {
    // This is null outside a running test; the process id then keeps programs running side by side
    // apart.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name()
                                  : "process-" + std::to_string(::getpid());
    std::filesystem::path dir = std::filesystem::path(QV_TEST_TMP) / name;
    // An existing folder is no error, so each call may repeat this.
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path scratch(const std::string& name) {
    return scratch_dir() / name;
}

void write_bytes(const std::filesystem::path& path, ByteView bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty bytes, with no error.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path scratch_file(const std::string& name, ByteView bytes) {
    std::filesystem::path path = scratch(name);
    write_bytes(path, bytes);
    return path;
}

}  // namespace qv::test
