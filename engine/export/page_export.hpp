#pragma once
// The export of one page of a document model into an output document: a blank page or a copy of a
// source page, cleaned of hidden layers and of the annotations the options flatten or remove, then
// placed with its rotation, crop, resize and the caller's fitting, with what the export adds drawn
// over it. Called once per page in output order, between begin_output and assemble_export.
//
// Coordinate spaces: page objects, crops and OCR words are in base space (points from the top-left
// corner of the page's visible box before crop, rotation and resize, y down); the caller's fitting
// and items are in final space (the finished page, top-left origin, y down); the page's own content
// stays in its source space (PDF user space, y up).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "export/drawable.hpp"
#include "export/geometry.hpp"
#include "model/document.hpp"
#include "model/export_options.hpp"
#include "redact/ahead.hpp"
#include "source/registry.hpp"

namespace qv {

struct OutputDocument;

// What a caller adds to one page; a document export passes none.
struct PageExtras {
    std::vector<FitStep> fit_steps;   // applied after the page's own resize
    std::vector<Drawable> drawables;  // in final space, drawn after the decorations
    bool no_decorations = false;      // leave the document's decorations off this page
    // The redaction walk of the page done beforehand, for the request that ahead_redaction gave.
    std::optional<WalkedAhead> redaction_ahead;
};

// Appends document.pages[page_index] to the output at the next output position, which it answers.
// `position` and `total` number the page among the exported ones for the decorations. On failure
// objects already added stay in the output, unreferenced; the page is not counted.
// Errors: InvalidInput "page {} out of range", InvalidInput "source page out of range", the
// registry's UnknownSource, the PDF errors of reading the source page, UnknownAsset and Image for
// an image that cannot be drawn, and Font when a text is to be drawn and no font can be loaded.
Result<std::size_t> export_page(OutputDocument& output, const DocumentModel& document, std::size_t page_index,
                                std::size_t position, std::size_t total, const PageExtras& extras = {});

// Writes the text layers of the pages whose pictures the output's page recognition was reading,
// waiting for their words; called once every page is composed, before the assembly. Errors: those of
// writing the layers (Font when no font can be loaded).
Status finish_text_layers(OutputDocument& output);

// What the redaction of a source page walks, for the page's walk to be done before its export: its
// areas as export_page finds them. None for a page without redaction areas, a blank page, one whose
// source or page is unknown, and one whose old text of edited lines is erased first.
std::optional<AheadPage> ahead_redaction(const SourceRegistry& registry, const PageModel& page);

}  // namespace qv
