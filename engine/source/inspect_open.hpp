#pragma once
// What load_source finds in a document when it opens it; internal to the source module. Each call may
// throw qpdf's exceptions; load_source runs them under guard_pdf.

#include <qpdf/QPDF.hh>

#include <string>

namespace qv::detail {

// Signature fields that hold a signature value.
bool has_signatures(QPDF& pdf);

// An interactive form with at least one field.
bool has_forms(QPDF& pdf);

// The Info /Title as UTF-8, or empty.
std::string document_title(QPDF& pdf);

}  // namespace qv::detail
