#include "storage/leftovers.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "base/atomic_file.hpp"
#include "storage/private_folder.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

bool is_plain_file(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Each note is a link named by the temporary file's random part and pointing to the file. It is
// followed only to a file of exactly that temporary's name, so a note that someone changed to point
// elsewhere removes nothing but itself.
std::size_t remove_noted(const fs::path& notes) {
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(notes, error), end; !error && it != end; it.increment(error)) {
        const fs::path note = it->path();
        std::error_code unreadable;
        const fs::path file = fs::read_symlink(note, unreadable);
        if (unreadable) continue;
        if (temporary_file_mark(file.filename().string()) == note.filename().string() &&
            is_plain_file(file) && ::unlink(file.c_str()) == 0)
            ++removed;
        ::unlink(note.c_str());
    }
    return removed;
}

std::size_t remove_temporaries_in(const fs::path& folder) {
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!temporary_file_mark(it->path().filename().string()).empty() && is_plain_file(it->path()) &&
            ::unlink(it->path().c_str()) == 0)
            ++removed;
    return removed;
}

// The data directory and the folders that it holds; every version folder is one of ours.
std::size_t remove_temporaries_of_data_dir(const fs::path& data_dir) {
    std::size_t removed = 0;
    for (const char* folder : {"", "autosave", "signatures"})
        removed += remove_temporaries_in(data_dir / folder);
    std::error_code error;
    for (fs::directory_iterator it(data_dir / "versions", error), end; !error && it != end;
         it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error)) removed += remove_temporaries_in(it->path());
    return removed;
}

// The folders held for the process's lifetime: their descriptors keep the locks.
std::mutex held_mutex;
std::vector<int> held;

}  // namespace

std::size_t take_data_dir(const fs::path& data_dir) {
    const fs::path notes = private_folder(data_dir, "pending");
    const int fd = ::open(notes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    {
        const std::lock_guard lock(held_mutex);
        held.push_back(fd);
    }
    std::size_t removed = 0;
    // Every process of ours holds a shared lock on the folder while it runs; one that gets it alone
    // knows that the temporary files there are no one's work in progress.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = remove_noted(notes) + remove_temporaries_of_data_dir(data_dir);
    ::flock(fd, LOCK_SH);
    note_temporary_files_in(notes);
    return removed;
}

}  // namespace qv
