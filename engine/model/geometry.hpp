#pragma once
// Small geometric records of the document model. Boxes of page objects, crops and OCR words are in
// the page's base space: points from the top-left corner of the page's initial visible box, y down.

namespace qv {

struct Rect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
};

// A point; the interface writes it as the array [x, y].
struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};

}  // namespace qv
