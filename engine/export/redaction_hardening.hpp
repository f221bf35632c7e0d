#pragma once
// What an output with redacted pages must not carry besides its pages' content: resources that
// only removed drawing used, and scripts, automatic actions, attached files and the metadata of
// single objects. Both only drop entries; what nothing reaches then is left out when the file is
// saved.

#include <qpdf/QPDF.hh>

#include <string>
#include <vector>

#include "pdf/objects.hpp"
#include "writer/output_document.hpp"

namespace qv {

// On every output page, the XObject, Pattern, Shading and ExtGState entries of its own resources
// that its content (and the forms without resources of their own that it draws) no longer names
// are dropped; a page with changes gets a direct dictionary of its own. The forms and tiling
// patterns that stay, and the appearances of the pages' annotations, have their own resources
// pruned the same way, so an image that only a removed drawing used is kept by nothing. Whatever
// cannot be read is left as it is.
void prune_unused_resources(OutputDocument& output);

// Additional actions, JavaScript actions wherever they stand (directly, by reference, along /Next
// chains), the scripts of script actions, the metadata of every object but the catalog and the files
// of attachment annotations, in every object of the document; then the catalog's open action and
// name tree.
void strip_active_content(QPDF& doc, ObjectId catalog);

// The scrub of the redacted texts' words (scrub_document) and strip_active_content in one walk of the
// objects, each object scrubbed and then stripped: the file is the one the two walks in turn make.
// A failure of the stripping ends it silently, one of the scrub is thrown, as each does alone.
void scrub_and_strip(QPDF& doc, ObjectId catalog, const std::vector<std::string>& redacted_texts);

}  // namespace qv
