#include "export/export_document.hpp"

#include <string>

#include "base/atomic_file.hpp"
#include "base/hash.hpp"
#include "export/assemble.hpp"
#include "export/output_check.hpp"
#include "export/page_export.hpp"
#include "export/page_labels.hpp"

namespace qv {
namespace {

std::vector<std::size_t> page_selection(const DocumentModel& document, const ExportOptions& options) {
    if (options.pages) return {options.pages->begin(), options.pages->end()};
    std::vector<std::size_t> all(document.pages.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

// Everything the request asks for that the export cannot do yet, refused before anything is built.
Status refuse_unavailable(const DocumentModel& document, const ExportOptions& options,
                          const std::vector<std::size_t>& selection) {
    std::optional<std::string> missing = unavailable_in_options(options);
    if (!missing) missing = unavailable_in_document(document);
    for (const std::size_t index : selection)
        if (!missing && index < document.pages.size()) missing = unavailable_in_page(document.pages[index]);
    if (missing) return fail(EngineError::invalid_input(*missing));
    return {};
}

Result<BuiltPdf> compose(const DocumentModel& document, SourceRegistry& registry, AssetStore& assets,
                         ExportOptions options, const OcrRecognizer* recognizer) {
    const std::vector<std::size_t> selection = page_selection(document, options);
    QV_TRY(refuse_unavailable(document, options, selection));
    OutputDocument output = begin_output(registry, assets, std::move(options));
    output.ocr_recognizer = recognizer;
    for (std::size_t position = 0; position < selection.size(); ++position)
        QV_TRY(export_page(output, document, selection[position], position, selection.size()));
    if (const auto& numbering = document.decorations.page_numbers; numbering && numbering->update_page_labels)
        for (PageLabelRange& range : page_label_ranges(*numbering, selection.size()))
            output.page_labels.push_back(std::move(range));
    AssembledExport assembled = QV_TRY(assemble_export(std::move(output)));
    return BuiltPdf{std::move(assembled.bytes), std::move(assembled.report)};
}

}  // namespace

Result<BuiltPdf> build_document_pdf(const DocumentModel& document, SourceRegistry& registry,
                                    AssetStore& assets, ExportOptions options) {
    return compose(document, registry, assets, std::move(options), nullptr);
}

std::expected<ExportResult, std::string> export_document_body(const DocumentModel& document,
                                                              ExportOptions options, std::string path,
                                                              SourceRegistry& registry, AssetStore& assets) {
    // Text recognition serves only pages that redaction turns into images, and the redaction check
    // only pages with redaction areas; this export makes neither yet and refuses a request for them
    // before composing, so there is no recogniser and nothing to verify.
    const bool strict_fonts = options.pdfa;
    Result<BuiltPdf> composed = compose(document, registry, assets, std::move(options), nullptr);
    if (!composed) return std::unexpected(error_text(composed.error()));
    ExportResult result{std::move(composed->report), {}, std::move(path), true};
    const SharedBytes bytes = share(std::move(composed->bytes));

    const Result<std::vector<ExportIssue>> issues = validate_output(
        bytes,
        {.check_page_count = true, .expected_pages = result.report.pageCount, .strict_fonts = strict_fonts});
    if (!issues) return std::unexpected(error_text(issues.error()));
    result.report.issues.insert(result.report.issues.end(), issues->begin(), issues->end());

    if (auto written = write_file_atomically(result.path, *bytes); !written)
        return std::unexpected(std::move(written.error()));
    return result;
}

std::expected<Bytes, std::string> render_document_body(const DocumentModel& document, ExportOptions options,
                                                       SourceRegistry& registry, AssetStore& assets) {
    Result<BuiltPdf> built = build_document_pdf(document, registry, assets, std::move(options));
    if (!built) return std::unexpected(error_text(built.error()));
    return std::move(built->bytes);
}

std::expected<SourceInfo, std::string> blank_source_body(float width, float height, std::uint64_t pages,
                                                         SourceRegistry& registry, AssetStore& assets) {
    DocumentModel document;
    document.id = document.name = "blank";
    document.pages.resize(std::max<std::uint64_t>(pages, 1));
    for (std::size_t k = 0; k < document.pages.size(); ++k) {
        document.pages[k].id = std::to_string(k);
        document.pages[k].source = BlankPage{width, height};
    }
    Result<BuiltPdf> built = build_document_pdf(document, registry, assets, ExportOptions{});
    if (!built) return std::unexpected(error_text(built.error()));
    Result<Source> source =
        load_source({new_random_id(), "new.pdf", std::nullopt, std::move(built->bytes), std::nullopt});
    if (!source) return std::unexpected(error_text(source.error()));
    SourceInfo info = source->info;
    source_registry_insert(registry, std::move(*source));
    return info;
}

}  // namespace qv
