#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/atomic_file.hpp"
#include "storage/leftovers.hpp"
#include "storage/tests/support.hpp"

namespace qv {
namespace {

using namespace storage_test;

// Runs `body` in a child process that then ends at once, as a killed one would: no destructor runs.
// Answers the child's exit status.
template <typename F>
int in_a_process_that_dies(F body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Leaves a half-written temporary file beside `target`.
void leave_temporary(const fs::path& target) {
    auto file = AtomicFile::create(target);
    if (!file || !file->write(to_bytes("half of the new"))) ::_exit(2);
    new AtomicFile(std::move(*file));  // never destroyed: the process ends with it
}

TEST(Leftovers, TheNextStartRemovesTheTemporaryFilesOfAKilledRunAndNoUsersFile) {
    const fs::path folder = fresh_folder();
    const fs::path data = folder / "data";
    const fs::path documents = folder / "documents";
    for (const fs::path& made : {documents, data / "versions" / "4f2a9c01b3de0000", data / "autosave"})
        fs::create_directories(made);
    put(documents / "report.pdf", "old");
    put(documents / "notes.0123456789ab.tmp-qvale", "a user's file of a temporary's name");
    put(data / "versions" / "4f2a9c01b3de0000" / "2024-03-07_14-05-09.qvale", "a version");

    ASSERT_EQ(in_a_process_that_dies([&] {
                  take_data_dir(data);
                  leave_temporary(documents / "report.pdf");
                  leave_temporary(data / "versions" / "4f2a9c01b3de0000" / "2024-03-07_14-05-10.qvale");
              }),
              0);
    // Written before the writer noted its files: found by its name, in a folder of ours.
    put(data / "autosave" / "d0c5.a1b2c3d4e5f6.tmp-qvale", "from an older run");
    EXPECT_EQ(names_in(documents).size(), 3u);

    // The next process removes them, and then has a save of its own under way.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t next = ::fork();
    if (next == 0) {
        const auto removed = static_cast<char>(take_data_dir(data));
        leave_temporary(documents / "report.pdf");
        [[maybe_unused]] const ssize_t told = ::write(ready[1], &removed, 1);
        ::pause();
        ::_exit(0);
    }
    char removed = 0;
    ASSERT_EQ(::read(ready[0], &removed, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(names_in(documents).size(), 3u) << "the save under way has its temporary file";
    EXPECT_EQ(names_in(data / "versions" / "4f2a9c01b3de0000"),
              std::vector<std::string>{"2024-03-07_14-05-09.qvale"});
    EXPECT_TRUE(names_in(data / "autosave").empty());

    // A start beside it leaves that file alone: it may be work in progress.
    EXPECT_EQ(in_a_process_that_dies([&] { ::_exit(static_cast<int>(take_data_dir(data))); }), 0);
    EXPECT_EQ(names_in(documents).size(), 3u);

    ::kill(next, SIGKILL);
    ::waitpid(next, nullptr, 0);
    EXPECT_EQ(take_data_dir(data), 1u);
    EXPECT_EQ(names_in(documents), (std::vector<std::string>{"notes.0123456789ab.tmp-qvale", "report.pdf"}));
    EXPECT_EQ(text_of(documents / "report.pdf"), "old");
    EXPECT_TRUE(names_in(data / "pending").empty()) << "the notes go with their files";
}

}  // namespace
}  // namespace qv
