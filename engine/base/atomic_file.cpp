#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>

#include "base/error.hpp"
#include "base/hash.hpp"

namespace qv {
namespace {

constexpr std::string_view temporary_suffix = ".tmp-qvale";
constexpr std::size_t mark_length = 12;

std::filesystem::path temporary_name(const std::filesystem::path& target) {
    std::string name = target.stem().string();
    if (name.empty()) name = target.filename().string();
    name.resize(std::min<std::size_t>(name.size(), 200));  // room for the suffix within NAME_MAX
    return target.parent_path() /
           (name + "." + new_random_id().substr(0, mark_length) + std::string(temporary_suffix));
}

std::mutex notes_mutex;
std::filesystem::path notes_folder;

// A failure leaves the file without a note: it is still removed on every path but a kill.
std::filesystem::path note_temporary(const std::filesystem::path& temporary) {
    std::filesystem::path folder;
    {
        const std::lock_guard lock(notes_mutex);
        folder = notes_folder;
    }
    if (folder.empty()) return {};
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(temporary, error);
    if (error) return {};
    std::filesystem::path note = folder / temporary_file_mark(temporary.filename().string());
    if (::symlink(absolute.c_str(), note.c_str()) != 0) return {};
    return note;
}

void forget_note(std::filesystem::path& note) {
    if (!note.empty()) ::unlink(note.c_str());
    note.clear();
}

std::error_code write_all(int fd, ByteView content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_os_error();
        }
        if (n == 0) return short_write_error();
        content = content.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

// Renames without replacing: where the file system cannot do that in one call, a link that fails
// on an existing name does the same.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

// The file that a chain of symbolic links ends in, whether or not it exists yet: writing "through" a
// link replaces the file it names and leaves the link in place. A loop is the system's ELOOP.
Result<std::filesystem::path> resolve_links(const std::filesystem::path& target) {
    constexpr int max_links = 40;  // as the kernel allows in one lookup
    std::filesystem::path path = target;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        if (hops == max_links)
            return fail(EngineError::system(std::make_error_code(std::errc::too_many_symbolic_link_levels),
                                            "cannot write " + target.string()));
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error) return fail(EngineError::system(error, "cannot write " + target.string()));
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
}

void sync_folder(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path written,
                       std::filesystem::path temporary, int fd, std::optional<mode_t> mode,
                       std::filesystem::path note)
    : target_(std::move(target)),
      written_(std::move(written)),
      temporary_(std::move(temporary)),
      fd_(fd),
      mode_(mode),
      note_(std::move(note)) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      written_(std::move(other.written_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::exchange(other.fd_, -1)),
      mode_(other.mode_),
      note_(std::exchange(other.note_, {})) {}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    forget_note(note_);
}

EngineError AtomicFile::write_error(std::error_code error) const {
    return EngineError::system(error, "cannot write " + target_.string());
}

Result<AtomicFile> AtomicFile::create(const std::filesystem::path& target) {
    const auto cannot_write = [&](std::error_code error) {
        return fail(EngineError::system(error, "cannot write " + target.string()));
    };
    if (!target.has_filename())
        return cannot_write(std::make_error_code(std::errc::no_such_file_or_directory));
    std::filesystem::path resolved = QV_TRY(resolve_links(target));
    if (!resolved.has_filename())
        return cannot_write(std::make_error_code(std::errc::no_such_file_or_directory));

    // The temporary file starts with the target's permissions, so that a private file's new content
    // is never readable by others, not even while it is written.
    std::optional<mode_t> mode;  // none for a new file, which gets the usual 0666 less the umask
    std::optional<std::pair<uid_t, gid_t>> owner;
    struct stat existing {};
    if (::stat(resolved.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode))
            return fail(EngineError::invalid_input(target.string() + " is not a regular file"));
        if (S_ISREG(existing.st_mode)) {
            mode = existing.st_mode & 07777;
            owner = std::pair(existing.st_uid, existing.st_gid);
        }
    }
    int fd = -1;
    std::filesystem::path path;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        path = temporary_name(resolved);
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode ? *mode & 0777 : 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return cannot_write(last_os_error());
    // Only root can hand a file to another owner; for anyone else this changes nothing or fails,
    // and a failure leaves the file this user's, as a new file would be.
    if (owner && (owner->first != ::geteuid() || owner->second != ::getegid())) {
        [[maybe_unused]] const int ignored = ::fchown(fd, owner->first, owner->second);
    }
    std::filesystem::path note = note_temporary(path);
    return AtomicFile(target, std::move(resolved), std::move(path), fd, mode, std::move(note));
}

Status AtomicFile::write(ByteView content) {
    if (auto error = write_all(fd_, content)) return fail(write_error(error));
    return {};
}

Status AtomicFile::commit(Replace replace) {
    // The umask may have narrowed the mode at creation; a failure leaves that, which is no wider.
    if (mode_) ::fchmod(fd_, *mode_);
    if (::fsync(fd_) != 0) return fail(write_error(last_os_error()));
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return fail(write_error(last_os_error()));

    const int renamed = replace == Replace::Existing ? ::rename(temporary_.c_str(), written_.c_str())
                                                     : rename_no_replace(temporary_, written_);
    if (renamed != 0) return fail(EngineError::system(last_os_error()));
    temporary_.clear();
    forget_note(note_);
    // Makes the rename itself durable; the new content is in place whatever this answers.
    sync_folder(written_);
    return {};
}

void note_temporary_files_in(std::filesystem::path folder) {
    const std::lock_guard lock(notes_mutex);
    notes_folder = std::move(folder);
}

std::string temporary_file_mark(std::string_view name) {
    if (!name.ends_with(temporary_suffix)) return {};
    name.remove_suffix(temporary_suffix.size());
    if (name.size() < mark_length + 2 || name[name.size() - mark_length - 1] != '.') return {};
    const std::string_view mark = name.substr(name.size() - mark_length);
    const auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    return std::ranges::all_of(mark, is_hex) ? std::string(mark) : std::string();
}

Status write_file_atomically(const std::filesystem::path& target, ByteView content) {
    AtomicFile file = QV_TRY(AtomicFile::create(target));
    QV_TRY(file.write(content));
    return file.commit();
}

}  // namespace qv
