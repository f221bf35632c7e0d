/*
 * Checks a bundle's definition row by row and gathers the findings in one list.
 * annex_preflight_checks makes a Checks object, which computes the exhibit labels first; its run
 * then takes each row with its label through the checks, remembering labels and file hashes
 * between rows to find repeats. Whether a stamp or page number fits is judged by laying out its
 * text in the bundle's font and comparing the size with the page. An object serves one run, since
 * the findings are moved out at the end.
 */
#include "annex/preflight.hpp"

#include <algorithm>
#include <map>
#include <string_view>

#include "annex/labels.hpp"
#include "annex/top_band.hpp"
#include "base/utf8.hpp"
#include "text/layout.hpp"

namespace qv {
namespace {

// A page with an ink ratio below this is taken as blank, unless it shows text.
constexpr double kBlankInk = 0.0008;
// Added to the stamp's height to give the depth of the band searched for content at the top of the
// page.
constexpr float kStampBandPadding = 26;
// Where the builder puts a page's number and stamp: this far from the page's edges.
constexpr float kNumberMargin = 22;
constexpr float kStampMargin = 28;
constexpr float kStampTop = 10;

bool white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Empty, or only Unicode white space.
bool blank(std::string_view text) {
    const std::string valid = to_valid_utf8(text);
    for (std::size_t at = 0; at < valid.size();) {
        const Utf8Char c = decode_utf8_at(valid, at);
        if (!white_space(c.value)) return false;
        at += c.length;
    }
    return true;
}

// Goes on behind each inserted `to`, so a `to` that holds `from` isn't replaced again. `from` must
// not be empty, or the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Keeps references to the input and the context, so both must outlive the object.
class Checks {
  public:
    Checks(const AnnexInput& input, const PreflightContext& context)
        : input_(input), context_(context), labels_(compute_exhibit_labels(input.project, input.docs)) {}

    std::vector<PreflightIssue> run() {
        const auto& rows = input_.project.rows;
        for (std::size_t i = 0; i < rows.size(); ++i) check_row(rows[i], labels_[i]);
        // Asked after the rows, because check_row sets the flag.
        if (!any_document_) report(PreflightSeverity::Error, std::nullopt, "noDocuments", "");
        std::size_t tocs = 0;
        for (const AnnexRow& row : rows) tocs += row.kind == AnnexRowKind::Toc && row.include ? 1 : 0;
        if (tocs >= 2) report(PreflightSeverity::Warning, std::nullopt, "multipleToc", std::to_string(tocs));
        return std::move(issues_);
    }

  private:
    void report(PreflightSeverity severity, std::optional<std::string> row, std::string code,
                std::string detail) {
        issues_.push_back({severity, std::move(row), std::move(code), std::move(detail)});
    }

    void check_row(const AnnexRow& row, const ExhibitLabel& label) {
        if (row.kind != AnnexRowKind::File) return;
        // Looked up before `include` is tested, so a missing document is an error on an excluded
        // row too.
        const auto found = row.doc_id ? input_.docs.find(*row.doc_id) : input_.docs.end();
        if (found == input_.docs.end()) {
            report(PreflightSeverity::Error, row.id, "missingDocument", row.title);
            return;
        }
        if (!row.include) return;
        const DocumentModel& doc = found->second;
        if (!blank(row.page_ranges) && label.pages.empty())
            report(PreflightSeverity::Error, row.id, "emptyRange", row.page_ranges);
        if (blank(row.title) && blank(doc.name)) report(PreflightSeverity::Warning, row.id, "noTitle", "");
        if (stamp_over_content(row, label, doc))
            report(PreflightSeverity::Warning, row.id, "stampOverlap", label.full_label);
        // The page is numbered within its document, from 1: index 4 is reported as "5".
        if (const auto page = page_too_small(row, label, doc))
            report(PreflightSeverity::Warning, row.id, "pageTooSmall", std::to_string(*page + 1));
        // The first row with a label passes and each later one is reported: three equal labels
        // give two errors.
        if (!label.full_label.empty() && !labels_seen_.insert_or_assign(label.full_label, row.id).second)
            report(PreflightSeverity::Error, row.id, "duplicateLabel", label.full_label);
        check_sources(row, doc);
        if (context_.check_blank) check_blank_pages(row, label, doc);
        // Set even when the row has errors of its own, such as an empty range.
        any_document_ = true;
    }

