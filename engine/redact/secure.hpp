#pragma once
// Secure redaction of a page: the page drawn to pixels, every area painted black, and one JPEG of
// that put in place of its content and resources, so that nothing the page drew survives in the file.
//
// What bites:
// - The page must carry neither a CropBox nor a Rotate when this runs (the page export sets those
//   after): the painting and the placement take the picture to show the whole media box upright.
// - Only the page and what it reaches are written out for drawing, never the rest of the output, and
//   the page's annotations are left out of the picture: they stay on the page as they are.
// - The page's former content and resources stay in the output unreferenced, for the assembly to
//   prune.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "pdf/geometry.hpp"
#include "pdf/objects.hpp"
#include "raster/page_raster.hpp"
#include "redact/area.hpp"
#include "writer/output_document.hpp"

namespace qv {

// Pixels per point of the picture: 200 dots per inch.
inline constexpr float kSecureScale = 200.0f / 72.0f;
inline constexpr int kSecureJpegQuality = 88;

struct SecureRedaction {
    // The painted picture, RGBA; none when the page could not be drawn and its content was emptied.
    std::optional<PageRaster> raster;
    RectCorners media_box;  // what the picture shows and where it is placed
};

// Draws page 0 of a PDF at a scale, as render_page_raster does; none when it cannot.
using PageRenderer = std::function<std::optional<PageRaster>(ByteView pdf, std::size_t page, float scale)>;

// Turns the page (an object of output.document) into its painted picture. Errors: Pdf when the page
// is not a dictionary, Io when it cannot be written out for drawing, Image when the JPEG cannot be
// made.
Result<SecureRedaction> redact_page_secure(OutputDocument& output, ObjectId page,
                                           std::span<const RedactionArea> areas,
                                           const PageRenderer& render = render_page_raster);

// What a page turned into a picture leaves for its export to write.
struct SecurePage {
    SecureRedaction redaction;
    // Words read from the painted picture, in its pixels (y down), for the invisible text layer;
    // empty when none were asked for or none could be read.
    std::vector<RecognizedWord> words;
    // The picture went to the output's page recognition, whose words the export takes later.
    bool words_pending = false;
};

// Counts the page at `position` among flattenedWithoutText, with a "notSearchable" issue saying why.
void report_not_searchable(ExportReport& report, std::size_t position, const std::string& why);

// redact_page_secure with the report of the export: the page (at `position` in the output) is counted
// among flattenedPages; one that could not be drawn, and so was emptied, gets a "contentRemoved"
// issue and nothing more. When the page has no text
// layer of its own (`has_text_layer`), the painted picture, never the page as it was, goes to the
// output's recogniser (or, when the output has a page recognition, is queued there to be read while
// the export goes on); without one, or when it fails, the page is counted among flattenedWithoutText
// with a "notSearchable" issue.
Result<SecurePage> secure_redact_page(OutputDocument& output, ObjectId page, std::size_t position,
                                      std::span<const RedactionArea> areas, bool has_text_layer,
                                      const PageRenderer& render = render_page_raster);

}  // namespace qv
