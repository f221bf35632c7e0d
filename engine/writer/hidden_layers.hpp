#pragma once
// Content and annotations of optional-content layers that a source's default view hides are left out
// of its exported pages, so what the user never saw is not carried into the output.

#include "pdf/layers.hpp"
#include "writer/output_document.hpp"

namespace qv {

// The source's hidden groups (source numbering), worked out on first use and kept for the export.
const HiddenGroups& source_hidden_groups(OutputDocument& output, HeldSource& source);

// The output ids of those groups that were imported; groups never imported are left out.
HiddenGroups map_hidden_groups(const HiddenGroups& source_groups, const ObjectIdMap* map);

// Removes from the output page the annotations whose /OC is hidden and the content that hidden layers
// paint. Nothing changes when the set is empty or nothing on the page is hidden; content that cannot
// be read or parsed is left as it is.
void apply_hidden_layers(OutputDocument& output, ObjectId page, const HiddenGroups& hidden);

}  // namespace qv
