/*
 * Builds an annex bundle with export_annex and either frames it for the preview or puts it on
 * disk, with a separate command for the checks beforehand. The export keeps a fixed order: build
 * the bytes in memory, check the whole and then each part into one report, merge the font
 * findings, work out the paths, ask about files already there, write, and remove leftover parts
 * last. A return before the write step has therefore written none of the output files. The one
 * report is passed by reference through the checks and ends up in the reply.
 */
#include "commands/annex_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "annex/export.hpp"
#include "annex/labels.hpp"
#include "annex/preflight.hpp"
#include "base/atomic_file.hpp"
#include "base/utf8.hpp"
#include "commands/error_text.hpp"
#include "commands/picture_reader.hpp"
#include "export/output_check.hpp"
#include "fonts/registry.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Checks the bytes as the export of a document does; the findings go to the report.
std::expected<void, std::string> check_output(const Bytes& bytes, std::optional<std::uint64_t> pages,
                                              std::optional<std::size_t> part, AnnexReport& report) {
    OutputCheck check;
    // Without a page count the comparison is switched off, and the 0 given as expected_pages is
    // only a filler.
    check.check_page_count = pages.has_value();
    check.expected_pages = pages.value_or(0);
    auto issues = validate_output(std::make_shared<const Bytes>(bytes), check);
    // Only a check that could not be carried out is an error here; the issues it finds are added
    // to the report and do not stop the export.
    if (!issues) return std::unexpected(error_text(issues.error()));
    for (ExportIssue& issue : *issues) {
        // name_fonts_by_exhibit recognises a part's findings by this "part " prefix, so the two
        // must change together.
        if (part) issue.detail = "part " + std::to_string(*part) + ": " + issue.detail;
        report.issues.push_back(std::move(issue));
    }
    return {};
}

fs::path index_path(const fs::path& target) {
    fs::path index = target;
    return index.replace_extension("csv");
}

std::vector<fs::path> part_paths(const fs::path& target, std::size_t count) {
    // A target of out/bundle.pdf with a count of 2 gives out/bundle_part1.pdf and
    // out/bundle_part2.pdf. The target's own extension is dropped, and "annexes" stands in when
    // the path ends without a file name.
    std::string stem = target.has_filename() ? target.stem().string() : "annexes";
    std::vector<fs::path> paths;
    for (std::size_t n = 1; n <= count; ++n)
        paths.push_back(target.parent_path() / (stem + "_part" + std::to_string(n) + ".pdf"));
    return paths;
}

bool already_there(const fs::path& path) {
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose destination is gone still counts as
    // there.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The parts an earlier split left beside the target past the `kept` this export writes: sent on
// with the new ones they would mix two bundles. Counted from kept + 1 while they follow on.
std::vector<fs::path> stale_parts(const fs::path& target, std::size_t kept) {
    constexpr std::size_t kMostParts = 10000;
    std::vector<fs::path> stale;
    for (std::size_t n = kept + 1; n <= kMostParts; ++n) {
        const fs::path part = part_paths(target, n).back();
        std::error_code error;
        const fs::file_type type = fs::symlink_status(part, error).type();
        // The first missing number ends the search: with 2 kept and parts 3, 4 and 6 on disk, only
        // 3 and 4 are returned.
        if (error || type == fs::file_type::not_found) break;
        // A directory with a part's name is never listed for removal, but the count goes on past
        // it.
        if (type != fs::file_type::directory) stale.push_back(part);
    }
    return stale;
}

// A font that is not embedded is said once, with the exhibits of the pages it was found on: the
// whole and each part of a split hold the same pages, and a page index says nothing to the reader.
void name_fonts_by_exhibit(AnnexReport& report) {
    std::vector<ExportIssue> kept;
    std::map<std::string, std::size_t> fonts;  // the name, where its issue is in `kept`
    std::map<std::string, std::vector<std::string>> exhibits;
    for (ExportIssue& issue : report.issues) {
        if (issue.code != "font") {
            kept.push_back(std::move(issue));
            continue;
        }
        if (issue.detail.starts_with("part ")) continue;  // the whole's check found it already
        // The untouched detail is the key of both maps, and the stored index stays valid because
        // `kept` only grows. The exhibits are added to the text after the loop, so that later
        // issues of the same font still match.
        auto [at, added] = fonts.try_emplace(issue.detail, kept.size());
        // Copied, not moved, because the detail and page of the issue are still read below.
        if (added) kept.push_back(issue);
        if (!issue.page) continue;
        for (const AnnexPlacement& placed : report.placements) {
            // An exhibit's range starts at its cover page if it has one. With cover page 4, first
            // page 5 and 3 pages, first is 4 and end is 8, so pages 4 to 7 name this exhibit;
            // without the cover the range is 5 to 7.
            const std::uint64_t first = placed.cover_page.value_or(placed.first_page.value_or(0));
            const std::uint64_t end = placed.first_page.value_or(first) + placed.page_count;
            std::vector<std::string>& named = exhibits[issue.detail];
            if (*issue.page >= first && *issue.page < end &&
                std::ranges::find(named, placed.full_label) == named.end())
                named.push_back(placed.full_label);
        }
    }
    for (const auto& [font, index] : fonts) {
        const std::vector<std::string>& named = exhibits[font];
        // A font whose issues had no page, or a page outside the placements' ranges, keeps its
        // detail as it was.
        if (named.empty()) continue;
        std::string detail = font + " (";
        for (std::size_t i = 0; i < named.size(); ++i) detail.append(i ? ", " : "").append(named[i]);
        kept[index].detail = detail.append(")");
    }
    report.issues = std::move(kept);
}

}  // namespace

