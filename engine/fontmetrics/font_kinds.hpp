#pragma once
// The steps of load_font_metrics that depend on the font's /Subtype; each may throw from qpdf on a
// damaged file and leaves what it set so far.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "fontmetrics/font_metrics.hpp"

namespace qv {

// Type1, MMType1, TrueType and any font that names no kind: one byte a code, widths by code.
void read_simple_font(QPDF& doc, const QPDFObjectHandle& font, FontMetrics& metrics);

// Type0: codes by the /Encoding CMap, widths by CID from the descendant CIDFont.
void read_composite_font(QPDF& doc, const QPDFObjectHandle& font, FontMetrics& metrics);

// Type3: glyphs drawn by content streams, measured through /FontMatrix.
void read_type3_font(QPDF& doc, const QPDFObjectHandle& font, FontMetrics& metrics);

}  // namespace qv
