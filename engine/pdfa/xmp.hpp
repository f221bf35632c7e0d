#pragma once
// The XMP packet of a PDF/A-2B file: the document information once more, as the catalog's /Metadata,
// declaring part 2, conformance B (ISO 19005-2 6.6).

#include <optional>
#include <string>
#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

namespace qv {

// The packet as UTF-8, from the Info dictionary's Title, Author, Subject, Keywords, Producer, Creator,
// CreationDate and ModDate; an entry that is empty, or a date that does not read, is left out.
std::string build_xmp_packet(const QPDFObjectHandle& info);

// A PDF date ("D:YYYYMMDDHHmmSS+HH'mm'", any tail of it after the year left out) as an XMP date;
// none when it does not begin with four digits. Values are not checked: month 13 stays 13.
std::optional<std::string> pdf_date_to_xmp(std::string_view date);

// & < > and " as XML entities.
std::string xml_escape(std::string_view text);

}  // namespace qv
