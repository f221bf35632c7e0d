#pragma once
// Erasure and redaction of one page of the output, as its export runs them: before its content is
// turned grey and before its crop and rotation are set.
//
// What bites:
// - The page's former content stays in the output unreferenced: the assembly prunes it. So do the
//   forms and images drawn only by what was removed.
// - Whatever the walk cannot remove in place makes the page a picture of itself, in precise mode too;
//   such a page is reported as one (flattenedPages, its text layer or "notSearchable").
// - The picture is drawn from what the walk left, never from the page as it was. Content that readers
//   read two ways (more operands than an operator takes, OperandReading::Disputed) makes the page a
//   picture in either mode, with a "readDifferently" issue.

#include <cstddef>
#include <optional>
#include <span>

#include "base/result.hpp"
#include "pdf/objects.hpp"
#include "redact/ahead.hpp"
#include "redact/area.hpp"
#include "redact/secure.hpp"
#include "writer/output_document.hpp"

namespace qv {

// Removes the existing text whose glyphs' centres lie inside the areas (the old text of an edited
// line). Content that cannot be read, or text that cannot be erased where it stands, leaves the page
// unchanged with one "eraseFailed" issue for `position`. Fails only when the page is not a dictionary
// or the new content cannot be written.
Status erase_page_text(OutputDocument& output, ObjectId page, std::size_t position,
                       std::span<const RedactionArea> areas);

struct PageRedaction {
    bool changed = false;  // content, annotations or fields were changed
    // The page's content was written again, inside a save and restore of its own that leaves the
    // graphics state as it found it.
    bool enclosed = false;
    // The painted picture, when the page became one (secure mode, or content that could not be
    // removed in place), with the words read from it for its text layer.
    std::optional<SecurePage> picture;
};

// Removes everything under the areas from the page: its content (the words removed are kept in
// output.redacted_texts for the scrub of the whole file), the annotations that overlap an area with
// every reply to them, and the values and appearances of the form fields of widgets removed. What
// such an annotation shows is first drawn into the content, so that only its part under the areas
// goes. The page and its areas are recorded in output.redaction_areas and redactedPages for the
// verification of the written file. `has_text_layer`: the page's model brings recognised words of its
// own. `ahead`: the walk of the page's content done beforehand (see "redact/ahead.hpp"), used in place
// of walking it here when it was walked with these areas and no annotation over them is drawn in.
Result<PageRedaction> redact_page(OutputDocument& output, ObjectId page, std::size_t position,
                                  std::span<const RedactionArea> areas, bool has_text_layer,
                                  const PageRenderer& render = render_page_raster,
                                  std::optional<WalkedAhead> ahead = std::nullopt);

}  // namespace qv
