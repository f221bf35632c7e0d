#pragma once
// One document as the interface edits it and sends it whole with every export and render. The
// back-end keeps no model between commands.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/decorations.hpp"
#include "model/geometry.hpp"
#include "model/page_object.hpp"

namespace qv {

// The most pages a document made here holds. A model beyond it would cost gigabytes and minutes before
// its first page is drawn (a million blank pages took 4.6 GB and 75 s).
inline constexpr std::uint64_t max_document_pages = 100'000;

// The sides of a page made here, in points: the range every PDF reader takes (ISO 32000-1, Annex C.2).
inline constexpr float min_page_side = 3;
inline constexpr float max_page_side = 14'400;

// {"kind": "pdf", "sourceId", "pageIndex"}: a page of a registered source, counted from 0.
struct PdfPageRef {
    std::string source_id;
    std::uint64_t page_index = 0;
};

// {"kind": "blank", "width", "height"}: an empty page of that size in points.
struct BlankPage {
    float width = 0;
    float height = 0;
};

using PageSource = std::variant<PdfPageRef, BlankPage>;

// The size in points a page is fitted into, keeping its aspect ratio, centred.
struct PageResize {
    float width = 0;
    float height = 0;
};

// `rect` is in base space; `remove_outside` also redacts what lies outside it.
struct CropSpec {
    Rect rect;
    bool remove_outside = false;
};

// A recognised word: its box in base space. Keys x and text are required, the rest default to 0.
struct OcrWord {
    std::string text;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    float rotation = 0;
};

// Texts for the output's Info dictionary and XMP; an absent member leaves the value as it is.
struct MetadataEdit {
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> subject;
    std::optional<std::string> keywords;
};

// Keys: id and source are required; rotation 0 (degrees, a multiple of 90 added to the source
// page's own /Rotate), objects [], resize and crop null, ocr absent.
struct PageModel {
    std::string id;
    PageSource source;
    std::int32_t rotation = 0;
    std::vector<Obj> objects;
    std::optional<PageResize> resize;
    std::optional<CropSpec> crop;
    std::optional<std::vector<OcrWord>> ocr;
};

// Keys: id, name and pages are required; decorations {} and metadata null.
struct DocumentModel {
    std::string id;
    std::string name;
    std::vector<PageModel> pages;
    Decorations decorations;
    std::optional<MetadataEdit> metadata;
};

}  // namespace qv
