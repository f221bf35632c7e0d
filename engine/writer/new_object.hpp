#pragma once
// New objects of the output.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "base/bytes.hpp"

namespace qv {

// A new object whose value comes later, through replaceObject. It holds an empty dictionary meanwhile:
// qpdf drops a dictionary entry whose value resolves to null at the moment it is set, so a null would
// lose every reference made to the object before it is filled.
QPDFObjectHandle new_placeholder(QPDF& doc);

// A new stream object of doc holding data, Flate-compressed, with an otherwise empty dictionary.
QPDFObjectHandle new_flate_stream(QPDF& doc, ByteView data);

// A new stream object of doc holding data as it is, for the writer to compress or not.
QPDFObjectHandle new_plain_stream(QPDF& doc, ByteView data);

}  // namespace qv
