#pragma once
// Small conversions between the export's values and PDF objects.

#include <optional>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "export/geometry.hpp"

namespace qv {

// A literal string when the text is ASCII, else UTF-16BE with its byte-order mark (ISO 32000-1,
// 7.9.2.2), so that any text survives in a PDF text string.
QPDFObjectHandle text_string_object(std::string_view utf8);

QPDFObjectHandle rect_array(const RectCorners& rect);

// A copy of the object reached through at most 31 references; null when the chain is longer or
// broken.
QPDFObjectHandle resolve_object_copy(QPDF& pdf, const QPDFObjectHandle& object);
// A copy of a dictionary; none for every other type, streams included.
std::optional<QPDFObjectHandle> take_dictionary(QPDFObjectHandle object);

}  // namespace qv
