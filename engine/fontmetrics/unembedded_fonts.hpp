#pragma once
// Which fonts a page draws with but does not carry: the output check's "font" findings. Only the
// standard 14 fonts may be left out of a file (ISO 32000-1, 9.6.2.2), and PDF/A allows none.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace qv {

// A font that a page draws with but whose program the file does not hold; the output check reports
// it as an issue "font" with the name as its detail.
struct FontFinding {
    std::uint64_t page = 0;
    std::string name;  // without a subset prefix; "(unnamed font)" when the font names none
};

// The state of one document's walk, shared by all its pages: a font name is reported once, on the
// first page that uses it, and a form XObject or pattern is entered once, which also ends
// self-reference.
struct FontCheck {
    bool strict = false;  // report the standard 14 fonts too
    std::unordered_set<std::string> reported_names{};
    std::set<QPDFObjGen> visited_forms{};
    std::vector<FontFinding> findings{};
};

// Walks a resources dictionary: its fonts, then the resources of the XObjects and then of the tiling
// patterns it names, depth first; callers pass annotation appearances' resources themselves. Type3 resources
// are not examined. Never throws on broken structures; a font whose descriptor cannot be read counts as not
// embedded. qpdf may still throw on a damaged file: callers guard the call.
void find_unembedded_fonts(QPDF& pdf, QPDFObjectHandle resources, std::uint64_t page, FontCheck& check);

}  // namespace qv
