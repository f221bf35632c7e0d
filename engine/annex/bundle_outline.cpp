// The bundle's bookmarks, with the sources' own under each exhibit, and its page labels.

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "annex/bundle.hpp"
#include "pdf/outline.hpp"

namespace qv::annex_build {

// The outlines of the sources the row's document draws from, each source once in the order of the
// pages, pointed at the pages this exhibit placed; entries for pages it left out lead to their
// first child that it kept, or are left out.
std::vector<OutlineNode> Bundle::source_bookmarks(const OutputDocument& output, std::size_t row) const {
    std::vector<OutlineNode> nodes;
    const auto placed = placed_source_pages_.find(row);
    // A row that placed no source pages, or has no document, adds no bookmarks of its own.
    if (placed == placed_source_pages_.end() || !rows_[row].doc_id) return nodes;
    const auto doc = request_.docs.find(*rows_[row].doc_id);
    if (doc == request_.docs.end()) return nodes;
    std::vector<std::string_view> seen;
    for (const PageModel& page : doc->second.pages) {
        const auto* ref = std::get_if<PdfPageRef>(&page.source);
        if (!ref || std::ranges::find(seen, ref->source_id) != seen.end()) continue;
        // Noted before the lookups below, so a source that fails them isn't tried again for its
        // later pages. The views point into the request's documents, which outlast this call.
        seen.push_back(ref->source_id);
        const auto pages = placed->second.find(ref->source_id);
        const auto held = std::ranges::find_if(
            output.held_sources, [&](const auto& source) { return source->id == ref->source_id; });
        if (pages == placed->second.end() || held == output.held_sources.end()) continue;
        // Turns a page index of the source into the output page where this row first placed it. No
        // value tells read_outline that the exhibit left the page out.
        auto output_page_of = [&](std::size_t index) -> std::optional<std::uint64_t> {
            const auto at = pages->second.find(index);
            if (at == pages->second.end()) return std::nullopt;
            return at->second;
        };
        std::ranges::move(read_outline(*(*held)->pdf, output_page_of), std::back_inserter(nodes));
    }
    return nodes;
}

std::vector<OutlineNode> Bundle::bookmarks(const OutputDocument& output) const {
    std::vector<OutlineNode> top;
    bool any_group = false;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        any_group |= rows_[i].kind == AnnexRowKind::Group && rows_[i].include && in_build_[i];
    // Indices, not pointers, because top grows during the loop and may move its nodes.
    std::optional<std::size_t> open_separator;       // index into `top`
    std::map<std::size_t, std::size_t> group_nodes;  // group → index into `top`
    for (std::size_t s = 0; s < slots_.size(); ++s) {
        const PageSlot& slot = slots_[s];
        if (const auto* toc = std::get_if<TocSlot>(&slot)) {
            // Later contents pages get no bookmark of their own.
            if (toc->page == 0) top.push_back({settings_.toc_title, {}, s, false, {}});
            continue;
        }
        if (const auto* separator = std::get_if<SeparatorSlot>(&slot)) {
            top.push_back({row_title(separator->row), {}, s, true, {}});
            // Stays open until the next separator, so the exhibits in between are gathered under
            // it.
            open_separator = top.size() - 1;
            continue;
        }
        std::size_t row = 0;
        // One bookmark for each exhibit: at its cover if it has one, else at its first document
        // page. Its remaining pages are skipped.
        if (const auto* cover = std::get_if<CoverSlot>(&slot))
            row = cover->row;
        else if (const auto& page = std::get<DocumentSlot>(slot); page.first && !slot_of_cover(page.row))
            row = page.row;
        else
            continue;
        const std::string& label = labels_[row].full_label;
        OutlineNode node{
            label.empty() ? row_title(row) : label + " \xE2\x80\x93 " + row_title(row), {}, s, false, {}};
        if (settings_.source_bookmarks) node.children = source_bookmarks(output, row);
        const auto group = labels_[row].group;
        // With separators on, a grouped exhibit that comes before any separator goes to the top
        // level.
        if (group && settings_.group_separators && open_separator) {
            top[*open_separator].children.push_back(std::move(node));
        } else if (group && !settings_.group_separators && any_group) {
            // Without separators the group's node is made when its first exhibit turns up, and
            // points at that exhibit's page. top.size() is read before the push, so it is the
            // index the new node will have.
            auto [at, fresh] = group_nodes.try_emplace(*group, top.size());
            if (fresh) top.push_back({group_title(*group), {}, s, true, {}});
            top[at->second].children.push_back(std::move(node));
        } else {
            top.push_back(std::move(node));
        }
    }
    return top;
}

std::string Bundle::group_title(std::size_t group) const {
    std::size_t seen = 0;
    // The group number counts included group rows from 0; seen rises only for those, because the
    // tests before it cut the condition short. Group 1 is thus the second included group, whatever
    // rows stand between. A number past the last gives an empty title.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].kind == AnnexRowKind::Group && rows_[i].include && seen++ == group) return row_title(i);
    return {};
}

std::vector<PageLabelRange> Bundle::page_labels() const {
    std::vector<PageLabelRange> ranges;
    // The loop has no step of its own: each branch must move s forward, and together they leave no
    // slot without a range.
    for (std::size_t s = 0; s < slots_.size();) {
        // A decimal label starts at 1 or more (ISO 32000-1, 12.4.2): a page printed 0 or below is
        // labelled by its number as a prefix, which shows the same text.
        if (numbers_[s] && *numbers_[s] < 1) {
            ranges.push_back({std::to_string(*numbers_[s]), s, 1, std::nullopt});
            ++s;
            continue;
        }
        if (numbers_[s]) {
            const std::int64_t first = *numbers_[s];
            ranges.push_back({"", s, static_cast<std::uint64_t>(first), 'D'});
            std::size_t next = s + 1;
            // A range runs on while the numbers rise by one. Numbers 1, 2, 3, 7 give two ranges,
            // one from slot 0 starting at 1 and one from slot 3 starting at 7. An unnumbered slot
            // ends the range too.
            while (next < slots_.size() && numbers_[next] && *numbers_[next] == *numbers_[next - 1] + 1)
                ++next;
            s = next;
            continue;
        }
        // An unnumbered page is labelled by a prefix without a number style. Each gets its own
        // range, so several contents pages all carry the same title, and a document page shows its
        // position in the bundle.
        std::string prefix;
        const PageSlot& slot = slots_[s];
        if (std::holds_alternative<TocSlot>(slot))
            prefix = settings_.toc_title;
        else if (const auto* separator = std::get_if<SeparatorSlot>(&slot))
            prefix = row_title(separator->row);
        else if (const auto* cover = std::get_if<CoverSlot>(&slot))
            prefix = labels_[cover->row].full_label;
        else
            prefix = std::to_string(s + 1);
        ranges.push_back({prefix, s, 1, std::nullopt});
        ++s;
    }
    return ranges;
}

}  // namespace qv::annex_build
