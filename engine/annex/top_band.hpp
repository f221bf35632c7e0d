#pragma once
// Whether the top band of a page, as it will be exported, has content a stamp would cover: the
// page's own rotation, crop and resize are applied before looking, so what the user turned or cut
// into the band is what counts.

#include <utility>

#include "model/document.hpp"
#include "source/registry.hpp"

namespace qv {

// The width and height of a page as the bundle exports it before any fitting: its source page box or
// its crop, its resize, turned by its rotation; A4 when its source is not open.
std::pair<float, float> exported_page_size(const SourceRegistry& sources, const PageModel& page);

// Covered when an object reaches into the band, or more than max(2, raster width / 200) dark pixels
// (red + green + blue below 600) lie in the band of a render at scale 0.5. A page whose source is
// not open or does not render counts as covered.
bool top_band_covered(const SourceRegistry& sources, const PageModel& page, float band);

// The share of a source page's pixels, rendered at scale 0.35 on white, whose red + green + blue is
// below 705; none when it does not render.
std::optional<double> page_ink_ratio(const SourceRegistry& sources, const PdfPageRef& ref);

// Whether the source page shows a letter or digit, visibly or not: a page of text is not blank however
// little of its area the text inks (a tall poster, text set small). False when the source is not open.
bool page_shows_text(const SourceRegistry& sources, const PdfPageRef& ref);

}  // namespace qv
