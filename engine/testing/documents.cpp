/*
 * Builds the documents that tests work on, from raw bytes up to pages placed in an output. Opening
 * and registering report failures through gtest expectations, which let the test run on. Sources
 * come either from the real loader or from a shortcut that fills in the page records itself, and
 * placing a page then relies on those records for its object id, box and rotation.
 */
#include "testing/documents.hpp"

#include "pdf/document.hpp"
#include "pdf/objects.hpp"
#include "testing/pdf_file.hpp"
#include "writer/import.hpp"

namespace qv::test {

TestDocument open_test_document(Bytes bytes) {
    // The bytes move into the result before the document is opened, so that it is opened on the
    // buffer the result keeps and not on the parameter, which dies with the call.
    TestDocument doc{std::move(bytes), nullptr};
    auto opened = open_document(doc.bytes, "test.pdf");
    EXPECT_TRUE(opened.has_value());
    // After a failed open pdf stays null, and the test goes on; using the result through * or ->
    // is then not allowed.
    if (opened) doc.pdf = std::move(*opened);
    return doc;
}

TestDocument open_objects(const std::vector<std::string>& bodies, std::string_view trailer_extra) {
    return open_test_document(pdf_file(bodies, trailer_extra));
}

SourceHandle make_source(const std::string& id, Bytes bytes) {
    auto source = std::make_shared<Source>();
    source->info.id = id;
    source->bytes = share(std::move(bytes));
    // This parser lives only for this call and reads the shared buffer in place; the source keeps
    // the bytes and object ids, not the parsed objects.
    QPDF pdf;
    pdf.processMemoryFile(id.c_str(), reinterpret_cast<const char*>(source->bytes->data()),
                          source->bytes->size());
    for (const QPDFObjectHandle& page : pdf.getAllPages()) {
        SourcePage record;
        record.object = page.getObjGen();
        // Every page gets 612 by 792 whatever its own /MediaBox says, so tests that depend on real
        // boxes need add_source.
        record.media_box = {0, 0, 612, 792};
        record.crop_box = record.media_box;
        source->pages.push_back(record);
        source->info.pages.push_back({612, 792, 0});
    }
    return source;
}

std::string add_source(SourceRegistry& registry, Bytes bytes, const std::string& id) {
    Result<Source> source = load_source({id, id + ".pdf", std::nullopt, std::move(bytes), std::nullopt});
    // gtest evaluates the streamed message only when the check fails, so error() is not asked of a
    // source that loaded.
    EXPECT_TRUE(source.has_value()) << source.error();
    if (source) source_registry_insert(registry, std::move(*source));
    return id;
}

void place_page(OutputDocument& output, const SourceHandle& source, std::size_t index) {
    HeldSource& held = *hold_source(output, source).value();
    // The id is claimed before anything is imported; the finished dictionary is put under it at
    // the end.
    const ObjectId id = claim_page_id(output, held, index);
    QPDFObjectHandle original = held.pdf->getObject(source->pages.at(index).object);
    const PageBox& box = source->pages.at(index).media_box;
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page >>");
    page.replaceKey("/MediaBox",
                    QPDFObjectHandle::newArray(std::vector{
                        QPDFObjectHandle::newReal(box.x0, 3), QPDFObjectHandle::newReal(box.y0, 3),
                        QPDFObjectHandle::newReal(box.x1, 3), QPDFObjectHandle::newReal(box.y1, 3)}));
    // Resources may sit on a parent in the page tree, which the new page does not have, so the
    // inherited value is looked up and written on the page itself.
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
    output.output_pages.push_back({id, {}, box.width(), box.height(), {}});
}

}  // namespace qv::test
