#pragma once
// The PDF under construction during one export, and everything the export of its pages gathers for
// the assembly: the pages in output order, the lists that become the outline, the page labels and the
// link annotations, the redaction record, the report, the sources whose pages were copied and the
// maps that make every source object be copied once.
//
// One is made by begin_output for every export, preview, blank source and bundle; the page export
// fills it; assemble_export consumes it. It belongs to one thread for its whole life (its QPDF is not
// thread-safe), and it is moved, never copied. Releasing one without assembling writes nothing and
// lets go of the sources it holds.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "images/gray_content.hpp"
#include "model/export_options.hpp"
#include "pdf/ext_gstate.hpp"
#include "pdf/geometry.hpp"
#include "pdf/layers.hpp"
#include "pdf/objects.hpp"
#include "pdf/outline.hpp"
#include "source/registry.hpp"
#include "writer/export_report.hpp"

namespace qv {

struct FontMetrics;

struct FontUsage;       // what the embedding of one system font needs; kept by the text writer
class PageSetCache;     // the page-range texts of the decorations, read once per export
class PageRecognition;  // reads page pictures on threads of its own

// Source object id → the output object that stands for it, one map per source and export, so that an
// object that many pages reference is copied once.
using ObjectIdMap = std::map<ObjectId, ObjectId>;

// The record of one exported page. The assembly reads only page_id.
struct OutputPage {
    ObjectId page_id;
    Matrix transform;         // maps the page model's final space onto the page's user space
    float display_width = 0;  // the page as shown: swapped for a page turned by 90 or 270 degrees
    float display_height = 0;
    Matrix placement;  // the source page's user space onto this page's: identity where it kept its own
};

// A link annotation to be made by the assembly, when every page has its object.
struct PendingLink {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // in the carrying page's user space
    ObjectId page_id;                      // the carrying page
    std::uint64_t target_page = 0;         // output page index; past the last page, no link is made
};

// One range of /PageLabels (ISO 32000-1, 12.4.2).
struct PageLabelRange {
    std::string prefix;  // UTF-8, possibly empty
    std::uint64_t start_page = 0;
    std::uint64_t first_number = 1;
    std::optional<char> numbering_style;  // 'D', 'R', 'r', 'A' or 'a'; none for a prefix-only range
};

// One redaction rectangle in a page's user space, in points.
using RedactionArea = RectCorners;

struct RedactedPage {
    std::size_t page = 0;  // output page index
    std::vector<RedactionArea> areas;
    // The labels the export wrote over the page's redaction boxes, in the order written.
    std::vector<std::string> labels;
    // The text of glyphs removed though most of their box lies outside the areas, which the check
    // reports.
    std::vector<std::string> removed_outside{};
};

// A page turned into pixels and handed to text recognition: straight RGBA, rows from the top.
struct RecognitionImage {
    ByteView rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t position = 0;  // the page's place in the output, from 0
};

struct RecognizedWord {
    std::string text;
    float x = 0, y = 0, w = 0, h = 0;  // in image pixels, y downward
    // Clockwise degrees by which the box, turned about its centre, covers the word: how far a
    // sideways or upside-down scan is turned from upright.
    float rotation = 0;
};

using OcrRecognizer = std::function<Result<std::vector<RecognizedWord>>(const RecognitionImage&)>;

// A source whose pages were copied. The export reads it through a QPDF of its own, opened on the
// source's immutable bytes, because QPDF objects must not be shared between threads; streams copied
// into the output keep reading their data from it until the output is saved.
struct HeldSource {
    std::string id;
    SourceHandle handle;
    std::unique_ptr<QPDF> pdf;
    // The /Dests name tree, read whole on first use: a document with many links looks names up
    // thousands of times.
    std::optional<std::map<std::string, QPDFObjectHandle>> destination_names;
    // What the source's structure says its objects are, worked out on first import: a dictionary
    // is a page, a node of the page tree or an annotation by where it stands, never by a key it holds.
    struct Roles {
        ObjectIdSet pages;        // what the page tree reaches
        ObjectIdSet page_tree;    // the /Parent chains of those pages, and the nodes of the tree above them
        ObjectIdSet annotations;  // what the pages' /Annots and the annotations' /Popup name
    };
    std::optional<Roles> roles;
};

// Orders (source id, x) keys, and finds them by (string_view, x) without copying the id.
struct SourceKeyLess {
    using is_transparent = void;

