#pragma once
// The page table recorded when a source opens: every page's object id and geometry, in page order.
// Internal to the source module.

#include <qpdf/QPDF.hh>

#include <optional>
#include <vector>

#include "base/result.hpp"
#include "source/source.hpp"

namespace qv::detail {

// Walks the page tree of `pdf`, parsing only the objects of the tree even where they lie in object
// streams (qpdf alone would parse every object of each stream it reaches, most of a long document).
//
// None when a page is not an indirect object: such a tree must be repaired and saved again before
// its pages can be named by object id.
Result<std::optional<std::vector<SourcePage>>> record_page_table(QPDF& pdf);

}  // namespace qv::detail
