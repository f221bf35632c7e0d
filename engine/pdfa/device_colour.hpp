#pragma once
// An archival file's device colours are those of its output intent: sRGB here, so CMYK painting is
// turned into RGB (r = (1 - c)(1 - k), and so for green and blue): the k and K operators, colours set in
// a DeviceCMYK space given by name or as a resource, CMYK image samples (JPEG ones too), the CMYK
// palettes of indexed spaces, the functions of shadings and of the tint transforms of spot colours
// (calculator, exponential, sampled and stitching ones), and transparency groups' blending spaces.
// What cannot be turned this way is named for the report.

#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

namespace qv {

// Changes the document in place; answers a code for each kind of CMYK painting left in it:
// "pdfa.cmykShading" (a shading in DeviceCMYK whose colours are not one function of those kinds),
// "pdfa.cmykAlternate" (a separation or DeviceN space falling back on DeviceCMYK through another
// function), "pdfa.cmykImage" (CMYK samples that could not be read),
// "pdfa.cmykInlineImage", "pdfa.cmykSpace" (a CMYK space named anywhere else) and "pdfa.unreadContent"
// (content that could not be read to turn its colours); empty when none is left. May throw from qpdf on a
// damaged document: callers guard.
std::vector<std::string> paint_cmyk_in_rgb(QPDF& doc);

}  // namespace qv
