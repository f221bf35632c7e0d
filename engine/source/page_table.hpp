#pragma once
// The page table recorded when a source opens: every page's object id and geometry, in page order.
// Internal to the source module.

#include <qpdf/QPDF.hh>

#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "source/source.hpp"

namespace qv::detail {

// Walks the page tree of `pdf`, which is opened on `bytes`. Large documents are walked by several
// threads, each on its own QPDF over the same bytes: qpdf parses a whole object stream to reach one
// page, and that parsing is most of the time an open takes.
//
// None when a page is not an indirect object: such a tree must be repaired and saved again before
// its pages can be named by object id.
Result<std::optional<std::vector<SourcePage>>> record_page_table(QPDF& pdf, const SharedBytes& bytes);

}  // namespace qv::detail
