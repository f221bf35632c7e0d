/*
 * Turns a PDF Info dictionary into an XMP metadata packet that declares PDF/A part 2, conformance
 * B. build_xmp_packet supplies the fixed frame and properties fills it: each entry is read as
 * text, then either escaped or, for the two dates, rewritten by pdf_date_to_xmp. An entry that
 * gives no text or no readable date gets no element. The functions share no state.
 */
#include "pdfa/xmp.hpp"

#include <cctype>

#include "pdf/objects.hpp"

namespace qv {
namespace {

// Compares with ASCII digits directly, so the locale has no say and bytes above 127 are simply not
// digits.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Takes two digits at position at, or the fallback when fewer than two are left. For 2024011 and
// at 6 the length 7 is below 8, so the lone digit is dropped.
std::string field(std::string_view digits, std::size_t at, const char* otherwise) {
    return digits.size() >= at + 2 ? std::string(digits.substr(at, 2)) : std::string(otherwise);
}

// The value of key as text; a missing key or a reference reads as empty.
std::string entry_text(QPDFObjectHandle info, const char* key) {
    if (!info.isDictionary() || !info.hasKey(key)) return {};
    QPDFObjectHandle value = info.getKey(key);
    if (value.isIndirect()) return {};
    return object_to_text(value);
}

// Inserts value as it is, so the caller must have escaped it; the same holds for plain.
std::string alt(const char* element, const std::string& value) {
    return std::string("<") + element + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" + value +
           "</rdf:li></rdf:Alt></" + element + ">";
}

std::string plain(const char* element, const std::string& value) {
    return std::string("<") + element + ">" + value + "</" + element + ">";
}

std::string properties(QPDFObjectHandle info) {
    std::string out = "<dc:format>application/pdf</dc:format>";
    const auto text = [&](const char* key) { return xml_escape(entry_text(info, key)); };
    if (auto v = text("/Title"); !v.empty()) out += alt("dc:title", v);
    // The whole author entry becomes one list item, even if it names several people.
    if (auto v = text("/Author"); !v.empty())
        out += "<dc:creator><rdf:Seq><rdf:li>" + v + "</rdf:li></rdf:Seq></dc:creator>";
    if (auto v = text("/Subject"); !v.empty()) out += alt("dc:description", v);
    if (auto v = text("/Keywords"); !v.empty()) out += plain("pdf:Keywords", v);
    if (auto v = text("/Producer"); !v.empty()) out += plain("pdf:Producer", v);
    if (auto v = text("/Creator"); !v.empty()) out += plain("xmp:CreatorTool", v);
    // Dates need no escaping, since the result holds just digits and the marks - T : + Z.
    if (auto v = pdf_date_to_xmp(entry_text(info, "/CreationDate"))) out += plain("xmp:CreateDate", *v);
    if (auto v = pdf_date_to_xmp(entry_text(info, "/ModDate"))) out += plain("xmp:ModifyDate", *v);
    return out;
}

}  // namespace

// Works character by character in one pass, so the ampersand of an inserted entity is never
// escaped again.
std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> pdf_date_to_xmp(std::string_view date) {
    if (date.starts_with("D:")) date.remove_prefix(2);
    std::size_t run = 0;
    while (run < date.size() && is_digit(date[run])) ++run;
    // Without a full year there is no date; later fields have fallbacks, the year has none.
    if (run < 4) return std::nullopt;
    const std::string_view digits = date.substr(0, run);
    std::string out = std::string(digits.substr(0, 4)) + "-" + field(digits, 4, "01") + "-" +
                      field(digits, 6, "01") + "T" + field(digits, 8, "00") + ":" + field(digits, 10, "00") +
                      ":" + field(digits, 12, "00");
    if (run == date.size()) return out;
    const char zone = date[run];
    // Whatever follows the Z, such as 00'00', is ignored.
    if (zone == 'Z') return out + "Z";
    if (zone != '+' && zone != '-') return out;
    // Collects digits and skips apostrophes: 02'00' becomes 0200, then 02:00, while 05 alone
    // becomes 05:00.
    std::string offset;
    for (const char c : date.substr(run + 1))
        if (is_digit(c)) offset += c;
    return out + zone + field(offset, 0, "00") + ":" + field(offset, 2, "00");
}

std::string build_xmp_packet(const QPDFObjectHandle& info) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\""
           " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
           " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
           "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>\n" +
           properties(info) +
           "\n</rdf:Description></rdf:RDF></x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

}  // namespace qv
