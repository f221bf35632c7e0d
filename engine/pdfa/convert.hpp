#pragma once
// Turns an assembled output into PDF/A-2B in place (ISO 19005-2): installed faces for the standard
// fonts its pages name without carrying (font_embedding.hpp), XMP metadata that repeats the document
// information, an sRGB output intent with CMYK painting turned into RGB, only annotations that PDF/A allows,
// each marked for printing, no NeedAppearances, and a file identifier. The header version and the Info
// dictionary stay as they are. A font that has no installed substitute stays without its program: the output
// check reports it.

#include <optional>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

#include "pdf/objects.hpp"

namespace qv {

// What keeps a converted file from conforming, one code a kind (device_colour.hpp lists them): the
// things the conversion found and could not mend. Fonts left without their program are not among
// them; the output check names those.
using PdfaObstacles = std::vector<std::string>;

// catalog and info are the objects the trailer's /Root and /Info name. A missing catalog leaves the
// added objects unreferenced, a missing Info dictionary gives metadata without its entries. None when
// a damaged document stopped the conversion part way; what it did not reach stays as it was.
std::optional<PdfaObstacles> convert_pdfa(QPDF& doc, ObjectId catalog, ObjectId info);

}  // namespace qv
