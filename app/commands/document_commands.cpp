#include "commands/document_commands.hpp"

#include <utility>

#include "base/hash.hpp"
#include "commands/host_commands.hpp"

namespace qv {
namespace {

// Each composed page is told to the interface as "export-progress" {"done","total"}.
ExportContext context_with_progress(SharedState& state) {
    return {state.sources, state.assets, [&events = state.events](std::size_t done, std::size_t total) {
                events.emit("export-progress", "{\"done\":" + std::to_string(done) +
                                                   ",\"total\":" + std::to_string(total) + "}");
            }};
}

}  // namespace

Result<Bytes> render_document(const std::shared_ptr<SharedState>& state, const DocumentModel& doc,
                              ExportOptions options) {
    BuiltPdf built = QV_TRY(build_document_pdf(doc, std::move(options), {state->sources, state->assets}));
    return std::move(built.bytes);
}

Result<ExportReply> export_document(const std::shared_ptr<SharedState>& state, const DocumentModel& doc,
                                    ExportOptions options, std::string path) {
    ExportedFile file =
        QV_TRY(export_document_file(doc, std::move(options), path, context_with_progress(*state)));
    return ExportReply{std::move(file.report), std::move(file.verify), std::move(path), file.validated};
}

Result<JsonText> blank_source(const std::shared_ptr<SharedState>& state, float width, float height,
                              std::uint64_t pages) {
    DocumentModel document;
    document.id = document.name = "blank";
    document.pages.resize(std::max<std::uint64_t>(pages, 1));
    for (std::size_t k = 0; k < document.pages.size(); ++k) {
        document.pages[k].id = std::to_string(k);
        document.pages[k].source = BlankPage{width, height};
    }
    BuiltPdf built = QV_TRY(build_document_pdf(document, ExportOptions{}, {state->sources, state->assets}));
    Source source =
        QV_TRY(load_source({new_random_id(), "new.pdf", std::nullopt, std::move(built.bytes), std::nullopt}));
    return build_source_info_reply(source_registry_insert(state->sources, std::move(source))->info);
}

}  // namespace qv
