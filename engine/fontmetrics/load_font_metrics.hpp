#pragma once
// Reading FontMetrics from a font dictionary of a source document.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "fontmetrics/font_metrics.hpp"

namespace qv {

// The font's metrics from its /ToUnicode, its widths (/Widths with /FirstChar, /W and /DW of a CIDFont,
// a standard font's published widths when it has none), /Encoding with /Differences or an embedded
// CMap, /FontDescriptor and, for Type3, /FontMatrix and /FontBBox. Never fails and never throws: an
// entry that is missing, mistyped, damaged or unsupported keeps its default. Reads the document only,
// so threads may each read their own document at once; build a font's record once and share it.
FontMetrics load_font_metrics(QPDF& doc, QPDFObjectHandle font);

}  // namespace qv
