#pragma once
// What an export adds over a placed page: the decorations and the caller's items, the user's page
// objects (painted, or kept as native annotations) and the invisible text layer, all written into
// one new content stream of the page.

#include <cstddef>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "export/drawable.hpp"
#include "model/document.hpp"

namespace qv {

struct OutputDocument;

// The placed page as the added content sees it.
struct PlacedFrame {
    std::size_t position = 0;  // in the output, from 0
    Matrix output_base;        // base space → the page's user space
    DrawingPage page;          // final space → the page's user space, the final size
};

struct PageAdditions {
    Bytes content;
    ContentResources resources;
    std::vector<ObjectId> annotations;  // new annotations for the page's /Annots, in order
};

// What the redaction of a page leaves to the content added over it: the redaction objects, painted
// over their areas; the boxes in base space (redactions and erased text) that no word of the text
// layer may fall in; and the words read from the page when it became a picture, which take the place
// of the model's own.
struct RedactionMarks {
    std::vector<const Obj*> boxes;
    std::vector<Rect> hidden;
    std::optional<std::vector<OcrWord>> recognised;
};

// Which of the exported pages this is, for the decorations' texts and page filters.
struct PageNumber {
    std::size_t position = 0;  // from 0
    std::size_t total = 0;
};

// The document's decorations for the page, unless left off, then the caller's items.
Result<std::vector<Drawable>> page_items(OutputDocument& output, const DocumentModel& document,
                                         const PlacedFrame& frame, PageNumber number,
                                         std::vector<Drawable> extras, bool with_decorations);

// Draws the items whose behind_objects is `behind`, in order.
Status draw_items(OutputDocument& output, PageAdditions& additions, std::vector<Drawable>& items, bool behind,
                  const PlacedFrame& frame);

// The redaction objects as filled boxes, turned as they are shown, each with its label.
Status draw_redaction_boxes(OutputDocument& output, const RedactionMarks& marks, const PlacedFrame& frame,
                            PageAdditions& additions);

// Every object but redaction areas, painted or, when the export does not flatten, as annotations;
// an object whose box leaves the page by more than a point is reported "outside" and kept.
// A highlight kept as an annotation over a redaction box carries no text.
Status draw_objects(OutputDocument& output, const PageModel& model, const PlacedFrame& frame,
                    PageAdditions& additions, const RedactionMarks& marks = {});

// The recognised words as invisible text fitted to their boxes, so that the page can be searched;
// none of those under a redaction or an erased text.
Status write_text_layer(OutputDocument& output, const PageModel& model, const PlacedFrame& frame,
                        PageAdditions& additions, const RedactionMarks& marks = {});

}  // namespace qv
