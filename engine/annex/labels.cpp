#include "annex/labels.hpp"

#include <string_view>

#include "export/number_styles.hpp"
#include "export/page_ranges.hpp"

namespace qv {
namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Counts can't reach the limits, but a start number near them must not overflow.
std::int64_t plus(std::int64_t start, std::uint64_t count) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(start) + count);
}

std::string group_part(std::size_t group, NumberStyle style) {
    const auto ordinal = static_cast<std::int64_t>(group) + 1;
    // Arabic groups over Arabic numbers would read as one number: groups then go Hebrew.
    const NumberStyle group_style = style == NumberStyle::Arabic ? NumberStyle::Hebrew : style;
    if (group_style == NumberStyle::Hebrew) return hebrew_numeral(ordinal, false);
    return format_page_number(ordinal, group_style);
}

}  // namespace

std::vector<std::uint64_t> selected_pages(const AnnexRow& row, const AnnexDocuments& docs) {
    std::uint64_t count = 0;
    if (row.doc_id) {
        const auto found = docs.find(*row.doc_id);
        if (found != docs.end()) count = found->second.pages.size();
    }
    std::vector<std::uint64_t> pages;
    const std::string_view ranges = trimmed(row.page_ranges);
    if (ranges.empty()) {
        for (std::uint64_t i = 0; i < count; ++i) pages.push_back(i);
        return pages;
    }
    for (const std::uint64_t number : parse_page_ranges(ranges, count)) pages.push_back(number - 1);
    return pages;
}

std::vector<ExhibitLabel> compute_exhibit_labels(const AnnexProject& project, const AnnexDocuments& docs) {
    const AnnexSettings& settings = project.settings;
    std::vector<ExhibitLabel> labels;
    labels.reserve(project.rows.size());
    std::uint64_t bundle_count = 0;
    std::uint64_t group_count = 0;
    std::size_t groups = 0;
    std::optional<std::size_t> group;
    for (const AnnexRow& row : project.rows) {
        ExhibitLabel& entry = labels.emplace_back();
        if (row.kind == AnnexRowKind::Toc) continue;
        if (row.kind == AnnexRowKind::Group) {
            if (row.include) {
                group = groups++;
                group_count = 0;
            }
            entry.group = group;
            continue;
        }
        entry.group = group;
        if (!row.include) continue;
        entry.pages = selected_pages(row, docs);
        if (entry.pages.empty() || !row.numbered) continue;
        if (const std::string_view override_text = trimmed(row.label_override); !override_text.empty()) {
            entry.label = override_text;
        } else if (settings.hierarchical) {
            const std::string number = std::to_string(plus(settings.start_number, group_count));
            entry.label = group ? group_part(*group, settings.number_style) + "/" + number : number;
        } else {
            const std::int64_t number = plus(settings.start_number, bundle_count);
            entry.label = settings.number_style == NumberStyle::Hebrew
                              ? hebrew_numeral(number, settings.hebrew_punctuation)
                              : format_page_number(number, settings.number_style);
        }
        ++bundle_count;
        ++group_count;
        entry.full_label = trimmed(settings.label_prefix + " " + entry.label);
    }
    return labels;
}

}  // namespace qv
