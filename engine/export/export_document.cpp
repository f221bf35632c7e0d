#include "export/export_document.hpp"

#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "base/atomic_file.hpp"
#include "export/assemble.hpp"
#include "export/output_check.hpp"
#include "export/page_export.hpp"
#include "export/page_labels.hpp"
#include "pdf/streams.hpp"
#include "writer/page_recognition.hpp"

namespace qv {
namespace {

std::vector<std::size_t> page_selection(const DocumentModel& document, const ExportOptions& options) {
    if (options.pages) return {options.pages->begin(), options.pages->end()};
    std::vector<std::size_t> all(document.pages.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

Status unless_cancelled(const ExportContext& context) {
    if (context.cancelled && context.cancelled()) return fail(export_cancelled_error());
    return {};
}

std::size_t selected_count(const DocumentModel& document, const ExportOptions& options) {
    return options.pages ? options.pages->size() : document.pages.size();
}

// What an export may decode in all, composing its pages and checking the written file: room for a
// few very heavy pages, and for each page far more than any real one holds, so that only files
// whose streams expand beyond reason are refused.
inline constexpr std::size_t decode_floor = std::size_t{256} << 20;
inline constexpr std::size_t decode_per_page = std::size_t{64} << 20;

std::size_t decode_allowance(std::size_t pages) {
    return decode_floor + decode_per_page * std::min<std::size_t>(pages, std::size_t{1} << 32);
}

Status within(const DecodeBudget& budget) {
    if (budget.exceeded()) return fail(budget.over_budget_error());
    return {};
}

// The redaction walks of the pages, started on other threads before the first page is composed;
// none when no page has redaction areas.
std::unique_ptr<RedactionAhead> redaction_ahead(const DocumentModel& document,
                                                const std::vector<std::size_t>& selection,
                                                const SourceRegistry& sources) {
    std::vector<std::optional<AheadPage>> pages;
    pages.reserve(selection.size());
    bool any = false;
    for (const std::size_t index : selection) {
        pages.push_back(index < document.pages.size() ? ahead_redaction(sources, document.pages[index])
                                                      : std::nullopt);
        any = any || pages.back().has_value();
    }
    if (!any) return nullptr;
    // Secure mode draws each page's picture from what its walk left, so it wants the content too.
    return std::make_unique<RedactionAhead>(std::move(pages), true);
}

Result<BuiltPdf> compose(const DocumentModel& document, ExportOptions options, const ExportContext& context,
                         const OcrRecognizer* recognizer, const DecodeBudget& budget) {
    const std::vector<std::size_t> selection = page_selection(document, options);
    // Pictures are read on other threads while the pages after them are composed.
    std::optional<PageRecognition> reading;
    if (recognizer && *recognizer)
        reading.emplace(*recognizer, PageRecognition::default_threads(),
                        PageRecognition::default_threads() + 2);
    std::unique_ptr<RedactionAhead> ahead = redaction_ahead(document, selection, context.sources);
    OutputDocument output = begin_output(context.sources, context.assets, std::move(options));
    output.ocr_recognizer = recognizer;
    if (reading) output.page_recognition = &*reading;
    for (std::size_t position = 0; position < selection.size(); ++position) {
        QV_TRY(unless_cancelled(context));
        PageExtras extras;
        if (ahead) extras.redaction_ahead = ahead->take(position);
        QV_TRY(export_page(output, document, selection[position], position, selection.size(), extras));
        QV_TRY(within(budget));
        if (context.on_page) context.on_page(position + 1, selection.size());
    }
    ahead.reset();  // its documents, before the assembly needs the memory
    QV_TRY(finish_text_layers(output));
    if (const auto& numbering = document.decorations.page_numbers; numbering && numbering->update_page_labels)
        for (PageLabelRange& range : page_label_ranges(*numbering, selection.size()))
            output.page_labels.push_back(std::move(range));
    QV_TRY(unless_cancelled(context));
    std::vector<RedactedPage> redacted = output.redaction_areas;
    AssembledExport assembled = QV_TRY(assemble_export(std::move(output)));
    QV_TRY(within(budget));
    return BuiltPdf{std::move(assembled.bytes), std::move(assembled.report), std::move(redacted)};
}

}  // namespace

EngineError export_cancelled_error() {
    return EngineError::system(std::make_error_code(std::errc::operation_canceled),
                               "the export was cancelled");
}

Result<BuiltPdf> build_document_pdf(const DocumentModel& document, ExportOptions options,
                                    const ExportContext& context) {
    DecodeBudget budget(decode_allowance(selected_count(document, options)));
    const DecodeScope scope(&budget);
    return compose(document, std::move(options), context, nullptr, budget);
}

Result<ExportedFile> export_document_file(const DocumentModel& document, ExportOptions options,
                                          const std::filesystem::path& target, const ExportContext& context) {
    // Text recognition serves only pages that redaction turns into images and that have no words
    // of their own.
    const bool strict_fonts = options.pdfa;
    DecodeBudget budget(decode_allowance(selected_count(document, options)));
    const DecodeScope scope(&budget);
    BuiltPdf composed = QV_TRY(compose(document, std::move(options), context, context.recognizer, budget));
    ExportedFile result{std::move(composed.report), {}, true};
    const SharedBytes bytes = share(std::move(composed.bytes));
    QV_TRY(unless_cancelled(context));

    // The redactions are verified as the output check examines the pages, from the same reading of
    // each page's content.
    OutputFindings found = QV_TRY(examine_output(bytes, {.check_page_count = true,
                                                         .expected_pages = result.report.pageCount,
                                                         .strict_fonts = strict_fonts,
                                                         .redacted = composed.redacted}));
    result.report.issues.insert(result.report.issues.end(), found.issues.begin(), found.issues.end());
    // A font without its program keeps the file from being PDF/A, and the reply says so.
    if (strict_fonts)
        for (const ExportIssue& issue : found.issues)
            if (issue.code == "font") result.report.warnings.push_back("pdfa.font:" + issue.detail);
    result.verify = std::move(found.redaction);
    QV_TRY(within(budget));

    QV_TRY(unless_cancelled(context));
    QV_TRY(write_file_atomically(target, *bytes));
    return result;
}

}  // namespace qv
