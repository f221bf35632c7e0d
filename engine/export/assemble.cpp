#include "export/assemble.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/heap.hpp"
#include "export/catalog_entries.hpp"
#include "export/document_info.hpp"
#include "export/interactive_form.hpp"
#include "export/page_annotations.hpp"
#include "export/redaction_hardening.hpp"
#include "fonts/embed.hpp"
#include "images/recompress.hpp"
#include "pdf/objects.hpp"
#include "pdf/qpdf_guard.hpp"
#include "pdfa/convert.hpp"
#include "writer/new_object.hpp"
#include "writer/page_access.hpp"

namespace qv {

namespace {

// The steps that change the assembled file as a whole, in their order: PDF/A first, since the pages
// it drops annotations from must not have their images recompressed for nothing.
Status finish_document(OutputDocument& output, ObjectId catalog, ObjectId info) {
    QPDF& doc = *output.document;
    const ExportOptions& options = output.export_options;
    if (options.pdfa) {
        const std::optional<PdfaObstacles> obstacles = convert_pdfa(doc, catalog, info);
        if (!obstacles)
            return fail(EngineError::invalid_input("the document could not be converted to PDF/A"));
        // Said with the file, so that it is never offered as PDF/A without a word.
        for (const std::string& obstacle : *obstacles) output.export_report.warnings.push_back(obstacle);
    }
    if (options.compression.level == CompressionLevel::Strong)
        recompress_images(doc, {options.compression.image_dpi, options.compression.jpeg_quality});
    return {};
}

// Kids of one page-tree node. Readers find a page by walking down from the root and counting the
// kids before it, so a flat list of N pages costs them N steps for each page: a tree of nodes of
// this many kids keeps that to a few dozen steps at any length.
inline constexpr std::size_t kids_per_node = 32;

struct PageTreeKid {
    QPDFObjectHandle ref;
    long long pages;
};

// Makes `node` the /Pages node over the kids, and it their /Parent; answers the pages below it.
long long adopt(QPDFObjectHandle node, std::span<const PageTreeKid> kids) {
    std::vector<QPDFObjectHandle> refs;
    long long count = 0;
    for (const PageTreeKid& kid : kids) {
        QPDFObjectHandle(kid.ref).replaceKey("/Parent", node);
        refs.push_back(kid.ref);
        count += kid.pages;
    }
    node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    node.replaceKey("/Kids", QPDFObjectHandle::newArray(refs));
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
    return count;
}

// Fills the root with the page tree: the pages in output order, under intermediate nodes when they
// are more than one node's kids.
void write_page_tree(OutputDocument& output, ObjectId root) {
    QPDF& doc = *output.document;
    std::vector<PageTreeKid> level;
    level.reserve(output.output_pages.size());
    for (const OutputPage& page : output.output_pages) level.push_back({doc.getObject(page.page_id), 1});
    while (level.size() > kids_per_node) {
        std::vector<PageTreeKid> above;
        for (std::size_t first = 0; first < level.size(); first += kids_per_node) {
            QPDFObjectHandle node = doc.makeIndirectObject(QPDFObjectHandle::newDictionary());
            const long long count =
                adopt(node, std::span(level).subspan(first, std::min(kids_per_node, level.size() - first)));
            above.push_back({node, count});
        }
        level = std::move(above);
    }
    doc.replaceObject(root, QPDFObjectHandle::newDictionary());
    adopt(doc.getObject(root), level);
}

// Appends everything written to a byte buffer, so the file is not copied once more at the end.
class BytesPipeline : public Pipeline {
  public:
    explicit BytesPipeline(Bytes& out) : Pipeline("output", nullptr), out_(out) {}
    void write(unsigned char const* data, size_t length) override {
        out_.insert(out_.end(), data, data + length);
    }
    void finish() override {}

