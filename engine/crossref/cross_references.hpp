#pragma once
// Links from the mentions of exhibits in a finished bundle to the exhibits: the pages searched are
// read back from the bundle's bytes, each mention of a target's prefix and label gets an invisible
// link over it that jumps to the target's page, and the file is saved again. A mention on the
// target's own page is not linked.

#include <cstddef>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv {

struct CrossRefTarget {
    std::string prefix;  // such as נספח
    std::string label;   // such as 3 or א/2
    std::size_t page = 0;
};

struct CrossLinked {
    Bytes bytes;
    std::size_t links = 0;
};

struct CrossRefRequest {
    std::vector<std::size_t> scan_pages;  // page indices, in page-tree order from 0
    std::vector<CrossRefTarget> targets;
    bool compress = true;  // save with object streams, as a compressed export does
};

// Without scan pages, targets or any mention found the bytes come back as they were, not parsed or
// saved again. Pages and targets out of range, and pages without text, are passed over. Errors: the
// PDF error of bytes that do not parse or of a searched page that is not a dictionary, and the
// error of saving.
Result<CrossLinked> link_cross_references(Bytes bytes, const CrossRefRequest& request);

}  // namespace qv
