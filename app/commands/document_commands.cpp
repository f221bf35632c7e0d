#include "commands/document_commands.hpp"

#include <utility>

#include "commands/host_commands.hpp"
#include "export/export_document.hpp"

namespace qv {

std::expected<Bytes, std::string> render_document(const std::shared_ptr<SharedState>& state,
                                                  const DocumentModel& doc, ExportOptions options) {
    return render_document_body(doc, std::move(options), state->sources, state->assets);
}

std::expected<ExportResult, std::string> export_document(const std::shared_ptr<SharedState>& state,
                                                         const DocumentModel& doc, ExportOptions options,
                                                         std::string path) {
    return export_document_body(doc, std::move(options), std::move(path), state->sources, state->assets);
}

std::expected<JsonText, std::string> blank_source(const std::shared_ptr<SharedState>& state, float width,
                                                  float height, std::uint64_t pages) {
    const auto info = blank_source_body(width, height, pages, state->sources, state->assets);
    if (!info) return std::unexpected(info.error());
    return build_source_info_reply(*info);
}

}  // namespace qv
