#pragma once
// Puts a page's content streams between "q" and enough "Q" to undo every save the content leaves
// open, so that what is appended after them starts from the page's default graphics state. Content
// may legally end with saves still open (ISO 32000-1, 8.4.2 only asks that q and Q pair within a
// stream's reach), and a single "Q" would then leave its transform in force.

#include <qpdf/QPDF.hh>

#include "base/result.hpp"

namespace qv {

// Fails when the page is not a dictionary. Content that cannot be decoded is wrapped with one "Q".
Status isolate_page_content(QPDF& pdf, QPDFObjGen page);

}  // namespace qv
