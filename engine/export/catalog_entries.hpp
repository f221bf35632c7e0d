#pragma once
// The catalog's bookmarks and page labels, written by the assembly after the page tree.

#include <qpdf/QPDFObjectHandle.hh>

#include "writer/output_document.hpp"

namespace qv {

// /Outlines and /PageMode /UseOutlines from the output's own outline (a builder's), or, when it has
// none and the export keeps bookmarks, from the held sources' outlines in order. Only bookmarks of
// exported pages come from a source. A builder's target past the last page points at the last page.
// Takes the outline out of the output; writes nothing when there are no bookmarks.
void write_outline(OutputDocument& output, QPDFObjectHandle catalog);

// /PageLabels from the output's ranges (taken out of it), sorted by start page; a range that starts
// past the last page is left out.
void write_page_labels(OutputDocument& output, QPDFObjectHandle catalog);

}  // namespace qv
