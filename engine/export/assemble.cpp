#include "export/assemble.hpp"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/heap.hpp"
#include "export/catalog_entries.hpp"
#include "export/document_info.hpp"
#include "export/interactive_form.hpp"
#include "export/page_annotations.hpp"
#include "fontmetrics/unembedded_fonts.hpp"
#include "images/recompress.hpp"
#include "pdf/objects.hpp"
#include "pdf/qpdf_guard.hpp"
#include "pdfa/convert.hpp"
#include "writer/new_object.hpp"
#include "writer/page_access.hpp"

namespace qv {

namespace {

// Finishing steps that join later. Until then an export that needs one is refused: finishing it
// without them would leave redacted words in the file or fonts without glyphs.
Status refuse_unavailable_steps(const OutputDocument& output) {
    if (!output.redaction_areas.empty() || !output.redacted_texts.empty())
        return fail(EngineError::invalid_input("redaction of the output is not available"));
    if (!output.used_fonts.empty())
        return fail(EngineError::invalid_input("font embedding is not available"));
    return {};
}

// PDF/A allows no font without its program, and this build cannot embed one in its place: such a
// file is refused rather than called PDF/A. Fonts are sought in every page's resources, the forms
// they paint, and the normal appearances of the annotations that stay.
Status refuse_unembedded_pdfa_fonts(QPDF& doc, const OutputDocument& output) {
    FontCheck check{.strict = true};
    for (std::size_t index = 0; index < output.output_pages.size(); ++index) {
        QPDFObjectHandle page = doc.getObject(output.output_pages[index].page_id);
        QPDFObjectHandle resources = resolve_object(doc, page.getKey("/Resources"));
        if (resources.isDictionary()) find_unembedded_fonts(doc, resources, index, check);
        for (QPDFObjectHandle annotation : page_annotation_refs(doc, page.getObjGen())) {
            QPDFObjectHandle appearance = resolve_object(doc, annotation.getKey("/AP"));
            if (!appearance.isDictionary()) continue;
            QPDFObjectHandle normal = resolve_object(doc, appearance.getKey("/N"));
            std::vector<QPDFObjectHandle> streams{normal};
            if (normal.isDictionary() && !normal.isStream())
                for (auto& [state, stream] : normal.ditems()) streams.push_back(resolve_object(doc, stream));
            for (QPDFObjectHandle stream : streams) {
                if (!stream.isStream()) continue;
                QPDFObjectHandle inner = resolve_object(doc, stream.getDict().getKey("/Resources"));
                if (inner.isDictionary()) find_unembedded_fonts(doc, inner, index, check);
            }
        }
    }
    if (check.findings.empty()) return {};
    std::string names;
    for (const FontFinding& font : check.findings) names += (names.empty() ? "" : ", ") + font.name;
    return fail(EngineError::invalid_input("PDF/A output needs every font embedded; not embedded: " + names));
}

// The steps that change the assembled file as a whole, in their order: PDF/A first, since the pages
// it drops annotations from must not have their images recompressed for nothing.
Status finish_document(OutputDocument& output, ObjectId catalog, ObjectId info) {
    QPDF& doc = *output.document;
    const ExportOptions& options = output.export_options;
    if (options.pdfa) {
        if (!convert_pdfa(doc, catalog, info))
            return fail(EngineError::invalid_input("the document could not be converted to PDF/A"));
        QV_TRY(guarded([&] { return refuse_unembedded_pdfa_fonts(doc, output); }));
    }
    if (options.compression.level == CompressionLevel::Strong)
        recompress_images(doc, {options.compression.image_dpi, options.compression.jpeg_quality});
    return {};
}

QPDFObjectHandle page_tree(OutputDocument& output) {
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (const OutputPage& page : output.output_pages)
        kids.appendItem(output.document->getObject(page.page_id));
    QPDFObjectHandle pages = QPDFObjectHandle::newDictionary();
    pages.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    pages.replaceKey("/Kids", kids);
    pages.replaceKey("/Count",
                     QPDFObjectHandle::newInteger(static_cast<long long>(output.output_pages.size())));
    return pages;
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

// Only what the trailer reaches is written, so the objects that the build left unreferenced are gone
// from the file, and the writer numbers the rest densely.
Result<Bytes> save(QPDF& doc, CompressionLevel level) {
    Bytes bytes;
    try {
        BytesPipeline sink(bytes);
        QPDFWriter writer(doc);
        // The writer puts its own count in place of a /Size the trailer has, and leaves it out (and
        // with it the cross-reference stream's /W and /Index) when there is none.
        doc.getTrailer().replaceKey("/Size", QPDFObjectHandle::newInteger(0));
        writer.setOutputPipeline(&sink);
        writer.setMinimumPDFVersion("1.7");
        if (level == CompressionLevel::None) {
            writer.setObjectStreamMode(qpdf_o_disable);
            writer.setCompressStreams(false);
            writer.setDecodeLevel(qpdf_dl_none);
        } else {
            writer.setObjectStreamMode(qpdf_o_generate);
            writer.setCompressStreams(true);
            writer.setDecodeLevel(qpdf_dl_generalized);
        }
        writer.write();
    } catch (const std::exception& e) {
        return fail(EngineError::io(e.what()));
    }
    return bytes;
}

Result<AssembledExport> assemble(OutputDocument& output) {
    if (output.output_pages.empty()) return fail(EngineError::invalid_input("nothing to export"));
    QV_TRY(refuse_unavailable_steps(output));
    QPDF& doc = *output.document;

    // The root's number comes first, before any link, catalog or information object.
    const ObjectId root = QV_TRY(guarded([&] { return new_placeholder(doc).getObjGen(); }));
    QV_TRY(add_pending_links(output));
    QV_TRY(normalise_page_annotations(output, root));
    null_unplaced_page_ids(output);

    ObjectId catalog_id, info_id;
    QV_TRY(guarded([&] {
        doc.replaceObject(root, page_tree(output));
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
    QV_TRY(finish_document(output, catalog_id, info_id));

    Bytes bytes = QV_TRY(save(doc, output.export_options.compression.level));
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

}  // namespace qv
