#include "annex/builder.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <variant>

#include "annex/labels.hpp"
#include "annex/preflight.hpp"
#include "annex/top_band.hpp"
#include "crossref/cross_references.hpp"
#include "export/assemble.hpp"
#include "export/drawable.hpp"
#include "export/page_export.hpp"
#include "fonts/registry.hpp"
#include "pdf/outline.hpp"
#include "text/layout.hpp"
#include "text/unicode.hpp"
#include "writer/page_recognition.hpp"

namespace qv {
namespace {

constexpr int kMaxPasses = 7;

struct TocSlot {
    std::size_t page = 0;
};
struct SeparatorSlot {
    std::size_t row = 0;
};
struct CoverSlot {
    std::size_t row = 0;
};
struct DocumentSlot {
    std::size_t row = 0;
    std::uint64_t page = 0;  // in the row's document
    bool first = false;
};
using PageSlot = std::variant<TocSlot, SeparatorSlot, CoverSlot, DocumentSlot>;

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

struct LinkArea {
    float x = 0, y = 0, width = 0, height = 0;
    std::size_t target = 0;  // slot index
};

struct LaidPage {
    std::vector<Drawable> items;
    std::vector<LinkArea> links;
};

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Everything one build reads, and the text style of its pages.
class Bundle {
  public:
    explicit Bundle(const AnnexBuildRequest& request)
        : request_(request),
          settings_(request.project.settings),
          rows_(request.project.rows),
          fonts_(system_fonts()),
          font_(bundle_font_id(settings_, fonts_)),
          bold_(fonts_.bold_font_id(font_).value_or(font_)),
          labels_(compute_exhibit_labels(request.project, request.docs)) {
        for (std::size_t i = 0; i < rows_.size(); ++i) in_build_.push_back(!request.row_subset);
        if (request.row_subset)
            for (const std::size_t i : *request.row_subset)
                if (i < rows_.size()) in_build_[i] = true;
    }

    Result<BuiltAnnex> build() {
        QV_TRY(check_bundle_texts(request_.project, request_.docs));
        plan();
        if (slots_.empty())
            return std::unexpected(
                EngineError::invalid_input("no pages to export — add documents and include them"));
        test_top_bands();
        // Exhibits' pages that become pictures are read on other threads while the bundle is built.
        std::optional<PageRecognition> reading;
        if (request_.ocr && *request_.ocr)
            reading.emplace(*request_.ocr, PageRecognition::default_threads(),
                            PageRecognition::default_threads() + 2);
        OutputDocument output = begin_output(request_.sources, request_.assets, options());
        output.ocr_recognizer = request_.ocr;
        if (reading) output.page_recognition = &*reading;
        BuiltAnnex built;
        for (std::size_t i = 0; i < slots_.size(); ++i) QV_TRY(write_slot(output, i));
        QV_TRY(finish_text_layers(output));
        if (settings_.bookmarks) output.outline = bookmarks(output);
        if (settings_.write_page_labels) output.page_labels = page_labels();
        redacted_ = output.redaction_areas;
        AssembledExport assembled = QV_TRY(assemble_export(std::move(output)));
        built.report.page_count = assembled.report.pageCount;
        built.report.warnings = std::move(assembled.report.warnings);
        built.report.issues = std::move(assembled.report.issues);
        built.report.redacted_pages = std::move(assembled.report.redactedPages);
        built.report.toc_pages = has_toc_slot() ? toc_pages_.size() : 0;
        for (auto& [row, placement] : placements_) built.report.placements.push_back(std::move(placement));
        built.bytes = std::move(assembled.bytes);
        if (!request_.fast && settings_.cross_links) {
            CrossLinked linked = QV_TRY(
                link_cross_references(std::move(built.bytes), cross_references(built.report.placements)));
            built.bytes = std::move(linked.bytes);
            built.report.cross_links = linked.links;
        }
        built.report.byte_size = built.bytes.size();
        built.redacted = std::move(redacted_);
        return built;
    }

