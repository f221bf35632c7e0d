#pragma once
// The commands that examine a source without changing it (the hidden-information report, a page's
// text with its boxes and the pages that have text, the bounds of a page's content) and the one that tells
// what is at a path.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/json_record.hpp"
#include "base/result.hpp"
#include "commands/call.hpp"
#include "commands/state.hpp"
#include "inspect/report.hpp"

namespace qv {

struct FileInfo {
    bool exists = false;
    std::uint64_t size = 0;             // 0 when it does not exist
    std::optional<std::string> sha256;  // when asked for and the file could be read whole
};

// The report of the source as loaded, its revisions counted in the file as it now is on disk when
// it can still be read.
Result<InspectionReport> inspect_source(const std::shared_ptr<SharedState>& state, const std::string& id);

// [[text, [x0, y0, x1, y1]], ...]: one piece per character code, in user space; [] past the last page.
Result<JsonText> page_text(const std::shared_ptr<SharedState>& state, const std::string& id,
                           std::uint64_t page);

// The indices (from 0, ascending) of the source's pages that show some text, visible or not: a
// page that recognition would give a second copy of its words.
Result<JsonText> pages_with_text(const std::shared_ptr<SharedState>& state, const std::string& id);

// [x, y, width, height] in points from the top-left of the visible box, unrotated, or null.
Result<JsonText> content_bounds(const std::shared_ptr<SharedState>& state, const std::string& source_id,
                                std::uint64_t page_index);

// Links are followed; every failure is told in the record, never answered as an error.
Result<FileInfo> file_info(const std::string& path, bool hash);

}  // namespace qv

namespace qv::json {

template <>
struct Record<FileInfo> {
    static constexpr std::string_view name = "FileInfo";
    static constexpr auto fields =
        std::tuple(field("exists", &FileInfo::exists), field("size", &FileInfo::size),
                   field("sha256", &FileInfo::sha256));
};

}  // namespace qv::json