    bool stamped(const AnnexRow& row, const ExhibitLabel& label) const {
        const AnnexSettings& settings = input_.project.settings;
        return row.numbered && !label.full_label.empty() && row.stamp.value_or(settings.stamp) &&
               !label.pages.empty();
    }

    // The size a line of the bundle's text takes, in its bold face when asked.
    std::optional<std::pair<float, float>> text_size(const std::string& text, float size, bool bold) const {
        const AnnexSettings& settings = input_.project.settings;
        const std::string font = bundle_font_id(settings, context_.fonts);
        TextStyle style;
        // Without a bold face the regular one is measured.
        style.font_id = bold ? context_.fonts.bold_font_id(font).value_or(font) : font;
        style.font_size = size;
        style.align = TextAlign::Center;
        style.direction = settings.rtl ? TextDirection::Rtl : TextDirection::Ltr;
        // Unwrapped, the text shows the full width it asks for. If the layout fails, the callers
        // leave that text out of their test.
        const auto layout = layout_text(context_.fonts, text, style, Wrap::Off, 0);
        if (!layout) return std::nullopt;
        return std::pair{layout->width, layout->height};
    }

    // The first page of a row on which its stamp or its page number would not fit, and so would be
    // cut at the page's edge or fall outside it; none when pages are fitted to A4.
    std::optional<std::uint64_t> page_too_small(const AnnexRow& row, const ExhibitLabel& label,
                                                const DocumentModel& doc) const {
        const AnnexSettings& settings = input_.project.settings;
        if (settings.fit_to_a4 || label.pages.empty()) return std::nullopt;
        std::optional<std::pair<float, float>> stamp, number;
        if (stamped(row, label))
            stamp = text_size(stamp_text(settings, label.full_label, label.label), settings.stamp_size, true);
        // Three digits stand for every number, so one measure serves all pages: "{n}/{total}" is
        // measured as "999/999".
        if (settings.page_numbers)
            number = text_size(
                replace_all(replace_all(settings.page_number_format, "{n}", "999"), "{total}", "999"),
                settings.page_number_size, false);
        for (std::size_t k = 0; k < label.pages.size(); ++k) {
            const std::uint64_t index = label.pages[k];
            if (index >= doc.pages.size()) continue;
            const auto [w, h] = exported_page_size(context_.sources, doc.pages[index]);
            float need_w = 0, need_h = 0;
            if (number) {
                need_w = number->first + 2 * kNumberMargin;
                need_h = number->second + 2 * kNumberMargin;
            }
            // Only the row's first selected page carries the stamp; the others need room for the
            // number alone.
            if (stamp && k == 0) {
                need_w = std::max(need_w, stamp->first + 2 * kStampMargin);
                // Stamp and number must fit one above the other. With a stamp 20 high and a number
                // 12 high that takes 10 + 20 + 12 + 22 = 64, more than the 12 + 44 = 56 of the
                // number alone.
                need_h = std::max(need_h,
                                  kStampTop + stamp->second + (number ? number->second + kNumberMargin : 0));
            }
            if (w < need_w || h < need_h) return index;
        }
        return std::nullopt;
    }