  private:
    // Mentions of the numbered exhibits are looked for in the documents that carry no number.
    CrossRefRequest cross_references(const std::vector<AnnexPlacement>& placements) const {
        CrossRefRequest request;
        request.compress = settings_.compression.level != CompressionLevel::None;
        for (const AnnexPlacement& placed : placements) {
            if (placed.label.empty()) {
                if (placed.first_page)
                    for (std::uint64_t i = 0; i < placed.page_count; ++i)
                        request.scan_pages.push_back(*placed.first_page + i);
                continue;
            }
            const auto page = settings_.toc_page_ref == TocPageRef::Document
                                  ? (placed.first_page ? placed.first_page : placed.cover_page)
                                  : (placed.cover_page ? placed.cover_page : placed.first_page);
            if (page) request.targets.push_back({settings_.label_prefix, placed.label, *page});
        }
        return request;
    }

    // --- Planning -------------------------------------------------------------------------------

    void plan() {
        std::size_t assumed = 1;
        bool any_toc = false;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            any_toc |= in_build_[i] && rows_[i].kind == AnnexRowKind::Toc && rows_[i].include;
        for (int pass = 0;; ++pass) {
            plan_slots(assumed);
            numbers_ = display_numbers();
            toc_pages_ = lay_out_toc();
            const std::size_t produced = toc_pages_.size();
            if (!any_toc || produced == assumed || pass + 1 >= kMaxPasses) break;
            assumed = std::max<std::size_t>(produced, 1);
        }
    }

    void plan_slots(std::size_t toc_count) {
        slots_.clear();
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const AnnexRow& row = rows_[i];
            if (!in_build_[i] || !row.include) continue;
            if (row.kind == AnnexRowKind::Toc) {
                for (std::size_t p = 0; p < toc_count; ++p) slots_.emplace_back(TocSlot{p});
            } else if (row.kind == AnnexRowKind::Group) {
                if (settings_.group_separators && !request_.row_subset) slots_.emplace_back(SeparatorSlot{i});
            } else if (!labels_[i].pages.empty()) {
                if (has_cover(i)) slots_.emplace_back(CoverSlot{i});
                bool first = true;
                for (const std::uint64_t page : labels_[i].pages) {
                    slots_.emplace_back(DocumentSlot{i, page, first});
                    first = false;
                }
            }
        }
    }

    bool has_cover(std::size_t row) const {
        return rows_[row].numbered && rows_[row].cover.value_or(settings_.covers);
    }

    bool has_toc_slot() const {
        return std::any_of(slots_.begin(), slots_.end(),
                           [](const PageSlot& s) { return std::holds_alternative<TocSlot>(s); });
    }

    std::vector<std::optional<std::int64_t>> display_numbers() const {
        std::vector<std::optional<std::int64_t>> numbers(slots_.size());
        const std::uint64_t start_page = std::max<std::uint64_t>(settings_.page_start_page, 1);
        std::int64_t counter = settings_.page_start_number - 1;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (i + 1 < start_page) continue;
            const PageSlot& slot = slots_[i];
            bool numbered = true;
            if (std::holds_alternative<CoverSlot>(slot) || std::holds_alternative<SeparatorSlot>(slot))
                numbered = settings_.count_covers;
            else if (std::holds_alternative<TocSlot>(slot))
                numbered = settings_.count_toc;
            else if (std::get<DocumentSlot>(slot).first && settings_.restart_each_annex)
                counter = settings_.page_start_number - 1;
            if (!numbered) continue;
            numbers[i] = ++counter;
        }
        return numbers;
    }

    // --- Texts ----------------------------------------------------------------------------------

