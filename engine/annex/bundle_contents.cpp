// The bundle's texts, and the table of contents laid out on as many pages as it takes.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "annex/bundle.hpp"
#include "text/unicode.hpp"

namespace qv::annex_build {
namespace {

constexpr float kNumberGroundMargin = 3;  // points of white around a document page's number

// SIZE_MAX marks a contents page, which belongs to no row; test for it before using the result as
// an index into rows_ or labels_.
std::size_t row_of(const PageSlot& slot) {
    return std::visit(
        [](const auto& s) -> std::size_t {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, TocSlot>)
                return SIZE_MAX;
            else
                return s.row;
        },
        slot);
}

// The result is a view into the caller's text and must not outlive it. Text made up of blanks
// alone gives an empty view, which row_title takes as no title.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// A width of 0 or less turns wrapping off, so the text stays unwrapped whatever its length.
// Without rtl the text takes the bundle's direction.
std::optional<TextLayout> Bundle::lay(std::string_view text, float size, TextAlign align, float width,
                                      bool bold, std::optional<bool> rtl) const {
    TextStyle style;
    style.font_id = bold ? bold_ : font_;
    style.font_size = size;
    style.align = align;
    style.direction = rtl.value_or(settings_.rtl) ? TextDirection::Rtl : TextDirection::Ltr;
    return layout_text(fonts_, text, style, width > 0 ? Wrap::ToWidth : Wrap::Off, width);
}

// A title or a number reads in its own direction, that of its first strong character (left to
// right without one), as if isolated from the bundle's lines around it: "002-name" and "-2" stay
// as they are in a right-to-left bundle. It still stands on the bundle's side.
std::optional<TextLayout> Bundle::lay_isolated(std::string_view title, float size, TextAlign align,
                                               float width, bool bold) const {
    // Auto is settled here from the bundle's direction, before lay is handed the text's own
    // direction, so a left-to-right title in a right-to-left bundle still stands on the right.
    if (align == TextAlign::Auto) align = settings_.rtl ? TextAlign::Right : TextAlign::Left;
    return lay(title, size, align, width, bold,
               first_strong_direction(title).value_or(Direction::Ltr) == Direction::Rtl);
}

Drawable Bundle::text_item(TextLayout layout, float x, float y, std::string color) {
    Drawable item;
    item.item = DrawnText{std::move(layout), std::move(color)};
    item.transform = Matrix::translation(x, y);
    return item;
}

// A title of blanks counts as none and gives way to the document's name, which is returned
// untrimmed. A row with neither gives an empty string.
std::string Bundle::row_title(std::size_t row) const {
    const std::string_view title = trimmed(rows_[row].title);
    if (!title.empty()) return std::string(title);
    if (rows_[row].doc_id)
        if (const auto doc = request_.docs.find(*rows_[row].doc_id); doc != request_.docs.end())
            return doc->second.name;
    return {};
}

// The total counts every slot, unnumbered ones included: with the format "{n}/{total}", number 3
// and 12 slots the text is "3/12". A slot without a number gives no text at all.
std::optional<std::string> Bundle::page_number_text(std::size_t slot) const {
    if (!numbers_[slot]) return std::nullopt;
    return replace_all(replace_all(settings_.page_number_format, "{n}", std::to_string(*numbers_[slot])),
                       "{total}", std::to_string(slots_.size()));
}

void Bundle::add_page_number(std::vector<Drawable>& items, std::size_t slot, float width, float height,
                             NumberGround ground) const {
    if (!settings_.page_numbers) return;
    const auto text = page_number_text(slot);
    if (!text) return;
    auto layout = lay_isolated(*text, settings_.page_number_size, TextAlign::Center, 0);
    if (!layout) return;
    const float w = layout->width, h = layout->height;
    // Centred unless the position names a side. With a page 595.276 wide and a number 10 wide, x
    // is 292.638 in the centre, 22 on the left and 563.276 on the right. The sides are those of
    // the page and aren't mirrored in a right-to-left bundle.
    float x = (width - w) / 2;
    const auto position = settings_.page_number_position;
    if (position == PagePosition::TopLeft || position == PagePosition::BottomLeft) x = 22;
    if (position == PagePosition::TopRight || position == PagePosition::BottomRight) x = width - 22 - w;
    const bool top = position == PagePosition::TopLeft || position == PagePosition::TopCenter ||
                     position == PagePosition::TopRight;
    const float y = top ? 22 : height - 22 - h;
    if (ground == NumberGround::White) {
        Drawable box;
        // The margin is whole at the sides and half above and below: a number 20 by 12 gets a box
        // of 26 by 15, moved 3 left and 1.5 up.
        box.item = DrawnBox{"#ffffff", std::nullopt, w + 2 * kNumberGroundMargin, h + kNumberGroundMargin, 0};
        box.transform = Matrix::translation(x - kNumberGroundMargin, y - kNumberGroundMargin / 2);
        // The box goes into the list ahead of the number so that it lies under the text; the other
        // way round it would cover it.
        items.push_back(std::move(box));
    }
    items.push_back(text_item(std::move(*layout), x, y));
}

// The page text of a table row or a cover: the target's number, else the first page's, else its
// position in the bundle.
std::string Bundle::shown_number(std::size_t target, std::optional<std::size_t> first_page) const {
    // Where the contents point at an unnumbered cover and the first page is numbered 7, the entry
    // shows 7 while its link still leads to the cover.
    if (numbers_[target]) return std::to_string(*numbers_[target]);
    if (first_page && numbers_[*first_page]) return std::to_string(*numbers_[*first_page]);
    return std::to_string(target + 1);
}

std::optional<std::size_t> Bundle::slot_of_cover(std::size_t row) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (const auto* c = std::get_if<CoverSlot>(&slots_[i]); c && c->row == row) return i;
    return std::nullopt;
}

