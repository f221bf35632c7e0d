#pragma once
// Exhibit labels: every included, numbered document of a bundle is an exhibit, such as נספח 3 or,
// numbered within groups, נספח א/2. Computed once over the whole project, so that an exhibit keeps
// its label in every part of a split bundle.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "annex/project.hpp"
#include "base/result.hpp"

namespace qv {

struct ExhibitLabel {
    std::optional<std::size_t> group;  // the last included group row above, counted from 0
    std::string label;                 // the number part ("3", "iv", "א/2"); empty when not an exhibit
    std::string full_label;            // prefix and label, trimmed; empty when `label` is
    std::vector<std::uint64_t> pages;  // the document's pages, from 0, in bundle order
};

// One entry per row, in row order. Rows that are not included files, or select no page, keep no
// pages and do not move the count; unnumbered files keep their pages and get no label.
std::vector<ExhibitLabel> compute_exhibit_labels(const AnnexProject& project, const AnnexDocuments& docs);

// The pages of a file row's document that go into the bundle, from 0: its page-range text read
// against the document's page count, or every page when the text is blank.
std::vector<std::uint64_t> selected_pages(const AnnexRow& row, const AnnexDocuments& docs);

// The most characters a text setting may hold, and a stamp, cover line or page number may expand to.
inline constexpr std::size_t kMaxBundleText = 1000;

// Settings arrive in templates and projects made by others, and a stamp repeats the label as often
// as its text names it: each text setting, and what its placeholders make of it for every exhibit,
// is bounded before anything is laid out. The error names the setting by its key.
Status check_bundle_texts(const AnnexProject& project, const AnnexDocuments& docs);

}  // namespace qv
