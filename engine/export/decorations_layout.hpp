#pragma once
// A document's page numbers, header, footer and watermark laid out for one page as drawable items,
// in the order watermark image, watermark text, header (left, centre, right), footer (left, centre,
// right), page number. The export draws them and the interface's preview shows the same items.
// Positions are in the finished page's space: top-left origin, y down, points.

#include <vector>

#include "base/result.hpp"
#include "export/decoration_template.hpp"
#include "export/drawable.hpp"
#include "export/page_ranges.hpp"
#include "fonts/registry.hpp"
#include "model/decorations.hpp"

namespace qv {

struct DecorationPage {
    TemplateValues values;
    float width = 0, height = 0;
};

// A text whose font cannot be loaded is laid out in the default font. Errors: a Font error when no
// font can be loaded at all. `ranges` keeps the page-range texts read for the pages before.
Result<std::vector<Drawable>> layout_decorations(const FontRegistry& fonts, const Decorations& decorations,
                                                 const DecorationPage& page, PageSetCache& ranges);

}  // namespace qv
