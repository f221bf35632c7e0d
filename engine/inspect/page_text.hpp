#pragma once
// The text of one page, glyph by glyph with its box: content redaction's walk in collection, with
// no areas. Each piece is one character code shown, in drawing order (a form's pieces where it is
// drawn), its box the glyph's cell in the page's default user space (points, y upward), as the
// content places it: not moved to the page box's corner, not turned by the page's rotation.

#include <vector>

#include <qpdf/QPDF.hh>

#include "base/result.hpp"
#include "pdf/objects.hpp"
#include "redact/plan.hpp"

namespace qv {

// Never fails: content that cannot be read or parsed gives no pieces. The page's resources are
// those a reader finds, inherited from the page tree when the page has none of its own. A caller that
// reads many pages of one document may keep their fonts in `fonts`, read once for all of them.
std::vector<PlacedText> extract_page_text(QPDF& doc, ObjectId page, FontCache* fonts = nullptr);

// What one reading of a page for the command may take. A page of real text holds some tens of
// thousands of glyphs; a file of a few kilobytes can hold millions of text operations, or a form that
// draws its text thousands of times, and would hold the call for a minute and a gigabyte.
inline constexpr std::size_t kMaxPageTextGlyphs = 200'000;
inline constexpr std::size_t kMaxPageTextDecoded = std::size_t{256} << 20;

// As extract_page_text, within those bounds: a page that passes them is an error, not a part of its
// text. Content that cannot be read or parsed still gives no pieces.
Result<std::vector<PlacedText>> read_page_text(QPDF& doc, ObjectId page);

}  // namespace qv