  private:
    Bytes& out_;
};

// The writer keeps the first half of the trailer's /ID and makes the second anew, as for a changed
// file; an archival file is new and wants one value twice. The halves are hexadecimal strings of the
// same length, so the second is overwritten with the first in place and no offset moves.
void repeat_first_id(Bytes& bytes) {
    static constexpr std::string_view key = "/ID [<";
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t at = text.rfind(key);
    if (at == std::string_view::npos) return;
    const std::size_t first = at + key.size();
    const std::size_t end = text.find('>', first);
    if (end == std::string_view::npos) return;
    const std::size_t length = end - first;
    const std::size_t second = text.find_first_not_of(' ', end + 1);
    if (second == std::string_view::npos || text[second] != '<' || second + 1 + length >= text.size() ||
        text[second + 1 + length] != '>')
        return;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(first), length,
                bytes.begin() + static_cast<std::ptrdiff_t>(second + 1));
}

// The writer's deflater writes nothing at all for empty data, and readers take a /FlateDecode stream
// of no bytes for a damaged one ("premature end of data"). A stream with nothing in it is written
// as it is, without a filter; a stream of a few bytes may be a compressed nothing and is decoded to
// see.
void write_empty_streams_plain(QPDF& doc) {
    for (QPDFObjectHandle object : doc.getAllObjects()) {
        if (!object.isStream()) continue;
        QPDFObjectHandle length = object.getDict().getKey("/Length");
        if (length.isInteger() && length.getIntValue() > 64) continue;
        std::shared_ptr<Buffer> data;
        try {
            data = object.getStreamData(qpdf_dl_generalized);
        } catch (const std::exception&) {
            continue;  // a filter the writer will not decode either
        }
        if (!data || data->getSize() != 0) continue;
        object.replaceStreamData("", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        object.setFilterOnWrite(false);
    }
}

// Only what the trailer reaches is written, so the objects that the build left unreferenced are gone
// from the file, and the writer numbers the rest densely.
Result<Bytes> save(QPDF& doc, CompressionLevel level, qpdf_stream_decode_level_e decode) {
    Bytes bytes;
    try {
        BytesPipeline sink(bytes);
        QPDFWriter writer(doc);
        // The writer puts its own count in place of a /Size the trailer has, and leaves it out (and
        // with it the cross-reference stream's /W and /Index) when there is none.
        doc.getTrailer().replaceKey("/Size", QPDFObjectHandle::newInteger(0));
        writer.setOutputPipeline(&sink);
        writer.setMinimumPDFVersion("1.7");
        // Archival readers want an end of line between a stream's data and its `endstream`, and count
        // the stream's Length up to that end of line.
        writer.setNewlineBeforeEndstream(true);
        if (level == CompressionLevel::None) {
            writer.setObjectStreamMode(qpdf_o_disable);
            writer.setCompressStreams(false);
            writer.setDecodeLevel(qpdf_dl_none);
        } else {
            write_empty_streams_plain(doc);
            writer.setObjectStreamMode(qpdf_o_generate);
            writer.setCompressStreams(true);
            writer.setDecodeLevel(decode);
        }
        writer.write();
    } catch (const std::exception& e) {
        return fail(EngineError::io(e.what()));
    }
    return bytes;
}

Result<AssembledExport> assemble(OutputDocument& output) {
    if (output.output_pages.empty()) return fail(EngineError::invalid_input("nothing to export"));
    QPDF& doc = *output.document;

    // The root's number comes first, before any link, catalog or information object.
    const ObjectId root = QV_TRY(guarded([&] { return new_placeholder(doc).getObjGen(); }));
    // A redacted output keeps no resource that only the removed drawing used.
    const bool redacted = !output.redaction_areas.empty();
    if (redacted) prune_unused_resources(output);
    QV_TRY(add_pending_links(output));
    QV_TRY(normalise_page_annotations(output, root));
    null_unplaced_page_ids(output);

    ObjectId catalog_id, info_id;
    QV_TRY(guarded([&] {
        write_page_tree(output, root);
        QPDFObjectHandle catalog = QPDFObjectHandle::newDictionary();
        catalog.replaceKey("/Type", QPDFObjectHandle::newName("/Catalog"));
        catalog.replaceKey("/Pages", doc.getObject(root));
        write_outline(output, catalog);
        write_page_labels(output, catalog);
        write_interactive_form(output, catalog);
        QPDFObjectHandle catalog_ref = doc.makeIndirectObject(catalog);
        doc.getTrailer().replaceKey("/Root", catalog_ref);
        const std::string now = format_local_now("D:%Y%m%d%H%M%S");
        QPDFObjectHandle info = doc.makeIndirectObject(document_info(output, now));
        doc.getTrailer().replaceKey("/Info", info);
        catalog_id = catalog_ref.getObjGen();
        info_id = info.getObjGen();
    }));
    // The words removed from the pages, wherever else they stand, and what could act on the file
    // once it is opened.
    if (redacted) QV_TRY(guarded([&] { scrub_and_strip(doc, catalog_id, output.redacted_texts); }));
    // Every page is drawn, so each font is embedded once with all the glyphs any page used, before
    // the PDF/A conversion and the output check, which look for fonts without their program.
    QV_TRY(embed_fonts(doc, output.used_fonts));
    QV_TRY(finish_document(output, catalog_id, info_id));

    Bytes bytes = QV_TRY(save(doc, output.export_options.compression.level, qpdf_dl_generalized));
    if (output.export_options.pdfa) repeat_first_id(bytes);
    AssembledExport result{std::move(bytes), std::move(output.export_report)};
    result.report.pageCount = output.output_pages.size();
    result.report.byteSize = result.bytes.size();
    return result;
}

}  // namespace

Result<AssembledExport> assemble_export(OutputDocument output) {
    Result<AssembledExport> assembled = assemble(output);
    { const OutputDocument released = std::move(output); }
    // The threads of the output check draw from heaps of their own and would not reuse this one's.
    release_free_heap();
    return assembled;
}

Result<Bytes> save_again(QPDF& doc, CompressionLevel level) {
    // Its streams are already as the export left them: copied, not decoded and compressed again.
    return save(doc, level == CompressionLevel::None ? CompressionLevel::None : CompressionLevel::Standard,
                qpdf_dl_none);
}

}  // namespace qv
