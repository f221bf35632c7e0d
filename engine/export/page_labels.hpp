#pragma once
// The /PageLabels ranges an export writes when its page numbers ask for them, so that a viewer's page
// box shows the numbers printed on the pages.

#include <cstddef>
#include <vector>

#include "model/decorations.hpp"
#include "writer/output_document.hpp"

namespace qv {

// Pages before the numbering's start keep plain numbers; a Hebrew numbering gives every numbered page
// its numeral as a fixed prefix, since /PageLabels has no Hebrew style (ISO 32000-1, 12.4.2). A range
// that would start past the last of `page_count` pages is left out: a viewer would apply it nowhere
// or reject the whole tree.
std::vector<PageLabelRange> page_label_ranges(const PageNumbering& numbering, std::size_t page_count);

}  // namespace qv
