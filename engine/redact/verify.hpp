#pragma once
// The check of a finished file for anything a reader could still find under a redaction area: text,
// an image that still shows something, an annotation over the area, or content that cannot be read
// (which is never taken for harmless). The bytes are read back as any reader would read them, after
// every finishing step, and each page with areas is walked once by content redaction's collection.
// The pages are found from the page tree alone; a long file's are checked in runs on up to two
// threads, each with a document of its own.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "pdf/content.hpp"
#include "raster/raster_document.hpp"
#include "redact/area.hpp"
#include "redact/plan.hpp"
#include "writer/output_document.hpp"

namespace qv {

// A place where the written file still shows something inside a redacted area.
struct RedactionFinding {
    std::uint64_t page = 0;  // output page index, from 0
    std::string kind;        // "text", "image", "annotation" or "parse"
    std::string detail;
    bool operator==(const RedactionFinding&) const = default;
};

// The areas as checked: each shrunk by this much on every side, so that what only touches an edge
// (antialiasing, a glyph's side bearing) does not count. Areas that vanish are not checked.
inline constexpr float kCheckInset = 0.75f;
std::vector<RedactionArea> check_areas(std::span<const RedactionArea> areas);

// The text and image findings of one collection walk over a page: a glyph more than 30 % of whose
// box lies inside a check area, and each image whose verdict is not clean. The glyphs of the label
// sections that hold the labels the export wrote (`labels`, in the order written) are the export's
// own and pass; the labels are the page's last such sections, so a section of the same name earlier
// in the content, or one whose characters are not a label's, is checked like any other text.
// `accounted`, when given, receives the glyphs a second reading need not report again: those
// reported here and those of the export's labels.
std::vector<RedactionFinding> collected_findings(std::uint64_t page, const RedactionPlan& plan,
                                                 std::span<const std::string> labels = {},
                                                 std::vector<PlacedText>* accounted = nullptr);

// The text findings of a second reading of the page, by a reader that shares nothing with the walk
// (the renderer's own): each glyph but white space more than 30 % of whose box lies inside a check
// area, unless the first reading accounts for a glyph of the same text where it stands. `glyphs`
// none: the page could not be read so, which is a finding too.
std::vector<RedactionFinding> second_reading_findings(const RedactedPage& entry,
                                                      const std::optional<std::vector<PageGlyph>>& glyphs,
                                                      std::span<const PlacedText> accounted);

// A page's content as a checker that reads every page read it: whether its streams decode, and its
// operations when they also parse.
struct ReadContent {
    bool readable = true;
    const std::vector<Operation>* operations = nullptr;
};

// The findings of one page of a loaded file, in the order verify_redactions gives them, from the
// content already read; the walk's fonts are read once into `fonts` for all the pages a caller
// checks with the document. The page must be a dictionary.
// `accounted` as for collected_findings.
std::vector<RedactionFinding> verify_page(QPDF& doc, ObjectId page, const RedactedPage& entry,
                                          const ReadContent& content, FontCache& fonts,
                                          std::vector<PlacedText>* accounted = nullptr);

// The findings of the file's pages that have areas, in the order of `redacted` and within a page
// text, then images, then annotations, then the text a second reading finds; a page whose content
// cannot be read or parsed (its own or a form's) gives a single "parse" finding before the second
// reading's. Pages past the end are passed over. A Pdf error when the
// bytes do not load or a page is not a dictionary.
Result<std::vector<RedactionFinding>> verify_redactions(ByteView pdf, std::span<const RedactedPage> redacted);

}  // namespace qv
