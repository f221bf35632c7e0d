#pragma once
// Page content turned gray: colour operators rewritten to DeviceGray by luma, and the images, forms
// and Type3 glyphs the content paints replaced by gray copies. What cannot be reached this way (shadings,
// patterns, Lab, spot colours, annotation appearances) is left to the export's grey overlay.

#include <map>
#include <optional>
#include <set>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/content.hpp"
#include "pdf/objects.hpp"

namespace qv {

// What one document's conversion has already done, shared by all its pages: an image or form that
// many pages paint is converted once. An empty value: it stays as it is.
struct GrayscaleCache {
    std::map<ObjectId, std::optional<ObjectId>> images;
    std::map<ObjectId, std::optional<ObjectId>> forms;
    std::map<ObjectId, std::optional<ObjectId>> fonts;  // Type3 fonts, whose glyphs are content
    std::set<ObjectId> in_progress;                     // ends a form or glyph that paints itself
};

struct GrayContent {
    std::vector<Operation> operations;
    bool changed = false;
};

// The operations with their colours gray. resources (a direct dictionary of doc) is where the
// content's names are looked up and where the gray images and forms are named; it is changed in place.
// New objects go into doc. Never fails: what cannot be read stays as it is.
GrayContent grayscale_content(QPDF& doc, GrayscaleCache& cache, std::vector<Operation> operations,
                              const QPDFObjectHandle& resources, int depth = 0);

// The page's content through grayscale_content: when it changed, the page's /Contents becomes one new
// stream and its /Resources a direct copy with the gray names, and the answer is true. Content that
// cannot be read, parsed or written leaves the page as it is.
bool grayscale_page(QPDF& doc, GrayscaleCache& cache, ObjectId page);

}  // namespace qv