    template <typename L, typename R>
    bool operator()(const L& l, const R& r) const {
        const std::string_view left = l.first, right = r.first;
        if (left != right) return left < right;
        return l.second < r.second;
    }
};

struct OutputDocument {
    OutputDocument(SourceRegistry& registry, AssetStore& assets, ExportOptions options);
    OutputDocument(OutputDocument&&) noexcept = default;
    OutputDocument& operator=(OutputDocument&&) = delete;

    // Declared before the document, so they outlive it: its copied streams read from their QPDFs, and
    // releasing a source while the output still refers to its objects is several times slower.
    std::vector<std::unique_ptr<HeldSource>> held_sources;  // one per source id, in order of first use

    // Every object added takes the highest number in use plus one, generation 0.
    std::unique_ptr<QPDF> document;

    ExportOptions export_options;  // after the PDF/A adjustment of begin_output
    SourceRegistry& registry;
    AssetStore& assets;
    const OcrRecognizer* ocr_recognizer = nullptr;  // not owned; set right after begin_output
    // Not owned. When set, pictures go to it to be read beside the export, and the pages' text
    // layers are written by finish_text_layers once every page is composed.
    PageRecognition* page_recognition = nullptr;
    // What is left to write on pages once their words are read, in output order.
    std::vector<std::function<Status(OutputDocument&)>> pending_text_layers;

    std::vector<OutputPage> output_pages;  // its length is the output index of the next page
    ExportReport export_report;

    std::vector<OutlineNode> outline;  // a builder's own bookmarks; when empty the sources' may be used
    std::vector<PageLabelRange> page_labels;  // any order
    std::vector<PendingLink> pending_links;

    std::vector<RedactedPage> redaction_areas;  // non-empty switches on the hardening of the file
    std::vector<std::string> redacted_texts;    // in the order removed; scrubbed from the whole file
    // The metrics of the fonts that the redaction of pages read, by output font object: read once for
    // the whole export. No font object changes while pages are composed.
    std::map<ObjectId, std::shared_ptr<const FontMetrics>> redaction_fonts;

    std::unordered_map<std::string, ObjectIdMap> id_maps;  // by source id
    // (source id, source page object) → the output id reserved for that page, the first time it is
    // placed or referenced. A reserved id holds no object until the page is placed.
    std::map<std::pair<std::string, ObjectId>, ObjectId, SourceKeyLess> source_page_ids;
    ObjectIdSet placed_page_ids;  // reserved ids that already serve as an output page
    // (source id, source page index) → output index of the first placement of that page.
    std::map<std::pair<std::string, std::size_t>, std::size_t, SourceKeyLess> first_placements;
    // source id → optional-content groups off in its default view (source numbering).
    std::unordered_map<std::string, HiddenGroups> hidden_groups;

    std::map<std::string, std::shared_ptr<FontUsage>> used_fonts;  // by font id
    ExtGStateCache ext_gstate_cache;
    std::map<std::string, ObjectId> image_cache;  // asset id → image XObject
    std::shared_ptr<PageSetCache> page_sets;      // made by the first page with decorations
    GrayscaleCache grayscale_cache;               // the gray copies of images and forms pages share
};

// A new output document: an empty PDF 1.7 and a copy of the options. When the options ask for PDF/A,
// the copy also removes scripts and embedded files and flattens forms, which PDF/A forbids.
OutputDocument begin_output(SourceRegistry& registry, AssetStore& assets, ExportOptions options);

// The held source of that id, opening the export's own QPDF on it the first time and keeping its
// handle until the export ends. The pointer stays valid while the output document lives.
Result<HeldSource*> hold_source(OutputDocument& output, const SourceHandle& source);

// The output id for a source page about to be placed: the id reserved for it (so links that point at
// it land here) or, when that page was placed before, a fresh one. Records the placement, so bookmark
// targets can find the first copy. The index must be a page of the source: the caller checks it.
ObjectId claim_page_id(OutputDocument& output, const HeldSource& source, std::size_t page_index);

}  // namespace qv