    bool stamp_over_content(const AnnexRow& row, const ExhibitLabel& label, const DocumentModel& doc) const {
        const AnnexSettings& settings = input_.project.settings;
        if (!stamped(row, label) || settings.stamp_mode != StampMode::Overlay) return false;
        const auto stamp =
            text_size(stamp_text(settings, label.full_label, label.label), settings.stamp_size, true);
        if (!stamp) return false;
        const std::uint64_t first = label.pages.front();
        // A page the document doesn't have counts as covered, so the warning is given.
        if (first >= doc.pages.size()) return true;
        return top_band_covered(context_.sources, doc.pages[first], stamp->second + kStampBandPadding);
    }

    void check_sources(const AnnexRow& row, const DocumentModel& doc) {
        // Each source is checked once however many pages use it, in order of first use. All the
        // document's pages count here, not just the selected ones.
        std::vector<std::string_view> ids;
        for (const PageModel& page : doc.pages)
            if (const auto* ref = std::get_if<PdfPageRef>(&page.source))
                if (std::find(ids.begin(), ids.end(), ref->source_id) == ids.end())
                    ids.push_back(ref->source_id);
        for (const std::string_view id : ids) {
            auto source = source_registry_get(context_.sources, id);
            if (!source) {
                report(PreflightSeverity::Error, row.id, "missingSource", std::string(id));
                continue;
            }
            const SourceInfo& info = (*source)->info;
            // Keyed by the contents' hash, so one file opened under two source ids is still
            // recognised.
            const auto [at, fresh] = files_seen_.try_emplace(info.sha256, row.id);
            if (!fresh) {
                if (at->second != row.id)
                    report(PreflightSeverity::Warning, row.id, "duplicateFile", info.name);
                // The latest row becomes the holder, so a row that has the same contents under two
                // ids is warned about once and not against itself.
                at->second = row.id;
            }
            if (info.has_signatures) report(PreflightSeverity::Warning, row.id, "signed", info.name);
        }
    }

    void check_blank_pages(const AnnexRow& row, const ExhibitLabel& label, const DocumentModel& doc) {
        for (const std::uint64_t index : label.pages) {
            // A page with objects on it is never blank and needs no rendering.
            if (index >= doc.pages.size() || !doc.pages[index].objects.empty()) continue;
            // Without objects, a page that doesn't come from a PDF has nothing to show and stays
            // blank.
            bool is_blank = true;
            if (const auto* ref = std::get_if<PdfPageRef>(&doc.pages[index].source)) {
                const auto ratio = page_ink_ratio(context_.sources, *ref);
                // If the ink can't be measured, the page isn't called blank. Text is looked for
                // only when the ink is below the limit, and keeps a faint page from being
                // reported.
                is_blank = ratio && *ratio < kBlankInk && !page_shows_text(context_.sources, *ref);
            }
            if (is_blank) report(PreflightSeverity::Warning, row.id, "blankPage", std::to_string(index + 1));
        }
    }

    const AnnexInput& input_;
    const PreflightContext& context_;
    std::vector<ExhibitLabel> labels_;
    std::map<std::string, std::string> labels_seen_;
    // From a file's hash to the id of the last row that used it.
    std::map<std::string, std::string> files_seen_;
    std::vector<PreflightIssue> issues_;
    bool any_document_ = false;
};

}  // namespace

std::string bundle_font_id(const AnnexSettings& settings, const FontRegistry& fonts) {
    // `find` comes first, so loading is tried only for a font the registry knows.
    if (!settings.font_id.empty() && fonts.find(settings.font_id) && fonts.load_font(settings.font_id))
        return settings.font_id;
    return fonts.default_font_id();
}

std::string stamp_text(const AnnexSettings& settings, const std::string& full_label,
                       const std::string& label) {
    // check_bundle_texts measures the stamp in this same order, "{label}" before "{n}"; change
    // both together, or its limit no longer fits the text made here.
    return replace_all(replace_all(settings.stamp_text, "{label}", full_label), "{n}", label);
}

std::vector<PreflightIssue> annex_preflight_checks(const AnnexInput& input, const PreflightContext& context) {
    return Checks(input, context).run();
}

}  // namespace qv
