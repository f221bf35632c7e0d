#pragma once
// The PDF files given at start-up, read and opened while the window and its interface start, so
// that the interface's first request for them finds the work done. Each is handed over once, to
// the first opening of its path without a password, and only while the file is as it was read.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "source/source.hpp"

namespace qv {

// Reads the file and loads it as a source named after the file; nothing is registered.
Result<Source> read_source_file(std::string id, const std::string& path,
                                const std::optional<std::string>& password);

class OpenedAhead {
  public:
    // Starts opening each path whose name ends in ".pdf", each on a worker thread of its own.
    void start(const std::vector<std::string>& paths);

    // What opening `path` ahead gave, once it has ended; nothing when it was not opened ahead, has
    // been handed over already, or the file has changed since it was read.
    std::optional<Result<Source>> take(const std::string& path);

    // What tells a file read ahead from the same file changed since.
    struct FileStamp {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        bool operator==(const FileStamp&) const = default;
    };

  private:
    // Shared with the thread that opens it, which may outlive this object.
    struct Opening {
        std::string path;
        std::mutex mutex;
        std::condition_variable ended_signal;
        bool ended = false;
        std::optional<FileStamp> stamp;        // taken before reading
        std::optional<Result<Source>> result;  // none when the file or the opening itself failed
    };

    std::mutex mutex_;
    std::vector<std::shared_ptr<Opening>> openings_;
};

}  // namespace qv