    std::optional<TextLayout> lay(std::string_view text, float size, TextAlign align, float width,
                                  bool bold = false, std::optional<bool> rtl = {}) const {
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
    std::optional<TextLayout> lay_isolated(std::string_view title, float size, TextAlign align, float width,
                                           bool bold = false) const {
        if (align == TextAlign::Auto) align = settings_.rtl ? TextAlign::Right : TextAlign::Left;
        return lay(title, size, align, width, bold,
                   first_strong_direction(title).value_or(Direction::Ltr) == Direction::Rtl);
    }

    static Drawable text_item(TextLayout layout, float x, float y, std::string color = "#000000") {
        Drawable item;
        item.item = DrawnText{std::move(layout), std::move(color)};
        item.transform = Matrix::translation(x, y);
        return item;
    }

    std::string row_title(std::size_t row) const {
        const std::string_view title = trimmed(rows_[row].title);
        if (!title.empty()) return std::string(title);
        if (rows_[row].doc_id)
            if (const auto doc = request_.docs.find(*rows_[row].doc_id); doc != request_.docs.end())
                return doc->second.name;
        return {};
    }

    std::optional<std::string> page_number_text(std::size_t slot) const {
        if (!numbers_[slot]) return std::nullopt;
        return replace_all(replace_all(settings_.page_number_format, "{n}", std::to_string(*numbers_[slot])),
                           "{total}", std::to_string(slots_.size()));
    }

    void add_page_number(std::vector<Drawable>& items, std::size_t slot, float width, float height) const {
        if (!settings_.page_numbers) return;
        const auto text = page_number_text(slot);
        if (!text) return;
        auto layout = lay_isolated(*text, settings_.page_number_size, TextAlign::Center, 0);
        if (!layout) return;
        const float w = layout->width, h = layout->height;
        float x = (width - w) / 2;
        const auto position = settings_.page_number_position;
        if (position == PagePosition::TopLeft || position == PagePosition::BottomLeft) x = 22;
        if (position == PagePosition::TopRight || position == PagePosition::BottomRight) x = width - 22 - w;
        const bool top = position == PagePosition::TopLeft || position == PagePosition::TopCenter ||
                         position == PagePosition::TopRight;
        items.push_back(text_item(std::move(*layout), x, top ? 22 : height - 22 - h));
    }

    // The page text of a table row or a cover: the target's number, else the first page's, else its
    // position in the bundle.
    std::string shown_number(std::size_t target, std::optional<std::size_t> first_page) const {
        if (numbers_[target]) return std::to_string(*numbers_[target]);
        if (first_page && numbers_[*first_page]) return std::to_string(*numbers_[*first_page]);
        return std::to_string(target + 1);
    }

    std::optional<std::size_t> slot_of_cover(std::size_t row) const {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (const auto* c = std::get_if<CoverSlot>(&slots_[i]); c && c->row == row) return i;
        return std::nullopt;
    }
    std::optional<std::size_t> slot_of_first_page(std::size_t row) const {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (const auto* d = std::get_if<DocumentSlot>(&slots_[i]); d && d->row == row && d->first)
                return i;
        return std::nullopt;
    }

    // --- Table of contents ----------------------------------------------------------------------

    struct TocEntry {
        std::string label, title, page_text;
        std::size_t target = 0;
        bool group = false;
    };

    // A group's first page: its separator, else the first page of a later row in the group.
    std::optional<std::size_t> group_target(std::size_t group_row) const {
        const auto group = labels_[group_row].group;
        for (std::size_t s = 0; s < slots_.size(); ++s) {
            if (const auto* separator = std::get_if<SeparatorSlot>(&slots_[s])) {
                if (separator->row == group_row) return s;
                continue;
            }
            const std::size_t owner = row_of(slots_[s]);
            if (owner != SIZE_MAX && owner > group_row && labels_[owner].group == group) return s;
        }
        return std::nullopt;
    }

    std::vector<TocEntry> toc_entries() const {
        std::vector<TocEntry> entries;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const AnnexRow& row = rows_[i];
            if (!in_build_[i] || !row.include || !row.in_toc) continue;
            if (row.kind == AnnexRowKind::Group) {
                if (request_.row_subset) continue;
                if (const auto target = group_target(i))
                    entries.push_back({"", row_title(i), "", *target, true});
            } else if (row.kind == AnnexRowKind::File && !labels_[i].pages.empty()) {
                const auto cover = slot_of_cover(i);
                const auto first = slot_of_first_page(i);
                const auto target = settings_.toc_page_ref == TocPageRef::Cover ? (cover ? cover : first)
                                                                                : (first ? first : cover);
                if (!target) continue;
                entries.push_back(
                    {labels_[i].full_label, row_title(i), shown_number(*target, first), *target, false});
            }
        }
        return entries;
    }

