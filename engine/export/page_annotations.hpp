#pragma once
// The assembly's settling of annotations, once every page has its object: the pending links become
// link annotations, every page comes to own its annotation objects (each pointing back with /P), and
// links to source pages that were never placed are dropped; any other reference to such a page reads
// as null.

#include "base/result.hpp"
#include "writer/output_document.hpp"

namespace qv {

// Turns the output's pending links (emptying the list) into /Link annotations with a /Fit destination
// on their carrying pages; a link whose target is past the last page makes nothing. Fails with a PDF
// error when a carrying page is not a dictionary.
Status add_pending_links(OutputDocument& output);

// For every output page in order: inline annotations become objects of their own; entries that do not
// resolve to a dictionary, and links to source pages that were not placed, are dropped; an annotation
// object that an earlier page already claimed is copied (without /Popup and /Parent); each gets /P and
// each page /Parent = the page-tree root. Fails with a PDF error when a page is not a dictionary.
Status normalise_page_annotations(OutputDocument& output, ObjectId page_tree_root);

// The ids reserved for source pages that were referenced but never placed become null objects.
void null_unplaced_page_ids(OutputDocument& output);

}  // namespace qv
