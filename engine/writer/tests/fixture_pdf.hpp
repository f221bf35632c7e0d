#pragma once
// Small PDFs built with qpdf for tests, the sources made from them, a stand-in for the page export
// that places a source page as it is, and a reader of written files that is not ours (qpdf's own
// command line).

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/test_tmp.hpp"
#include "pdf/objects.hpp"
#include "source/source.hpp"
#include "writer/import.hpp"
#include "writer/output_document.hpp"

namespace qv::test {

// A document under construction: pages with one line of Helvetica text each.
class PdfBuilder {
  public:
    PdfBuilder() {
        pdf_.emptyPDF();
        font_ = pdf_.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    }

    QPDF& pdf() { return pdf_; }

    // A page that shows `text`; its index is the number of pages before it.
    QPDFObjectHandle add_page(const std::string& text) {
        QPDFObjectHandle content = pdf_.newStream("BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET\n");
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
        resources.getKey("/Font").replaceKey("/F1", font_);
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>");
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", content);
        QPDFObjectHandle added = pdf_.makeIndirectObject(page);
        pdf_.addPage(added, false);
        return pdf_.getAllPages().back();
    }

    QPDFObjectHandle page(int index) { return pdf_.getAllPages().at(index); }

    QPDFObjectHandle indirect(const std::string& object) {
        return pdf_.makeIndirectObject(QPDFObjectHandle::parse(&pdf_, object));
    }

    void add_annotation(int page_index, QPDFObjectHandle annotation) {
        QPDFObjectHandle page = this->page(page_index);
        if (!page.getKey("/Annots").isArray()) page.replaceKey("/Annots", QPDFObjectHandle::newArray());
        page.getKey("/Annots").appendItem(annotation);
    }

    Bytes save() {
        QPDFWriter writer(pdf_);
        writer.setOutputMemory();
        writer.setCompressStreams(false);
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
    }

  private:
    QPDF pdf_;
    QPDFObjectHandle font_;
};

// A source with that id over the bytes, its page records read the way opening a source reads them.
inline SourceHandle make_source(const std::string& id, Bytes bytes) {
    auto source = std::make_shared<Source>();
    source->info.id = id;
    source->bytes = share(std::move(bytes));
    QPDF pdf;
    pdf.processMemoryFile(id.c_str(), reinterpret_cast<const char*>(source->bytes->data()),
                          source->bytes->size());
    for (QPDFObjectHandle page : pdf.getAllPages()) {
        SourcePage record;
        record.object = page.getObjGen();
        record.media_box = {0, 0, 612, 792};
        record.crop_box = record.media_box;
        source->pages.push_back(record);
        source->info.pages.push_back({612, 792, 0});
    }
    return source;
}

// Places a source page in the output as it is: what the page export does before it changes anything.
inline void place_page(OutputDocument& output, const SourceHandle& source, std::size_t index) {
    HeldSource& held = *hold_source(output, source).value();
    const ObjectId id = claim_page_id(output, held, index);
    QPDFObjectHandle original = held.pdf->getObject(source->pages.at(index).object);
    const PageBox& box = source->pages.at(index).media_box;
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page >>");
    page.replaceKey("/MediaBox",
                    QPDFObjectHandle::newArray(std::vector{
                        QPDFObjectHandle::newReal(box.x0, 3), QPDFObjectHandle::newReal(box.y0, 3),
                        QPDFObjectHandle::newReal(box.x1, 3), QPDFObjectHandle::newReal(box.y1, 3)}));
    std::optional<QPDFObjectHandle> resources =
        inherited_attribute(*held.pdf, original.getObjGen(), "/Resources");
    page.replaceKey("/Resources",
                    resources ? import_object(output, held, *resources) : QPDFObjectHandle::newDictionary());
    if (original.hasKey("/Rotate"))
        page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(source->pages.at(index).rotate));
    if (original.hasKey("/Contents"))
        page.replaceKey("/Contents", import_object(output, held, original.getKey("/Contents")));
    if (original.hasKey("/Annots"))
        page.replaceKey("/Annots", import_annotations(output, held,
                                                      resolve_object(*held.pdf, original.getKey("/Annots"))));
    output.document->replaceObject(id, page);
    output.output_pages.push_back({id, {}, box.width(), box.height()});
}

inline std::filesystem::path temp_file(const std::string& name) {
    return test_tmp_dir("writer") / name;
}

inline std::filesystem::path write_temp(const std::string& name, const Bytes& bytes) {
    std::filesystem::path path = temp_file(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The standard output of a shell command, and its exit status.
struct CommandOutput {
    std::string out;
    int status = -1;
};

inline CommandOutput run(const std::string& command) {
    CommandOutput result;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char chunk[65536];
    while (std::size_t n = fread(chunk, 1, sizeof chunk, pipe.get())) result.out.append(chunk, n);
    result.status = pclose(pipe.release());
    return result;
}

// qpdf's JSON view of a written file (version 2): "qpdf"[1] holds the objects by "obj:N G R" and the
// trailer; "pages", "outlines", "acroform" are qpdf's reading of them. `keys` picks some of them
// (qpdf --json-key), all when empty.
inline nlohmann::json qpdf_json(const Bytes& bytes, const std::string& keys = "") {
    const std::filesystem::path path = write_temp("written.pdf", bytes);
    std::string command = "qpdf --json=2 --json-stream-data=none";
    for (std::size_t at = 0; at < keys.size();) {
        const std::size_t end = std::min(keys.find(',', at), keys.size());
        command += " --json-key=" + keys.substr(at, end - at);
        at = end + 1;
    }
    return nlohmann::json::parse(run(command + " '" + path.string() + "'").out);
}

// Every stream of the file decoded and every string in the clear, for looking for text that must not
// be there.
inline std::string uncompressed_text(const Bytes& bytes) {
    const std::filesystem::path path = write_temp("written.pdf", bytes);
    return run("qpdf --qdf --object-streams=disable --decode-level=all '" + path.string() + "' -").out;
}

// A test that builds output documents over its own registry and asset store.
struct OutputTest : testing::Test {
    SourceRegistry registry;
    AssetStore assets;

    OutputDocument output(ExportOptions options = {}) {
        return begin_output(registry, assets, std::move(options));
    }
};

}  // namespace qv::test