Result<std::vector<PreflightIssue>> annex_preflight(const std::shared_ptr<SharedState>& state,
                                                    const AnnexInput& input, bool check_blank) {
    QV_TRY(check_bundle_texts(input.project, input.docs));
    return annex_preflight_checks(input, {state->sources, system_fonts(), check_blank});
}

Result<Bytes> annex_build_preview(const std::shared_ptr<SharedState>& state, const AnnexInput& input) {
    // Unlike annex_export, the preview passes no recognizer and does not run check_output on the
    // result.
    const AnnexOutput output =
        QV_TRY(export_annex(input.project, input.docs, state->sources, state->assets, true, nullptr));
    return frame_preview(output.report, output.pdf);
}

std::expected<AnnexExportReply, std::string> annex_export(const std::shared_ptr<SharedState>& state,
                                                          const AnnexInput& input, const std::string& path,
                                                          bool csv, std::optional<bool> replace) {
    // The path is checked before the build, so a refused one costs no export.
    const Result<std::string> checked_target = checked_path(path);
    if (!checked_target) return std::unexpected(error_text(checked_target.error()));
    const PictureReader recognizer;
    auto built =
        export_annex(input.project, input.docs, state->sources, state->assets, false, &recognizer.call());
    if (!built) return std::unexpected(error_text(built.error()));
    AnnexExportReply reply{std::move(built->report), {}, {}};
    // Only the whole is held to the report's page count; the parts are checked without one.
    if (auto checked = check_output(built->pdf, reply.report.page_count, std::nullopt, reply.report);
        !checked)
        return std::unexpected(checked.error());
    for (std::size_t n = 0; n < built->parts.size(); ++n)
        if (auto checked = check_output(built->parts[n], std::nullopt, n + 1, reply.report); !checked)
            return std::unexpected(checked.error());

    // Has to follow all the checks, since it merges what they added and drops the parts' font
    // issues in favour of the whole's.
    name_fonts_by_exhibit(reply.report);
    const fs::path target(*checked_target);
    // With fewer than two parts the whole is written to the target. In a split only the parts are
    // written, and the target's own name is not used.
    const bool split = built->parts.size() >= 2;
    std::vector<fs::path> writes =
        split ? part_paths(target, built->parts.size()) : std::vector<fs::path>{target};
    if (csv) {
        const fs::path index = index_path(target);
        // This happens when the target already ends in .csv, since replacing the extension then
        // changes nothing.
        if (index == target) return std::unexpected("the index cannot take the bundle's own name: " + path);
        writes.push_back(index);
    }
    // A split into 3 looks for leftovers from part 4 on; a bundle written whole looks from part 1,
    // as it replaces every part of an earlier split.
    const std::vector<fs::path> stale = stale_parts(target, split ? built->parts.size() : 0);
    // The user confirmed the target's name alone; anything else already there is asked about first,
    // the parts of an earlier split this one would leave behind too.
    if (!replace.value_or(false)) {
        for (const fs::path& write : writes)
            if (write != target && already_there(write)) reply.replace.push_back(path_text(write.string()));
        for (const fs::path& part : stale) reply.replace.push_back(path_text(part.string()));
        // The reply goes back with `files` empty and nothing written. A later call with `replace`
        // true builds the bundle again, as none of it is kept.
        if (!reply.replace.empty()) return reply;
    }

    if (split) {
        for (std::size_t n = 0; n < built->parts.size(); ++n) {
            // writes[n] matches parts[n] because the index path, if there is one, was appended
            // after the parts; for the same reason writes.back() is the index below.
            if (auto written = write_file_atomically(writes[n], built->parts[n]); !written)
                return std::unexpected(error_text(written.error()));
            reply.files.push_back(path_text(writes[n].string()));
        }
    } else {
        if (auto written = write_file_atomically(target, built->pdf); !written)
            return std::unexpected(error_text(written.error()));
        reply.files.push_back(path);
    }
    if (csv) {
        if (auto written = write_file_atomically(writes.back(), annex_index_csv(reply.report.placements));
            !written)
            return std::unexpected(error_text(written.error()));
        reply.files.push_back(path_text(writes.back().string()));
    }
    // Old parts go only after the new files are written, so a failed write returns before any of
    // them is removed.
    for (const fs::path& part : stale) {
        std::error_code error;
        // fs::remove also answers false for a file that is already gone, without setting the
        // error, and that is no failure here.
        if (!fs::remove(part, error) && error)
            return std::unexpected("the earlier part " + part.string() +
                                   " could not be removed: " + error.message());
    }
    return reply;
}

}  // namespace qv
