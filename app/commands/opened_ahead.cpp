/*
 * Opens PDF files on worker threads and hands each result over to one later caller. `start` makes
 * an `Opening` per accepted path, shared by the list and its thread, which fills it under the
 * `Opening`'s own mutex and then signals the end. `take` unlinks the entry under the list's mutex
 * and waits on the `Opening` alone, so a slow file does not hold up a `take` of another path.
 */
#include "commands/opened_ahead.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "base/files.hpp"
#include "commands/job_runner.hpp"

namespace qv {
namespace {

// Compares the extension without regard to case: "a.PDF" passes, while a file named just ".pdf"
// has no extension and does not. The lambda takes an unsigned char because `std::tolower` is
// undefined for negative values.
bool names_pdf(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".pdf";
}

std::optional<OpenedAhead::FileStamp> stamp_of(const std::string& path) {
    std::error_code ec;
    OpenedAhead::FileStamp stamp{std::filesystem::last_write_time(path, ec), 0};
    if (!ec) stamp.size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return stamp;
}

}  // namespace

Result<Source> read_source_file(std::string id, const std::string& path,
                                const std::optional<std::string>& password) {
    Bytes bytes = QV_TRY(read_whole_file(path));
    return load_source({std::move(id), source_file_name(path), path, std::move(bytes), password});
}

void OpenedAhead::start(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (!names_pdf(path)) continue;
        auto opening = std::make_shared<Opening>();
        opening->path = path;
        const std::error_code started = start_task(
            [opening] {
                // Stamped before reading: a change while reading shows at the hand-over.
                std::optional<FileStamp> stamp = stamp_of(opening->path);
                std::optional<Result<Source>> result;
                try {
                    // The id stays empty because whoever takes the source gives it one before
                    // registering it. Without a stamp nothing is read and the result stays empty.
                    if (stamp) result = read_source_file({}, opening->path, std::nullopt);
                } catch (...) {
                    result.reset();  // the interface's own opening meets the same fault and says so
                }
                // Locked only after the reading, and `ended` is set together with the result, so a
                // waiter never sees a half-filled `Opening`.
                const std::lock_guard lock(opening->mutex);
                opening->stamp = stamp;
                opening->result = std::move(result);
                opening->ended = true;
                opening->ended_signal.notify_all();
            },
            worker_stack_size);
        // With no thread running, `ended` would never become true and a `take` of this path would
        // wait forever, so the entry must not be listed.
        if (started) continue;  // the interface opens it itself
        const std::lock_guard lock(mutex_);
        openings_.push_back(std::move(opening));
    }
}

std::optional<Result<Source>> OpenedAhead::take(const std::string& path) {
    std::shared_ptr<Opening> opening;
    {
        const std::lock_guard lock(mutex_);
        const auto found =
            std::ranges::find_if(openings_, [&](const auto& candidate) { return candidate->path == path; });
        if (found == openings_.end()) return std::nullopt;
        // The pointer is copied before the erase, which destroys the list's own.
        opening = *found;
        openings_.erase(found);
    }
    std::unique_lock lock(opening->mutex);
    opening->ended_signal.wait(lock, [&] { return opening->ended; });
    // A file deleted meanwhile has no stamp and so differs from the one kept. A failed load is
    // still a result and is handed over as such.
    if (!opening->result || stamp_of(path) != opening->stamp) return std::nullopt;
    return std::move(opening->result);
}

}  // namespace qv