    std::vector<LaidPage> lay_out_toc() const {
        const float m = std::clamp(settings_.toc_margin, 10.0F, 150.0F);
        const float label_w = std::clamp(settings_.toc_label_width, 30.0F, 200.0F);
        const float gap = std::clamp(settings_.toc_row_gap, 0.0F, 60.0F);
        const float content_w = kA4Width - 2 * m;
        const float entry = settings_.toc_entry_size;
        const bool rtl = settings_.rtl;
        const float page_x = rtl ? m : kA4Width - m - 56;
        const float label_x = rtl ? kA4Width - m - label_w : m;
        const float title_x = rtl ? m + 56 + 10 : m + label_w + 10;
        const float title_w = content_w - label_w - 56 - 20;
        const TextAlign near = rtl ? TextAlign::Right : TextAlign::Left;
        const TextAlign far = rtl ? TextAlign::Left : TextAlign::Right;

        std::vector<LaidPage> pages;
        LaidPage page;
        float y = m;
        const auto heading = [&](bool first) {
            y = m;
            if (first)
                if (auto title =
                        lay(settings_.toc_title, settings_.toc_title_size, TextAlign::Center, content_w)) {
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
                auto laid =
                    lay(*text, entry, text == &settings_.toc_col_page ? far : near, place.second, true);
                if (!laid) continue;
                tallest = std::max(tallest, laid->height);
                page.items.push_back(text_item(std::move(*laid), place.first, y));
            }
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
            const float span_w = e.group ? label_w + 10 + (content_w - label_w - 76) : title_w;
            const float span_x = e.group ? (rtl ? title_x : label_x) : title_x;
            auto title = lay_isolated(e.title, size, near, span_w, e.group);
            std::optional<TextLayout> label, number;
            if (!e.label.empty()) label = lay(e.label, size, near, label_w);
            if (!e.page_text.empty()) number = lay_isolated(e.page_text, size, far, 56);
            const float height =
                std::max({title ? title->height : 0, label ? label->height : 0, number ? number->height : 0});
            if (y + height > kA4Height - m) {
                pages.push_back(std::move(page));
                page = {};
                heading(false);
            }
            if (e.group) y += 4;
            if (settings_.toc_dot_leaders && !e.group && title && !title->lines.empty() && number)
                add_dot_leaders(page, *title, span_x, y, page_x, entry);
            if (title) page.items.push_back(text_item(std::move(*title), span_x, y));
            if (label) page.items.push_back(text_item(std::move(*label), label_x, y));
            if (number) page.items.push_back(text_item(std::move(*number), page_x, y));
            if (settings_.toc_links)
                page.links.push_back({m, y, content_w, std::max(height, 4.0F), e.target});
            y += height + (e.group ? 1 + gap : gap);
        }
        pages.push_back(std::move(page));
        return pages;
    }

    void add_dot_leaders(LaidPage& page, const TextLayout& title, float title_x, float y, float page_x,
                         float size) const {
        const LayoutLine& line = title.lines.back();
        const float start = title_x + line.x, end = start + line.width;
        const float from = settings_.rtl ? page_x + 56 + 4 : end + 4;
        const float to = settings_.rtl ? start - 4 : page_x - 4;
        const float stretch = to - from;
        if (stretch <= 12) return;
        const auto dot = lay(".", size, TextAlign::Left, 0, false, false);
        if (!dot) return;
        const auto count =
            static_cast<std::size_t>(std::floor(stretch / (std::max(dot->width, 1.0F) + 1.5F)));
        auto dots = lay(std::string(count, '.'), size, TextAlign::Left, 0, false, false);
        if (!dots || dots->lines.empty()) return;
        const float x = settings_.rtl ? to - dots->width : from;
        const float top = y + line.baseline - dots->lines.front().baseline;
        page.items.push_back(text_item(std::move(*dots), x, top, "#555555"));
    }

    // --- Pages ----------------------------------------------------------------------------------

