#pragma once
// The output's interactive form (ISO 32000-1, 12.7), merged from the forms of the held sources.
//
// A field reaches the output only through a widget on an exported page: fields and widgets whose pages
// were left out are removed from every field tree that the copied widgets reach, and become null for
// anything else that still names them (a calculation order, a reset action), so no value of a page
// that was not exported is in the file.

#include <qpdf/QPDFObjectHandle.hh>

#include "writer/output_document.hpp"

namespace qv {

// Prunes the field trees (always), then, unless the export removes or flattens forms, sets the
// catalog's /AcroForm: the first source form's entries with the surviving fields of every source.
// /XFA goes when a page was redacted or a field was dropped, /CO when scripts are removed. Reads what
// it can and never fails.
void write_interactive_form(OutputDocument& output, QPDFObjectHandle catalog);

}  // namespace qv
