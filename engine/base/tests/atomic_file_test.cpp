#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "base/atomic_file.hpp"
#include "base/files.hpp"
#include "testing/files.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = test::scratch("atomic");
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    static void put(const fs::path& path, std::string_view text) { std::ofstream(path) << text; }
    static std::string content(const fs::path& path) {
        auto bytes = read_whole_file(path);
        return bytes ? std::string(as_chars(*bytes)) : "<unreadable>";
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path folder;
};

TEST_F(AtomicFile, CreatesAndReplacesLeavingNoTemporaryFile) {
    const fs::path target = folder / "report.pdf";
    ASSERT_TRUE(write_file_atomically(target, to_bytes("first")));
    EXPECT_EQ(content(target), "first");

    ::chmod(target.c_str(), 0444);  // read-only, and replaced all the same, keeping its mode
    ASSERT_TRUE(write_file_atomically(target, to_bytes("second")));
    EXPECT_EQ(content(target), "second");
    struct stat info {};
    ::stat(target.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(names(), std::vector<std::string>{"report.pdf"});
}

TEST_F(AtomicFile, FailedWriteLeavesTheTargetAsItWas) {
    const fs::path target = folder / "page.png";
    put(target, "old");
    // The file size limit makes the write of the temporary file fail part way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 8;
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto result = write_file_atomically(target, Bytes(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "cannot write " + target.string() + ": File too large (os error 27)");
    EXPECT_EQ(content(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"page.png"});
}

TEST_F(AtomicFile, FailedRenameRemovesTheTemporaryFile) {
    const fs::path target = folder / "taken";
    fs::create_directories(target / "inside");
    auto result = write_file_atomically(target, to_bytes("x"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(names(), std::vector<std::string>{"taken"});
}

TEST_F(AtomicFile, MissingFolderNamesTheTarget) {
    const fs::path target = folder / "nowhere" / "a.pdf";
    auto result = write_file_atomically(target, to_bytes("x"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "cannot write " + target.string() + ": No such file or directory (os error 2)");
    EXPECT_EQ(write_file_atomically("", to_bytes("x")).error(),
              "cannot write : No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qv