    ExportOptions options() const {
        ExportOptions options;
        options.sanitize.metadata = options.sanitize.javascript = options.sanitize.embedded_files = true;
        options.flatten = true;
        options.keep_bookmarks = false;
        options.redaction_mode = RedactionMode::Secure;
        options.metadata = MetadataEdit{request_.project.name, "", "", ""};
        options.compression =
            request_.fast ? Compression{CompressionLevel::None, 150, 75} : settings_.compression;
        return options;
    }

    Result<std::size_t> add_a4_page(OutputDocument& output, std::vector<Drawable> items,
                                    const std::vector<LinkArea>& links) {
        DocumentModel page_doc;
        page_doc.id = "annex-page";
        PageModel page;
        page.id = "annex-page";
        page.source = BlankPage{kA4Width, kA4Height};
        page_doc.pages.push_back(std::move(page));
        PageExtras extras;
        extras.drawables = std::move(items);
        extras.no_decorations = true;
        const std::size_t index = QV_TRY(export_page(output, page_doc, 0, 0, 1, extras));
        add_links(output, index, links);
        return index;
    }

    static void add_links(OutputDocument& output, std::size_t index, const std::vector<LinkArea>& links) {
        const OutputPage& out = output.output_pages[index];
        for (const LinkArea& link : links) {
            const Point a = apply(out.transform, {link.x, link.y});
            const Point b = apply(out.transform, {link.x + link.width, link.y + link.height});
            output.pending_links.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                            std::max(a.y, b.y), out.page_id, link.target});
        }
    }

    AnnexPlacement& placement(std::size_t row) {
        auto [at, fresh] = placements_.try_emplace(row);
        if (fresh) {
            at->second.row_id = rows_[row].id;
            at->second.label = labels_[row].label;
            at->second.full_label = labels_[row].full_label;
            at->second.title = row_title(row);
        }
        return at->second;
    }

    Status write_slot(OutputDocument& output, std::size_t slot) {
        if (const auto* toc = std::get_if<TocSlot>(&slots_[slot])) {
            LaidPage page = toc->page < toc_pages_.size() ? toc_pages_[toc->page] : LaidPage{};
            add_page_number(page.items, slot, kA4Width, kA4Height);
            QV_TRY(add_a4_page(output, std::move(page.items), page.links));
        } else if (const auto* separator = std::get_if<SeparatorSlot>(&slots_[slot])) {
            std::vector<Drawable> items;
            if (auto title = lay_isolated(row_title(separator->row), 0.8F * settings_.cover_label_size,
                                          TextAlign::Center, kA4Width - 120)) {
                const float h = title->height;
                items.push_back(text_item(std::move(*title), 60, (kA4Height - h) / 2));
            }
            add_page_number(items, slot, kA4Width, kA4Height);
            QV_TRY(add_a4_page(output, std::move(items), {}));
        } else if (const auto* cover = std::get_if<CoverSlot>(&slots_[slot])) {
            const std::size_t index = QV_TRY(write_cover(output, slot, cover->row));
            placement(cover->row).cover_page = index;
        } else {
            QV_TRY(write_document_page(output, slot, std::get<DocumentSlot>(slots_[slot])));
        }
        return {};
    }

    Result<std::size_t> write_cover(OutputDocument& output, std::size_t slot, std::size_t row) {
        const float m = std::clamp(settings_.cover_margin, 0.0F, 198.42534F);
        const float width = kA4Width - 2 * m;
        const float top = std::clamp(settings_.cover_label_y, 0.02F, 0.9F) * kA4Height;
        const std::string& color = settings_.cover_color;
        std::vector<Drawable> items;
        float title_top = top;
        const std::string& full_label = labels_[row].full_label;
        if (auto regular = lay(full_label, settings_.cover_label_size, settings_.cover_align, width)) {
            title_top = top + regular->height + 24;
            auto bold = lay(full_label, settings_.cover_label_size, settings_.cover_align, width, true);
            items.push_back(text_item(bold ? std::move(*bold) : std::move(*regular), m, top, color));
        }
        if (auto title =
                lay_isolated(row_title(row), settings_.cover_title_size, settings_.cover_align, width))
            items.push_back(text_item(std::move(*title), m, title_top, color));
        if (settings_.cover_show_page)
            if (const auto first = slot_of_first_page(row)) {
                const std::string n =
                    numbers_[*first] ? std::to_string(*numbers_[*first]) : std::to_string(*first + 1);
                if (auto text = lay(replace_all(settings_.cover_page_text, "{n}", n), 13,
                                    settings_.cover_align, width))
                    items.push_back(text_item(std::move(*text), m, kA4Height - 90, color));
            }
        if (settings_.count_covers) add_page_number(items, slot, kA4Width, kA4Height);
        if (settings_.cover_template_doc)
            if (const auto doc = request_.docs.find(*settings_.cover_template_doc);
                doc != request_.docs.end() && !doc->second.pages.empty()) {
                PageExtras extras;
                extras.fit_steps.push_back(FitStep::fit(kA4Width, kA4Height));
                extras.drawables = std::move(items);
                extras.no_decorations = true;
                return export_page(output, doc->second, 0, 0, 1, extras);
            }
        return add_a4_page(output, std::move(items), {});
    }

    std::optional<TextLayout> stamp_layout(std::size_t row) const {
        return lay(stamp_text(settings_, labels_[row].full_label, labels_[row].label), settings_.stamp_size,
                   TextAlign::Center, 0, true);
    }

    static float stamp_band(const TextLayout& stamp) { return stamp.height + 20 + 6; }

    bool band_covered(std::size_t row, const PageModel& page, float band) {
        if (const auto known = top_bands().find(row); known != top_bands().end()) return known->second;
        return top_bands()[row] = top_band_covered(request_.sources, page, band);
    }

    // The top bands of the exhibits whose stamp finds its own room, tested before any page is
    // written and on several cores at once, since each test draws a page. Those an earlier build of
    // the same bundle tested are known.
    void test_top_bands() {
        if (settings_.stamp_mode != StampMode::Auto) return;
        struct Test {
            std::size_t row;
            const PageModel* page;
            float band;
            bool covered = true;
        };
        std::vector<Test> tests;
        for (const PageSlot& slot : slots_) {
            const auto* page = std::get_if<DocumentSlot>(&slot);
            if (!page || !stamped(*page) || top_bands().contains(page->row)) continue;
            const AnnexRow& row = rows_[page->row];
            const auto doc = row.doc_id ? request_.docs.find(*row.doc_id) : request_.docs.end();
            if (doc == request_.docs.end() || page->page >= doc->second.pages.size()) continue;
            if (const auto stamp = stamp_layout(page->row))
                tests.push_back({page->row, &doc->second.pages[page->page], stamp_band(*stamp)});
        }
        const std::size_t workers =
            std::min<std::size_t>({tests.size(), std::max(1U, std::thread::hardware_concurrency()), 8});
        std::atomic<std::size_t> next = 0;
        std::vector<std::future<void>> running;
        for (std::size_t w = 0; w < workers; ++w)
            running.push_back(std::async(std::launch::async, [&] {
                for (std::size_t i = next++; i < tests.size(); i = next++)
                    tests[i].covered = top_band_covered(request_.sources, *tests[i].page, tests[i].band);
            }));
        for (auto& worker : running) worker.get();
        for (const Test& test : tests) top_bands()[test.row] = test.covered;
    }

    std::map<std::size_t, bool>& top_bands() {
        return request_.top_bands != nullptr ? *request_.top_bands : own_top_bands_;
    }

    bool stamped(const DocumentSlot& slot) const {
        const AnnexRow& row = rows_[slot.row];
        return slot.first && row.numbered && !labels_[slot.row].full_label.empty() &&
               row.stamp.value_or(settings_.stamp);
    }

    Status write_document_page(OutputDocument& output, std::size_t slot, const DocumentSlot& page) {
        const AnnexRow& row = rows_[page.row];
        const auto doc = row.doc_id ? request_.docs.find(*row.doc_id) : request_.docs.end();
        if (doc == request_.docs.end())
            return std::unexpected(EngineError::invalid_input("missing document"));
        const DocumentModel& document = doc->second;
        if (page.page >= document.pages.size())
            return std::unexpected(
                EngineError::invalid_input("page " + std::to_string(page.page) + " out of range"));
        const PageModel& model = document.pages[page.page];
        const auto [w, h] = display_size(model);
        PageExtras extras;
        if (settings_.fit_to_a4) {
            const bool landscape = w > 1.05F * h;
            const float tw = landscape ? kA4Height : kA4Width, th = landscape ? kA4Width : kA4Height;
            if (std::abs(w - tw) > 2 || std::abs(h - th) > 2)
                extras.fit_steps.push_back(FitStep::fit(tw, th));
        }
        std::optional<TextLayout> stamp;
        if (stamped(page)) {
            stamp = stamp_layout(page.row);
            if (stamp) {
                const float band = stamp_band(*stamp);
                switch (settings_.stamp_mode) {
                case StampMode::Overlay: break;
                case StampMode::Shrink: extras.fit_steps.push_back(FitStep::shrink_for_band(band)); break;
                case StampMode::Extend: extras.fit_steps.push_back(FitStep::add_band(band)); break;
                case StampMode::Auto:
                    // The band is looked for on the page as exported: turned, cut and resized.
                    if (band_covered(page.row, model, band))
                        extras.fit_steps.push_back(FitStep::shrink_for_band(band));
                    break;
                }
            }
        }
        const FitResult fitted = compose_fit_matrix(w, h, extras.fit_steps);
        if (stamp) {
            const float sw = stamp->width, sh = stamp->height;
            float x = (fitted.width - sw) / 2;
            const auto position = settings_.stamp_position;
            if (position == PagePosition::TopLeft || position == PagePosition::BottomLeft) x = 28;
            if (position == PagePosition::TopRight || position == PagePosition::BottomRight)
                x = fitted.width - 28 - sw;
            if (settings_.stamp_boxed) {
                Drawable box;
                box.item = DrawnBox{"#ffffff", "#000000", sw + 12, sh + 6, 1};
                box.transform = Matrix::translation(x - 6, 7);
                extras.drawables.push_back(std::move(box));
            }
            extras.drawables.push_back(text_item(std::move(*stamp), x, 10));
        }
        add_page_number(extras.drawables, slot, fitted.width, fitted.height);
        const std::size_t index =
            QV_TRY(export_page(output, document, page.page, page.page, document.pages.size(), extras));
        if (const auto* ref = std::get_if<PdfPageRef>(&model.source))
            placed_source_pages_[page.row][ref->source_id].try_emplace(ref->page_index, index);
        AnnexPlacement& placed = placement(page.row);
        if (page.first) {
            placed.first_page = index;
            if (numbers_[slot]) placed.display_first = std::to_string(*numbers_[slot]);
        }
        ++placed.page_count;
        return {};
    }

    std::pair<float, float> display_size(const PageModel& page) const {
        float w = kA4Width, h = kA4Height;
        int rotation = page.rotation;
        if (const auto* blank = std::get_if<BlankPage>(&page.source)) {
            w = blank->width;
            h = blank->height;
        } else {
            const auto& ref = std::get<PdfPageRef>(page.source);
            if (auto source = source_registry_get(request_.sources, ref.source_id);
                source && ref.page_index < (*source)->info.pages.size()) {
                const auto& info = (*source)->info.pages[ref.page_index];
                w = info.width;
                h = info.height;
                rotation += info.rotation;
            }
            if (page.crop) {
                w = std::abs(page.crop->rect.w);
                h = std::abs(page.crop->rect.h);
            }
        }
        if (page.resize) {
            w = page.resize->width;
            h = page.resize->height;
        }
        if (((rotation % 360) + 360) % 180 == 90) std::swap(w, h);
        return {w, h};
    }

    // --- Bookmarks and page labels --------------------------------------------------------------

    // The outlines of the sources the row's document draws from, each source once in the order of the
    // pages, pointed at the pages this exhibit placed; entries for pages it left out lead to their
    // first child that it kept, or are left out.
    std::vector<OutlineNode> source_bookmarks(const OutputDocument& output, std::size_t row) const {
        std::vector<OutlineNode> nodes;
        const auto placed = placed_source_pages_.find(row);
        if (placed == placed_source_pages_.end() || !rows_[row].doc_id) return nodes;
        const auto doc = request_.docs.find(*rows_[row].doc_id);
        if (doc == request_.docs.end()) return nodes;
        std::vector<std::string_view> seen;
        for (const PageModel& page : doc->second.pages) {
            const auto* ref = std::get_if<PdfPageRef>(&page.source);
            if (!ref || std::ranges::find(seen, ref->source_id) != seen.end()) continue;
            seen.push_back(ref->source_id);
            const auto pages = placed->second.find(ref->source_id);
            const auto held = std::ranges::find_if(
                output.held_sources, [&](const auto& source) { return source->id == ref->source_id; });
            if (pages == placed->second.end() || held == output.held_sources.end()) continue;
            auto output_page_of = [&](std::size_t index) -> std::optional<std::uint64_t> {
                const auto at = pages->second.find(index);
                if (at == pages->second.end()) return std::nullopt;
                return at->second;
            };
            std::ranges::move(read_outline(*(*held)->pdf, output_page_of), std::back_inserter(nodes));
        }
        return nodes;
    }

    std::vector<OutlineNode> bookmarks(const OutputDocument& output) const {
        std::vector<OutlineNode> top;
        bool any_group = false;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            any_group |= rows_[i].kind == AnnexRowKind::Group && rows_[i].include && in_build_[i];
        std::optional<std::size_t> open_separator;       // index into `top`
        std::map<std::size_t, std::size_t> group_nodes;  // group → index into `top`
        for (std::size_t s = 0; s < slots_.size(); ++s) {
            const PageSlot& slot = slots_[s];
            if (const auto* toc = std::get_if<TocSlot>(&slot)) {
                if (toc->page == 0) top.push_back({settings_.toc_title, {}, s, false, {}});
                continue;
            }
            if (const auto* separator = std::get_if<SeparatorSlot>(&slot)) {
                top.push_back({row_title(separator->row), {}, s, true, {}});
                open_separator = top.size() - 1;
                continue;
            }
            std::size_t row = 0;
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
            if (group && settings_.group_separators && open_separator) {
                top[*open_separator].children.push_back(std::move(node));
            } else if (group && !settings_.group_separators && any_group) {
                auto [at, fresh] = group_nodes.try_emplace(*group, top.size());
                if (fresh) top.push_back({group_title(*group), {}, s, true, {}});
                top[at->second].children.push_back(std::move(node));
            } else {
                top.push_back(std::move(node));
            }
        }
        return top;
    }

    std::string group_title(std::size_t group) const {
        std::size_t seen = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].kind == AnnexRowKind::Group && rows_[i].include && seen++ == group)
                return row_title(i);
        return {};
    }

    std::vector<PageLabelRange> page_labels() const {
        std::vector<PageLabelRange> ranges;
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
                while (next < slots_.size() && numbers_[next] && *numbers_[next] == *numbers_[next - 1] + 1)
                    ++next;
                s = next;
                continue;
            }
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

    const AnnexBuildRequest& request_;
    const AnnexSettings& settings_;
    const std::vector<AnnexRow>& rows_;
    const FontRegistry& fonts_;
    std::string font_, bold_;
    std::vector<ExhibitLabel> labels_;
    std::vector<bool> in_build_;
    std::vector<PageSlot> slots_;
    std::vector<std::optional<std::int64_t>> numbers_;
    std::vector<LaidPage> toc_pages_;
    std::map<std::size_t, AnnexPlacement> placements_;
    // row → source id → source page index → the output page where the row first placed it
    std::map<std::size_t, std::map<std::string, std::map<std::size_t, std::size_t>, std::less<>>>
        placed_source_pages_;
    std::vector<RedactedPage> redacted_;
    std::map<std::size_t, bool> own_top_bands_;  // when the request keeps none across builds
};

}  // namespace

Result<BuiltAnnex> build_annex(const AnnexBuildRequest& request) {
    return Bundle(request).build();
}

}  // namespace qv
