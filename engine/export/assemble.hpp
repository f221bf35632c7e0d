#pragma once
// The last step of every export, preview, blank source and bundle: the filled output document
// becomes the bytes of a finished PDF (page tree, annotations, bookmarks, page labels, form, catalog,
// document information), saved in memory. Nothing is written to disk here.

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "writer/output_document.hpp"

namespace qv {

struct AssembledExport {
    Bytes bytes;
    ExportReport report;  // the page export's, with pageCount and byteSize set
};

// Consumes the output document; whatever the outcome, it and the sources it holds are released before
// this returns. Fails with InvalidInput "nothing to export" when no page was exported, with a PDF error
// when a page object is not a dictionary, and with Io when saving fails. Finishing steps that this
// build cannot carry out (PDF/A, embedding of written fonts, image recompression, the hardening of
// redacted output) refuse the export with InvalidInput rather than finish it without them.
Result<AssembledExport> assemble_export(OutputDocument output);

// A finished document saved again after a late change, such as links added to its pages: compressed
// with object streams unless the level is None, its streams copied as they are. Errors: Io.
Result<Bytes> save_again(QPDF& doc, CompressionLevel level);

}  // namespace qv
