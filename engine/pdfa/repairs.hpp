#pragma once
// The smaller mends an archival file needs in what pages bring from their sources, each over the
// whole document: a CIDToGIDMap on every CIDFontType2 font (Identity, the map a font without one is
// read with), font descriptors with their required entries, annotation appearances reduced to the
// normal one, no transfer functions in graphics states, no interpolated images, no actions that
// archival readers refuse, and ICC-based colour spaces whose N is the count of their profile's
// components.

#include <qpdf/QPDF.hh>

namespace qv {

// Changes the document in place. May throw from qpdf on a damaged document: callers guard.
void repair_for_archive(QPDF& doc);

}  // namespace qv
