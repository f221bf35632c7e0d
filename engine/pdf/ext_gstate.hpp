#pragma once
// Shared ExtGState dictionaries for opacity and blending (ISO 32000 8.4.5, 11.3.5).

#include <compare>
#include <map>

#include <qpdf/QPDF.hh>

#include "base/result.hpp"
#include "pdf/objects.hpp"

namespace qv {

enum class BlendMode { Normal, Multiply, Saturation };

// Opacities in thousandths: requests that round alike share one dictionary.
struct ExtGStateKey {
    int fill_milli = 1000;
    int stroke_milli = 1000;
    BlendMode mode = BlendMode::Normal;
    auto operator<=>(const ExtGStateKey&) const = default;
};

// One per output document; the output document keeps it.
using ExtGStateCache = std::map<ExtGStateKey, ObjectId>;

// The ExtGState with /ca fill and /CA stroke (clamped to 0..1, NaN as 1, rounded to thousandths) and,
// for Multiply and Saturation, /BM: made in doc on first use and remembered in cache.
Result<ObjectId> ext_gstate_for(QPDF& doc, ExtGStateCache& cache, float fill_opacity, float stroke_opacity,
                                BlendMode mode = BlendMode::Normal);

}  // namespace qv
