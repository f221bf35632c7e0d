#pragma once
// Existing annotations of an exported page: drawn into its content ("flattened"), removed by the
// sanitize options, or moved with the page when its content is placed anew. They work on the page's
// /Annots, /Contents and /Resources only, never on the document's interactive form.

#include <qpdf/QPDFObjGen.hh>

#include "base/result.hpp"
#include "export/geometry.hpp"

namespace qv {

struct OutputDocument;

// Draws and removes what `flattenExistingAnnotations` (all but links, pop-ups and widgets) and
// `flattenForms` (widgets) ask for, in the page's own coordinates. Hidden and NoView annotations, and
// those without a usable normal appearance, are removed without a trace. The drawing lands after the
// page's own content, which is first put inside "q" … "Q" so that a graphics state it leaves behind
// cannot misplace the appearances. Fails only when the page is not a dictionary.
Status flatten_page_annotations(OutputDocument& output, QPDFObjGen page);

// Removes annotations by kind according to the sanitize options, and unusable /Annots entries
// whatever the options.
Status sanitize_page_annotations(OutputDocument& output, QPDFObjGen page);

// Moves the page's annotations with its content after the content was wrapped with `placement`. On a
// rotated page everything but links is flattened first, since an annotation cannot turn with it.
Status fit_annotations_to_page(OutputDocument& output, QPDFObjGen page, const Matrix& placement,
                               bool rotated);

}  // namespace qv