std::optional<std::size_t> Bundle::slot_of_first_page(std::size_t row) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (const auto* d = std::get_if<DocumentSlot>(&slots_[i]); d && d->row == row && d->first) return i;
    return std::nullopt;
}

// A group's first page: its separator, else the first page of a later row in the group.
std::optional<std::size_t> Bundle::group_target(std::size_t group_row) const {
    const auto group = labels_[group_row].group;
    for (std::size_t s = 0; s < slots_.size(); ++s) {
        // Separators of other groups are passed over, so without a separator of its own the group
        // leads to a cover or a document page.
        if (const auto* separator = std::get_if<SeparatorSlot>(&slots_[s])) {
            if (separator->row == group_row) return s;
            continue;
        }
        const std::size_t owner = row_of(slots_[s]);
        // The SIZE_MAX test has to come first, since it keeps a contents page from indexing
        // labels_.
        if (owner != SIZE_MAX && owner > group_row && labels_[owner].group == group) return s;
    }
    return std::nullopt;
}

std::vector<Bundle::TocEntry> Bundle::toc_entries() const {
    std::vector<TocEntry> entries;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const AnnexRow& row = rows_[i];
        if (!in_build_[i] || !row.include || !row.in_toc) continue;
        if (row.kind == AnnexRowKind::Group) {
            // A part of a split bundle lists its exhibits without group headings.
            if (request_.row_subset) continue;
            // A group that leads to no page gets no entry. Its label and page text stay empty,
            // which makes lay_out_toc set the title alone.
            if (const auto target = group_target(i)) entries.push_back({"", row_title(i), "", *target, true});
        } else if (row.kind == AnnexRowKind::File && !labels_[i].pages.empty()) {
            const auto cover = slot_of_cover(i);
            const auto first = slot_of_first_page(i);
            // The setting only states a preference: a row without a cover falls back to its first
            // page, and the other way round. A row with neither is left out.
            const auto target = settings_.toc_page_ref == TocPageRef::Cover ? (cover ? cover : first)
                                                                            : (first ? first : cover);
            if (!target) continue;
            entries.push_back(
                {labels_[i].full_label, row_title(i), shown_number(*target, first), *target, false});
        }
    }
    return entries;
}

