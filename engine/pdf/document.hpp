#pragma once
// Making and opening qpdf documents.

#include <memory>
#include <string_view>

#include <qpdf/QPDF.hh>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv {

// A new, empty document with header version 1.7: no objects, an empty trailer, and the next new object
// takes number 1. The caller builds the catalog and sets the trailer's /Root itself.
std::unique_ptr<QPDF> new_document_v17();

// A document parsed from bytes that must outlive it (qpdf reads them lazily, without a copy). Warnings
// are kept quiet; a file that qpdf cannot open at all is a PDF error. A password is tried for
// encrypted files (empty: none).
Result<std::unique_ptr<QPDF>> open_document(ByteView bytes, std::string_view description,
                                            std::string_view password = {});

}  // namespace qv
