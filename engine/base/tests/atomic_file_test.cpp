/*
 * Writes files through a temporary one and checks what is left afterwards: the content, the mode
 * and the names in the folder. The fixture gives each of its tests an empty folder, so comparing
 * the complete listing shows both a temporary file left behind and a target gone missing. Some
 * tests go through write_file_atomically, others through create, write and commit, where the state
 * between the steps can be looked at. The last test covers read_whole_file, the reader the others
 * rely on, with its size limit and the kinds of file it refuses.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/atomic_file.hpp"
#include "base/files.hpp"
#include "base/test_disk.hpp"
#include "testing/files.hpp"

#include <cerrno>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Inside the tests the bare name AtomicFile means this fixture. The class under test is therefore
// written qv::AtomicFile, which finds the one declared directly in qv before the unnamed namespace
// is looked into.
class AtomicFile : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = test::scratch("atomic");
        // What an interrupted run left must go first: one stray file would change what names()
        // answers.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    static void put(const fs::path& path, std::string_view text) { std::ofstream(path) << text; }
    static std::string content(const fs::path& path) {
        // A failed read answers a text that no test expects, so the comparison fails and prints it
        // instead of the test reading a value that is not there.
        auto bytes = read_whole_file(path);
        return bytes ? std::string(as_chars(*bytes)) : "<unreadable>";
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
        // directory_iterator promises no order, and the tests compare complete lists.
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
    // The limit holds only while the lambda runs. "old" was written before it, and content() reads
    // after it is lifted.
    auto result = with_file_size_limit(8, [&] { return write_file_atomically(target, Bytes(4096, 'x')); });

    ASSERT_FALSE(result);
    // The text names the target the caller asked for, not the temporary file on which the write
    // failed.
    EXPECT_EQ(result.error(),
              EngineError::system({EFBIG, std::system_category()}, "cannot write " + target.string()));
    EXPECT_EQ(content(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"page.png"});
}

TEST_F(AtomicFile, FailedRenameRemovesTheTemporaryFile) {
    const fs::path target = folder / "taken";
    // rename(2) answers EISDIR when a file would take the place of a directory, so the error comes
    // after the new content has been written.
    fs::create_directories(target / "inside");
    auto result = write_file_atomically(target, to_bytes("x"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), EngineError::system({EISDIR, std::system_category()}));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(names(), std::vector<std::string>{"taken"});
}

TEST_F(AtomicFile, MissingFolderNamesTheTarget) {
    const fs::path target = folder / "nowhere" / "a.pdf";
    auto result = write_file_atomically(target, to_bytes("x"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              EngineError::system({ENOENT, std::system_category()}, "cannot write " + target.string()));
    const Status unnamed = write_file_atomically("", to_bytes("x"));
    EXPECT_EQ(unnamed.error().detail, "cannot write ");
    EXPECT_EQ(unnamed.error().os, std::errc::no_such_file_or_directory);
}

TEST_F(AtomicFile, WithoutCommitTheTemporaryFileGoesAndTheTargetStays) {
    const fs::path target = folder / "work.qvale";
    put(target, "old");
    {
        // The enclosing block ends the object's life without a commit, and its destructor has to
        // remove the temporary file.
        auto file = qv::AtomicFile::create(target);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write(to_bytes("half of the new")));
        // The two names are the target and the temporary file, which is made in the same folder. A
        // rename cannot cross from one file system to another.
        EXPECT_EQ(names().size(), 2u);
    }
    EXPECT_EQ(content(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"work.qvale"});
}

TEST_F(AtomicFile, ACommitThatMustNotReplaceKeepsAnExistingTarget) {
    const fs::path target = folder / "2024-03-07_14-05-09.qvale";
    put(target, "first snapshot");
    {
        auto file = qv::AtomicFile::create(target);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write(to_bytes("second snapshot")));
        // The target exists already, so this commit has to fail. The block then ends, and the
        // temporary file must go just as it does without a commit.
        const Status refused = file->commit(Replace::Never);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().os, std::errc::file_exists);
    }
    EXPECT_EQ(content(target), "first snapshot");
    EXPECT_EQ(names(), std::vector<std::string>{target.filename()});

    // With no file in the way, Replace::Never commits like any other.
    const fs::path fresh = folder / "fresh.qvale";
    auto other = qv::AtomicFile::create(fresh);
    ASSERT_TRUE(other && other->write(to_bytes("new")) && other->commit(Replace::Never));
    EXPECT_EQ(content(fresh), "new");
}

// Exporting over a link to a document must update the document, not put a copy where the link was.
TEST_F(AtomicFile, WritesThroughSymbolicLinksToTheFileTheyName) {
    fs::create_directories(folder / "real");
    put(folder / "real" / "report.pdf", "old");
    // A relative link is resolved from the folder that holds the link, not from the working
    // directory of the process. The next link is absolute and names this one, so a write through
    // it takes two steps to reach real/report.pdf.
    fs::create_symlink("real/report.pdf", folder / "report.pdf");
    fs::create_symlink(folder / "report.pdf", folder / "link-to-link.pdf");
    // Names a file that does not exist yet: writing through the link must create real/new.pdf and
    // leave the link in place.
    fs::create_symlink("real/new.pdf", folder / "dangling.pdf");

    ASSERT_TRUE(write_file_atomically(folder / "link-to-link.pdf", to_bytes("new")));
    ASSERT_TRUE(write_file_atomically(folder / "dangling.pdf", to_bytes("made")));
    EXPECT_TRUE(fs::is_symlink(folder / "report.pdf"));
    EXPECT_TRUE(fs::is_symlink(folder / "link-to-link.pdf"));
    EXPECT_EQ(content(folder / "real" / "report.pdf"), "new");
    EXPECT_EQ(content(folder / "real" / "new.pdf"), "made");
    // names() does not descend, so the folder real counts as one name whatever it holds.
    EXPECT_EQ(names(), (std::vector<std::string>{"dangling.pdf", "link-to-link.pdf", "real", "report.pdf"}));

    // Each link names the other, so following them has no end and must be given up with an error.
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    EXPECT_EQ(write_file_atomically(folder / "loop-a", to_bytes("x")).error().os,
              std::errc::too_many_symbolic_link_levels);
}

TEST_F(AtomicFile, APrivateFileIsNeverReadableByOthersWhileItIsReplaced) {
    const fs::path target = folder / "statement.pdf";
    put(target, "old");
    ::chmod(target.c_str(), 0600);
    // A umask of 022 takes away only write bits, so it cannot be what keeps others from reading
    // the new file. It belongs to the whole process and is put back as soon as the file is made.
    const mode_t umask = ::umask(022);
    auto file = qv::AtomicFile::create(target);
    ::umask(umask);
    ASSERT_TRUE(file);
    struct stat info {};
    // Asks through the open descriptor, since the test does not know the temporary file's name.
    ASSERT_EQ(::fstat(file->descriptor(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the temporary file, before any byte is written";
    ASSERT_TRUE(file->write(to_bytes("new")) && file->commit());
    ::stat(target.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Opening a pipe to replace it would wait for a reader for ever; a device is no document.
TEST_F(AtomicFile, RefusesATargetThatIsNoRegularFile) {
    const fs::path fifo = folder / "out.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(write_file_atomically(fifo, to_bytes("x")).error(),
              EngineError::invalid_input(fifo.string() + " is not a regular file"));
    // The pipe must still be a pipe: a rename over it would have put a regular file there.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_EQ(names(), std::vector<std::string>{"out.pdf"});
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(ReadWholeFile, RefusesDevicesAndFilesPastTheLimit) {
    const fs::path folder = fs::path(QV_TEST_TMP) / "read-whole-file";
    fs::create_directories(folder);
    const fs::path file = folder / "ten.bin";
    std::ofstream(file) << "0123456789";
    // The limit is inclusive: ten bytes pass a limit of 10 and fail one of 9.
    EXPECT_EQ(read_whole_file(file, 10).value().size(), 10u);
    EXPECT_EQ(read_whole_file(file, 9).error(),
              EngineError::invalid_input(file.string() + " is larger than 9 bytes"));
    // /dev/zero never ends, so it is refused for its kind and not by reading up to a limit.
    EXPECT_EQ(read_whole_file("/dev/zero").error(),
              EngineError::invalid_input("/dev/zero is not a regular file"));
    EXPECT_EQ(read_whole_file(folder / "missing").error(),
              EngineError::system({ENOENT, std::system_category()}));
    // A folder gets the system's own error, not the "is not a regular file" text of devices and
    // pipes.
    EXPECT_EQ(read_whole_file(folder).error(),
              EngineError::system(std::make_error_code(std::errc::is_a_directory)));
    // Opened without waiting for a writer, and then refused.
    const fs::path pipe = folder / "pipe";
    // This folder is not emptied at the start, and mkfifo fails when the name is already taken.
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(read_whole_file(pipe).error(),
              EngineError::invalid_input(pipe.string() + " is not a regular file"));
}

}  // namespace
}  // namespace qv