std::vector<LaidPage> Bundle::lay_out_toc() const {
    // The limits work together: at the widest margin, 150, and the widest label, 200, the title
    // column is still 19.276 wide. At 0 or less, lay would stop wrapping titles, so widening
    // either limit needs this sum checked again.
    const float m = std::clamp(settings_.toc_margin, 10.0F, 150.0F);
    const float label_w = std::clamp(settings_.toc_label_width, 30.0F, 200.0F);
    const float gap = std::clamp(settings_.toc_row_gap, 0.0F, 60.0F);
    const float content_w = kA4Width - 2 * m;
    const float entry = settings_.toc_entry_size;
    const bool rtl = settings_.rtl;
    // The page column is 56 wide, with a gap of 10 between columns. Right to left the order is
    // mirrored: page on the left, title in the middle, label on the right. With a margin of 50 and
    // labels of 80 the title gets 339.276.
    const float page_x = rtl ? m : kA4Width - m - 56;
    const float label_x = rtl ? kA4Width - m - label_w : m;
    const float title_x = rtl ? m + 56 + 10 : m + label_w + 10;
    const float title_w = content_w - label_w - 56 - 20;
    const TextAlign near = rtl ? TextAlign::Right : TextAlign::Left;
    const TextAlign far = rtl ? TextAlign::Left : TextAlign::Right;

    std::vector<LaidPage> pages;
    LaidPage page;
    float y = m;
    // Starts whatever page is current: y returns to the top margin and the column headings are set
    // again, but the contents title goes on the first page alone. It works on page and y by
    // reference, so a full page must be stored and replaced before the call.
    const auto heading = [&](bool first) {
        y = m;
        if (first)
            if (auto title =
                    lay(settings_.toc_title, settings_.toc_title_size, TextAlign::Center, content_w)) {
                // The height is read before the layout is moved into the item.
                const float h = title->height;
                page.items.push_back(text_item(std::move(*title), m, y));
                y += h + 18;
            }
        float tallest = 0;
        const std::pair<const std::string*, std::pair<float, float>> columns[] = {
            {&settings_.toc_col_label, {label_x, label_w}},
            {&settings_.toc_col_title, {title_x, title_w}},
            {&settings_.toc_col_page, {page_x, 56}}};
        for (const auto& [text, place] : columns) {
            if (text->empty()) continue;
            // Comparing addresses, not texts, picks out the page column, so it keeps its far
            // alignment even if another column has the same heading.
            auto laid = lay(*text, entry, text == &settings_.toc_col_page ? far : near, place.second, true);
            if (!laid) continue;
            tallest = std::max(tallest, laid->height);
            page.items.push_back(text_item(std::move(*laid), place.first, y));
        }
        // With no column heading set, neither the rule nor its space is added. Otherwise headings
        // 12 high at y 50 put the rule at 66 and the first entry at 74.
        if (tallest > 0) {
            Drawable rule;
            rule.item = DrawnBox{"#000000", std::nullopt, content_w, 0.75F, 0};
            rule.transform = Matrix::translation(m, y + tallest + 4);
            page.items.push_back(std::move(rule));
            y += tallest + 4 + 8;
        }
    };
    heading(true);
    for (const TocEntry& e : toc_entries()) {
        const float size = e.group ? entry * 1.08F : entry;
        // A group title also takes the label column, since it has no label: content_w less 66, the
        // page column and its gap.
        const float span_w = e.group ? label_w + 10 + (content_w - label_w - 76) : title_w;
        const float span_x = e.group ? (rtl ? title_x : label_x) : title_x;
        auto title = lay_isolated(e.title, size, near, span_w, e.group);
        std::optional<TextLayout> label, number;
        if (!e.label.empty()) label = lay(e.label, size, near, label_w);
        if (!e.page_text.empty()) number = lay_isolated(e.page_text, size, far, 56);
        const float height =
            std::max({title ? title->height : 0, label ? label->height : 0, number ? number->height : 0});
        // The break is decided on the whole entry's height before any of it is added, so label,
        // title and page number stay together on one page.
        if (y + height > kA4Height - m) {
            pages.push_back(std::move(page));
            page = {};
            heading(false);
        }
        if (e.group) y += 4;
        // The leaders need the title's lines, so they are added before the title is moved into its
        // item below.
        if (settings_.toc_dot_leaders && !e.group && title && !title->lines.empty() && number)
            add_dot_leaders(page, *title, span_x, y, page_x, entry);
        if (title) page.items.push_back(text_item(std::move(*title), span_x, y));
        if (label) page.items.push_back(text_item(std::move(*label), label_x, y));
        if (number) page.items.push_back(text_item(std::move(*number), page_x, y));
        // The link spans the full content width, not just the text, and is at least 4 high. Its
        // target is a slot index, not the number shown.
        if (settings_.toc_links) page.links.push_back({m, y, content_w, std::max(height, 4.0F), e.target});
        y += height + (e.group ? 1 + gap : gap);
    }
    // The last page is stored even without entries, so the contents take at least one page.
    pages.push_back(std::move(page));
    return pages;
}

void Bundle::add_dot_leaders(LaidPage& page, const TextLayout& title, float title_x, float y, float page_x,
                             float size) const {
    // The dots follow the last line of a wrapped title. The caller has made sure that there is
    // one.
    const LayoutLine& line = title.lines.back();
    const float start = title_x + line.x, end = start + line.width;
    const float from = settings_.rtl ? page_x + 56 + 4 : end + 4;
    const float to = settings_.rtl ? start - 4 : page_x - 4;
    const float stretch = to - from;
    // This also stops a negative stretch, which must not reach the conversion to an unsigned count
    // below.
    if (stretch <= 12) return;
    const auto dot = lay(".", size, TextAlign::Left, 0, false, false);
    if (!dot) return;
    // A stretch of 181.276 with dots 3 wide gives 181.276 / 4.5, rounded down to 40 dots. The 1.5
    // added to each keeps the run short of the page number.
    const auto count = static_cast<std::size_t>(std::floor(stretch / (std::max(dot->width, 1.0F) + 1.5F)));
    auto dots = lay(std::string(count, '.'), size, TextAlign::Left, 0, false, false);
    if (!dots || dots->lines.empty()) return;
    // The run starts or ends 4 from the title in either direction, so the space left over falls
    // beside the page number.
    const float x = settings_.rtl ? to - dots->width : from;
    // Puts the dots on the title line's baseline: at y 100, with baselines of 26 for the line and
    // 10 for the dots, their top is 116.
    const float top = y + line.baseline - dots->lines.front().baseline;
    page.items.push_back(text_item(std::move(*dots), x, top, "#555555"));
}

}  // namespace qv::annex_build
