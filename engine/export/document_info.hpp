#pragma once

#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

#include "writer/output_document.hpp"

namespace qv {

// The output's /Info: the first held source's Title, Author, Subject, Keywords, Creator and
// CreationDate; then the metadata edit's non-empty texts; Producer "Quirevale", ModDate `now` and,
// when no CreationDate came from the source, CreationDate `now`. An export that removes metadata
// writes the edit's texts alone (an empty dictionary without an edit). `now` is a PDF date such as
// "D:20260102030405".
QPDFObjectHandle document_info(OutputDocument& output, std::string_view now);

}  // namespace qv
