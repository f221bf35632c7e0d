#pragma once
// The document commands: a whole document model composed into a PDF for a preview, a checked file,
// or a new source of blank pages. Their work is the export module's; here they meet the state.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "commands/call.hpp"
#include "commands/document_replies.hpp"
#include "commands/state.hpp"
#include "model/document.hpp"
#include "model/export_options.hpp"
#include "model/model_json.hpp"

namespace qv {

// The composed PDF's bytes as a raw reply; nothing is checked or written.
Result<Bytes> render_document(const std::shared_ptr<SharedState>& state, const DocumentModel& doc,
                              ExportOptions options);

// Composes, checks and writes the file; the reply is the report, the redaction findings, the path as
// given and `validated`. A path that is empty or a folder is refused before anything is composed.
// Each composed page sends the event "export-progress" {"done","total"}. An export given an
// `exportId` stops, leaving the file as it was, once cancel_export names that id.
Result<ExportReply> export_document(const std::shared_ptr<SharedState>& state, const DocumentModel& doc,
                                    ExportOptions options, std::string path,
                                    const std::optional<std::string>& export_id);

// Asks the export of that id to stop at its next page; one that has not started stops before it
// begins. Answers at once, before the export has stopped.
void cancel_export(SharedState& state, const std::string& export_id);

// max(pages, 1) empty pages opened as a new registered source; the reply is its SourceInfo. Sides
// outside min_page_side to max_page_side and more than max_document_pages pages are refused.
Result<JsonText> blank_source(const std::shared_ptr<SharedState>& state, float width, float height,
                              std::uint64_t pages);

}  // namespace qv
