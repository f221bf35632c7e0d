#pragma once
// What one walk of a page's content under redaction areas is asked to do, and what it found. The
// caller builds a plan per page and purpose, passes it through the walk of the page and of every form
// it enters, and reads it afterwards.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>

#include "fontmetrics/font_metrics.hpp"
#include "redact/area.hpp"

namespace qv {

enum class RedactionPurpose {
    Redact,   // remove everything drawn inside the areas; collect the text removed
    Erase,    // remove only the text whose glyphs' centres lie inside the areas (text edits)
    Collect,  // change nothing: record every glyph and examine every image drawn over an area
};

// What the pixels of an image under the areas still show.
enum class ImageCheck : std::uint8_t {
    Clean,      // nothing under the areas but the redaction fill
    Content,    // something else
    Unchecked,  // the image cannot be decoded, or its placement cannot be inverted
};

// An image drawn over an area, as collection finds it.
struct ImageVerdict {
    std::string name;  // the XObject's resource name as UTF-8, or "inline"
    RectCorners bounds;
    ImageCheck check = ImageCheck::Unchecked;
};

// The marked-content tag inside which the export writes a redaction box's label.
inline constexpr const char* kRedactionLabelTag = "/QvRedactLabel";

// One glyph as collection records it, in the page's user space.
struct PlacedText {
    std::string text;  // UTF-8, empty when the font does not say
    RectCorners box;
    // The page's own label sections (kRedactionLabelTag opened by BMC in the page's content, not a
    // form's) counted from 0 in content order: the innermost one the glyph stands in, or -1.
    int label_section = -1;
};

// Fonts are read once per font object for a page and the forms it draws.
using FontCache = std::map<QPDFObjGen, std::shared_ptr<const FontMetrics>>;

struct RedactionPlan {
    std::vector<RedactionArea> areas;
    RedactionPurpose purpose = RedactionPurpose::Redact;
    // Where references resolve, and where the walk adds the objects it rewrites (never changing one
    // in place, so that other pages that draw it keep it). Borrowed; untouched in collection.
    QPDF* document = nullptr;
    FontCache font_cache;
    // When set, fonts are read into this cache instead, kept by the caller for every page of the same
    // document: most pages of a long file use the same few fonts. Borrowed.
    FontCache* shared_fonts = nullptr;

    // Raised when the content holds something the walk cannot remove safely: the caller must then
    // turn the page into an image (or, erasing, report that it could not). Never lowered.
    bool needs_raster = false;
    // Why, one short phrase each, in the order met.
    std::vector<std::string> raster_reasons;
    // Some operation has more operands than its operator takes, and readers disagree on what it
    // draws (OperandReading::Disputed): the page holds something that not every viewer shows.
    bool disputed_reading = false;

    // Redaction: the text of each run of consecutive removed glyphs, for the scrub of the file.
    std::vector<std::string> removed_texts;
    std::string removed_run;  // the run being built
    // The glyphs removed though most of their box lies outside every area (an area that crosses them
    // thinly), which the check of the file reports.
    std::vector<std::string> removed_outside;

    // Collection: every glyph, and a verdict for every image drawn over an area.
    std::vector<PlacedText> collected_text;
    // The shapes of the collected glyphs turned neither level nor by a quarter, whose boxes hold
    // room their shapes do not, by their place in collected_text.
    std::map<std::size_t, GlyphShape> collected_shapes;
    // The most glyphs collected; the walk stops, with `collection_full` set, at the next one.
    std::size_t max_collected = SIZE_MAX;
    bool collection_full = false;
    std::vector<ImageVerdict> image_verdicts;
    // The marked-content sections open in the page's content, innermost last: a label section's
    // number, -1 for any other.
    std::vector<int> open_sections;
    int label_sections = 0;

    int forms_walked = 0;  // bounds the work of forms that draw each other

    // Set by a caller that has no use for a walk that needs the raster or would add an object (it
    // walks such a page again where objects may be added): the walk then raises the raster instead
    // of adding one, and stops at the first raise.
    bool stop_when_raised = false;

    void raise_raster(std::string reason) {
        needs_raster = true;
        raster_reasons.push_back(std::move(reason));
    }
};

}  // namespace qv
