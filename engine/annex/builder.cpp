/*
 * Builds one PDF out of a project's rows: contents pages, separators, covers and the exhibits' own
 * pages. Planning comes first and settles slots_, one entry for each page to write, with numbers_
 * parallel to it and toc_pages_ holding the laid contents. Writing then walks the slots in order,
 * exports them into a shared OutputDocument and notes in placements_ where each exhibit landed.
 * Assembly turns that into bytes, and cross-links are added to the finished bytes from the
 * recorded placements.
 */
#include "annex/builder.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <thread>
#include <variant>

#include "annex/bundle.hpp"
#include "annex/labels.hpp"
#include "annex/preflight.hpp"
#include "annex/top_band.hpp"
#include "crossref/cross_references.hpp"
#include "export/assemble.hpp"
#include "export/page_export.hpp"
#include "writer/page_recognition.hpp"

namespace qv {
namespace annex_build {
namespace {

// Bounds the rounds in plan, since a contents table whose length depends on its own page numbers
// might never settle.
constexpr int kMaxPasses = 7;

}  // namespace

Bundle::Bundle(const AnnexBuildRequest& request)
    : request_(request),
      settings_(request.project.settings),
      rows_(request.project.rows),
      fonts_(system_fonts()),
      font_(bundle_font_id(settings_, fonts_)),
      bold_(fonts_.bold_font_id(font_).value_or(font_)),
      labels_(compute_exhibit_labels(request.project, request.docs)) {
    // Without a subset every row takes part. With one, rows start excluded and the listed ones are
    // switched on; an index past the last row is ignored, and an empty subset ends in build's "no
    // pages" error.
    for (std::size_t i = 0; i < rows_.size(); ++i) in_build_.push_back(!request.row_subset);
    if (request.row_subset)
        for (const std::size_t i : *request.row_subset)
            if (i < rows_.size()) in_build_[i] = true;
}

Result<BuiltAnnex> Bundle::build() {
    QV_TRY(check_bundle_texts(request_.project, request_.docs));
    plan();
    if (slots_.empty())
        return std::unexpected(
            EngineError::invalid_input("no pages to export — add documents and include them"));
    test_top_bands();
    // Exhibits' pages that become pictures are read on other threads while the bundle is built.
    std::optional<PageRecognition> reading;
    // output gets a bare pointer to this object, so it is declared ahead of output and destroyed
    // after it.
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
    // Copied here because the next line moves output away.
    redacted_ = output.redaction_areas;
    AssembledExport assembled = QV_TRY(assemble_export(std::move(output)));
    built.report.page_count = assembled.report.pageCount;
    built.report.warnings = std::move(assembled.report.warnings);
    built.report.issues = std::move(assembled.report.issues);
    built.report.redacted_pages = std::move(assembled.report.redactedPages);
    built.report.toc_pages = has_toc_slot() ? toc_pages_.size() : 0;
    // The records are moved out, so whatever reads placements_ has to run earlier; the cross-link
    // step below uses the report's list instead.
    for (auto& [row, placement] : placements_) built.report.placements.push_back(std::move(placement));
    built.bytes = std::move(assembled.bytes);
    if (!request_.fast && settings_.cross_links) {
        CrossLinked linked =
            QV_TRY(link_cross_references(std::move(built.bytes), cross_references(built.report.placements)));
        built.bytes = std::move(linked.bytes);
        built.report.cross_links = linked.links;
    }
    built.report.byte_size = built.bytes.size();
    built.redacted = std::move(redacted_);
    return built;
}

// Mentions of the numbered exhibits are looked for in the documents that carry no number.
CrossRefRequest Bundle::cross_references(const std::vector<AnnexPlacement>& placements) const {
    CrossRefRequest request;
    request.compress = settings_.compression.level != CompressionLevel::None;
    for (const AnnexPlacement& placed : placements) {
        if (placed.label.empty()) {
            // A row's pages are planned one after another, so the first page and the count give
            // the whole run: first page 4 with 3 pages scans 4, 5 and 6.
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

void Bundle::plan() {
    std::size_t assumed = 1;
    bool any_toc = false;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        any_toc |= in_build_[i] && rows_[i].kind == AnnexRowKind::Toc && rows_[i].include;
    // The contents' length shifts the page numbers after it, which may in turn change that length,
    // so planning repeats until the assumed and produced counts agree. Starting from 1, a table
    // that fills 2 pages is planned again with 2, and the loop ends if it still fills 2. Numbers
    // are derived from the fresh slots, so the slots come first.
    for (int pass = 0;; ++pass) {
        plan_slots(assumed);
        numbers_ = display_numbers();
        toc_pages_ = lay_out_toc();
        const std::size_t produced = toc_pages_.size();
        if (!any_toc || produced == assumed || pass + 1 >= kMaxPasses) break;
        assumed = std::max<std::size_t>(produced, 1);
    }
}

void Bundle::plan_slots(std::size_t toc_count) {
    slots_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const AnnexRow& row = rows_[i];
        if (!in_build_[i] || !row.include) continue;
        if (row.kind == AnnexRowKind::Toc) {
            for (std::size_t p = 0; p < toc_count; ++p) slots_.emplace_back(TocSlot{p});
        } else if (row.kind == AnnexRowKind::Group) {
            if (settings_.group_separators && !request_.row_subset) slots_.emplace_back(SeparatorSlot{i});
        } else if (!labels_[i].pages.empty()) {
            // An exhibit with no pages gets no cover either. The first document slot is flagged
            // because stamping, numbering restarts and the recorded first page all hang on that
            // flag.
            if (has_cover(i)) slots_.emplace_back(CoverSlot{i});
            bool first = true;
            for (const std::uint64_t page : labels_[i].pages) {
                slots_.emplace_back(DocumentSlot{i, page, first});
                first = false;
            }
        }
    }
}

bool Bundle::has_cover(std::size_t row) const {
    return rows_[row].numbered && rows_[row].cover.value_or(settings_.covers);
}

bool Bundle::has_toc_slot() const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const PageSlot& s) { return std::holds_alternative<TocSlot>(s); });
}

// Gives each slot its printed number, or none; slots left out of the count don't advance it. A
// restart happens at the exhibit's first document page, not at its cover: with covers counted and
// a first exhibit numbered 1 to 3, the second cover gets 4 and the page after it 1.
std::vector<std::optional<std::int64_t>> Bundle::display_numbers() const {
    std::vector<std::optional<std::int64_t>> numbers(slots_.size());
    const std::uint64_t start_page = std::max<std::uint64_t>(settings_.page_start_page, 1);
    // Kept one below the start because the counter is raised before it is stored. With start page
    // 3 and start number 1, the first two slots stay empty and a counted third gets 1.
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

ExportOptions Bundle::options() const {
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

// Wraps the items in a throwaway one-page document with a blank source, so generated pages go
// through the same export_page as the exhibits' pages. Links wait until after the export, since
// they need the transform of the page it made.
Result<std::size_t> Bundle::add_a4_page(OutputDocument& output, std::vector<Drawable> items,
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

void Bundle::add_links(OutputDocument& output, std::size_t index, const std::vector<LinkArea>& links) {
    const OutputPage& out = output.output_pages[index];
    for (const LinkArea& link : links) {
        // The transform may flip or turn the area, so the mapped corners are sorted again into
        // lower and upper bounds.
        const Point a = apply(out.transform, {link.x, link.y});
        const Point b = apply(out.transform, {link.x + link.width, link.y + link.height});
        output.pending_links.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                        std::max(a.y, b.y), out.page_id, link.target});
    }
}

// A cover and the pages behind it share one record per row: whichever is written first creates it
// and fills in the names, and later calls only add positions and counts.
AnnexPlacement& Bundle::placement(std::size_t row) {
    auto [at, fresh] = placements_.try_emplace(row);
    if (fresh) {
        at->second.row_id = rows_[row].id;
        at->second.label = labels_[row].label;
        at->second.full_label = labels_[row].full_label;
        at->second.title = row_title(row);
    }
    return at->second;
}

Status Bundle::write_slot(OutputDocument& output, std::size_t slot) {
    if (const auto* toc = std::get_if<TocSlot>(&slots_[slot])) {
        // Planning can stop with fewer laid pages than slots, and such a slot gets an empty
        // layout. The page is copied, as another contents row may show it too.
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

Result<std::size_t> Bundle::write_cover(OutputDocument& output, std::size_t slot, std::size_t row) {
    const float m = std::clamp(settings_.cover_margin, 0.0F, 198.42534F);
    const float width = kA4Width - 2 * m;
    const float top = std::clamp(settings_.cover_label_y, 0.02F, 0.9F) * kA4Height;
    const std::string& color = settings_.cover_color;
    std::vector<Drawable> items;
    float title_top = top;
    const std::string& full_label = labels_[row].full_label;
    if (auto regular = lay(full_label, settings_.cover_label_size, settings_.cover_align, width)) {
        // The title's place comes from the regular face, though the bold one is drawn when it can
        // be laid: a label at 200 that is 40 high puts the title at 264. Without a label the title
        // starts at top.
        title_top = top + regular->height + 24;
        auto bold = lay(full_label, settings_.cover_label_size, settings_.cover_align, width, true);
        items.push_back(text_item(bold ? std::move(*bold) : std::move(*regular), m, top, color));
    }
    if (auto title = lay_isolated(row_title(row), settings_.cover_title_size, settings_.cover_align, width))
        items.push_back(text_item(std::move(*title), m, title_top, color));
    if (settings_.cover_show_page)
        if (const auto first = slot_of_first_page(row)) {
            // A first page without a printed number is named by its position instead, so slot 4
            // reads as 5.
            const std::string n =
                numbers_[*first] ? std::to_string(*numbers_[*first]) : std::to_string(*first + 1);
            if (auto text =
                    lay(replace_all(settings_.cover_page_text, "{n}", n), 13, settings_.cover_align, width))
                items.push_back(text_item(std::move(*text), m, kA4Height - 90, color));
        }
    if (settings_.count_covers) add_page_number(items, slot, kA4Width, kA4Height);
    if (settings_.cover_template_doc)
        if (const auto doc = request_.docs.find(*settings_.cover_template_doc);
            doc != request_.docs.end() && !doc->second.pages.empty()) {
            // The template's first page, fitted to A4, replaces the blank one under the same
            // items. A template that is missing or empty falls through to the blank page.
            PageExtras extras;
            extras.fit_steps.push_back(FitStep::fit(kA4Width, kA4Height));
            extras.drawables = std::move(items);
            extras.no_decorations = true;
            return export_page(output, doc->second, 0, 0, 1, extras);
        }
    return add_a4_page(output, std::move(items), {});
}

std::optional<TextLayout> Bundle::stamp_layout(std::size_t row) const {
    return lay(stamp_text(settings_, labels_[row].full_label, labels_[row].label), settings_.stamp_size,
               TextAlign::Center, 0, true);
}

// Answers are kept by row alone, without the page or the band. A map handed in through the request
// therefore fits only builds in which the row's first page and stamp height stay the same.
bool Bundle::band_covered(std::size_t row, const PageModel& page, float band) {
    if (const auto known = top_bands().find(row); known != top_bands().end()) return known->second;
    return top_bands()[row] = top_band_covered(request_.sources, page, band);
}

// The top bands of the exhibits whose stamp finds its own room, tested before any page is
// written and on several cores at once, since each test draws a page. Those an earlier build of
// the same bundle tested are known.
void Bundle::test_top_bands() {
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
    // hardware_concurrency may return 0, hence the floor of 1. With 12 cores, 3 tests use 3
    // threads and 20 tests use 8; no tests means no threads.
    const std::size_t workers =
        std::min<std::size_t>({tests.size(), std::max(1U, std::thread::hardware_concurrency()), 8});
    std::atomic<std::size_t> next = 0;
    // Declared after tests and next, so that if one worker throws, the futures' destructors wait
    // for the others while both still exist.
    std::vector<std::future<void>> running;
    for (std::size_t w = 0; w < workers; ++w)
        running.push_back(std::async(std::launch::async, [&] {
            // The shared counter hands each index to one worker, so each writes to its own entries
            // and needs no lock.
            for (std::size_t i = next++; i < tests.size(); i = next++)
                tests[i].covered = top_band_covered(request_.sources, *tests[i].page, tests[i].band);
        }));
    // get waits for the worker and rethrows its exception. The map of answers is filled only
    // afterwards, by this thread alone.
    for (auto& worker : running) worker.get();
    for (const Test& test : tests) top_bands()[test.row] = test.covered;
}

std::map<std::size_t, bool>& Bundle::top_bands() {
    return request_.top_bands != nullptr ? *request_.top_bands : own_top_bands_;
}

bool Bundle::stamped(const DocumentSlot& slot) const {
    const AnnexRow& row = rows_[slot.row];
    return slot.first && row.numbered && !labels_[slot.row].full_label.empty() &&
           row.stamp.value_or(settings_.stamp);
}

Status Bundle::write_document_page(OutputDocument& output, std::size_t slot, const DocumentSlot& page) {
    const AnnexRow& row = rows_[page.row];
    const auto doc = row.doc_id ? request_.docs.find(*row.doc_id) : request_.docs.end();
    if (doc == request_.docs.end()) return std::unexpected(EngineError::invalid_input("missing document"));
    const DocumentModel& document = doc->second;
    if (page.page >= document.pages.size())
        return std::unexpected(
            EngineError::invalid_input("page " + std::to_string(page.page) + " out of range"));
    const PageModel& model = document.pages[page.page];
    const auto [w, h] = display_size(model);
    PageExtras extras;
    if (settings_.fit_to_a4) {
        // Pages up to 5% wider than high still count as portrait: 600 by 590 is a ratio of about
        // 1.02 and goes on an upright sheet.
        const bool landscape = w > 1.05F * h;
        const float tw = landscape ? kA4Height : kA4Width, th = landscape ? kA4Width : kA4Height;
        if (std::abs(w - tw) > 2 || std::abs(h - th) > 2) extras.fit_steps.push_back(FitStep::fit(tw, th));
    }
    std::optional<TextLayout> stamp;
    if (stamped(page)) {
        stamp = stamp_layout(page.row);
        if (stamp) {
            const float band = stamp_band(*stamp);
            // Overlay adds no step, so the stamp lies over the page's content; Auto does the same
            // unless the band is covered. The band step is pushed after the fit to A4.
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
    // Takes the same steps export_page is given, so it has to follow the last push; the stamp and
    // the page number are placed by the resulting size.
    const FitResult fitted = compose_fit_matrix(w, h, extras.fit_steps);
    if (stamp) {
        const float sw = stamp->width, sh = stamp->height;
        // Centred unless a side is chosen. On a page 595 wide, a stamp 100 wide starts at 247.5,
        // or at 28 on the left and 467 on the right.
        float x = (fitted.width - sw) / 2;
        const auto position = settings_.stamp_position;
        if (position == PagePosition::TopLeft || position == PagePosition::BottomLeft) x = 28;
        if (position == PagePosition::TopRight || position == PagePosition::BottomRight)
            x = fitted.width - 28 - sw;
        if (settings_.stamp_boxed) {
            Drawable box;
            box.item = DrawnBox{"#ffffff", "#000000", sw + 12, sh + 6, 1};
            // The box reaches 6 beyond the text at each side and 3 above and below, as the text
            // starts at 10. It enters the list first, so that its white fill doesn't hide the
            // text.
            box.transform = Matrix::translation(x - 6, 7);
            extras.drawables.push_back(std::move(box));
        }
        extras.drawables.push_back(text_item(std::move(*stamp), x, 10));
    }
    add_page_number(extras.drawables, slot, fitted.width, fitted.height, NumberGround::White);
    const std::size_t index =
        QV_TRY(export_page(output, document, page.page, page.page, document.pages.size(), extras));
    // try_emplace keeps the first output page when a row shows the same source page twice.
    if (const auto* ref = std::get_if<PdfPageRef>(&model.source))
        placed_source_pages_[page.row][ref->source_id].try_emplace(ref->page_index, index);
    AnnexPlacement& placed = placement(page.row);
    if (page.first) {
        placed.first_page = index;
        if (numbers_[slot]) placed.display_first = std::to_string(*numbers_[slot]);
    }
    // Counted only once the export has succeeded; cross_references relies on this count to find
    // the row's run of pages.
    ++placed.page_count;
    return {};
}

std::pair<float, float> Bundle::display_size(const PageModel& page) const {
    return exported_page_size(request_.sources, page);
}

}  // namespace annex_build

// One Bundle serves one build, because build moves its collected placements and redactions into
// the result.
Result<BuiltAnnex> build_annex(const AnnexBuildRequest& request) {
    return annex_build::Bundle(request).build();
}

}  // namespace qv
