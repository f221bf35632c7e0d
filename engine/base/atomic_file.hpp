#pragma once
// Writing a whole file so that readers see either the old content or the new, never a mix.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv {

// What a commit does when the target exists by then.
enum class Replace {
    Existing,  // the new file takes its place
    Never,     // the commit fails with the system's "File exists" and the target stays
};

// A file written beside its target, under a name of its own (ending in ".tmp-qvale"), that takes the
// target's place only on `commit`: synced, given the target's permissions, renamed over it and the
// rename synced. Until then the target keeps its old content, and when the object goes without a
// commit, or the commit fails, the temporary file is removed. So a killed process leaves the target
// old or new and at worst a stray temporary file; concurrent writers each have their own.
//
// A target that is a symbolic link is written through it: the file the link names is replaced (made
// when missing) and the link stays. The temporary file has the target's permissions (and, for
// root, its owner) from its creation, so a private file is never readable by others on the way.
//
// Errors are System: with the context "cannot write {target}" when the temporary file cannot be
// created, written or synced, and without context when the rename fails. A target that exists and
// is neither a regular file nor a folder (a pipe, a device) is InvalidInput, "{target} is not a
// regular file", before anything is written.
class AtomicFile {
  public:
    static Result<AtomicFile> create(const std::filesystem::path& target);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // The temporary file's descriptor, open for writing, for a writer that seeks; valid until commit.
    int descriptor() const { return fd_; }
    const std::filesystem::path& target() const { return target_; }

    // Appends at the descriptor's position.
    Status write(ByteView content);
    // The "cannot write {target}" error for a failure of the caller's own writes to the descriptor.
    EngineError write_error(std::error_code error) const;

    Status commit(Replace replace = Replace::Existing);

  private:
    AtomicFile(std::filesystem::path target, std::filesystem::path written, std::filesystem::path temporary,
               int fd, std::optional<mode_t> mode, std::filesystem::path note);

    std::filesystem::path target_;     // as the caller named it
    std::filesystem::path written_;    // the file replaced: the target, or the file its links name
    std::filesystem::path temporary_;  // empty once renamed
    int fd_ = -1;
    std::optional<mode_t> mode_;  // the replaced file's permissions; none for a new file
    std::filesystem::path note_;  // the temporary file's note; empty when none was made
};

// From now on each temporary file is noted, while it exists, in `folder` (which must exist): a
// symbolic link named by the file's random part and pointing to it, so that a later process can
// find what a killed one left wherever it was writing. Set at start-up; until then nothing is noted.
void note_temporary_files_in(std::filesystem::path folder);

// The random part of a temporary file's name ("report.4f2a9c01b3de.tmp-qvale" gives "4f2a9c01b3de"),
// or an empty text for a name of another form.
std::string temporary_file_mark(std::string_view name);

// Writes `content` through an AtomicFile and commits it.
Status write_file_atomically(const std::filesystem::path& target, ByteView content);

}  // namespace qv
