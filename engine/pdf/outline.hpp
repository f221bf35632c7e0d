#pragma once
// Bookmarks (the document outline, ISO 32000 12.3.3).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

namespace qv {

// Where a bookmark shows its page (ISO 32000-1, 12.3.2.2, /XYZ): the point put at the window's top
// left corner, each coordinate in the source page's user space, and the zoom; one that is absent
// keeps the viewer's.
struct OutlineView {
    std::optional<float> left, top, zoom;
};

struct OutlineNode {
    std::string bookmark_title;
    std::vector<OutlineNode> children;
    std::uint64_t target_page = 0;    // output page index
    bool expanded = false;            // shows its children
    std::optional<OutlineView> view;  // none: the page's top, at the viewer's zoom
};

// Where a source page landed in the output: its first placement's output page index, or none when the
// page was not exported.
using OutputPageOf = std::function<std::optional<std::uint64_t>(std::size_t source_page_index)>;

// The source's bookmarks in outline order, each pointed at an output page. A bookmark whose destination
// (/Dest, or a /GoTo action; named destinations are looked up) is not exported, or that has none, takes
// the target of its first child that has one; when none of its children has one either it is left out
// with them. Cycles and shared items in a damaged outline are read once; at most 64 levels. Never fails:
// no outline gives an empty list.
std::vector<OutlineNode> read_outline(QPDF& source, const OutputPageOf& output_page_of);

}  // namespace qv
