#pragma once
// The pages of an open document in page order, read as a source's pages are when it opens.

#include <qpdf/QPDF.hh>

#include <optional>
#include <vector>

#include "base/result.hpp"
#include "source/source.hpp"

namespace qv {

// Only the objects of the page tree are parsed, where qpdf's own walk would parse every object of
// each object stream it reaches: most of a long file. None when a page is not an indirect object;
// qpdf's walk then repairs the tree. Errors: Pdf for a tree that cannot be read.
Result<std::optional<std::vector<SourcePage>>> read_page_objects(QPDF& pdf);

}  // namespace qv
