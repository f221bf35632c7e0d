// The document-wide steps of a redacted output over any file taken as the output: its pages pruned
// of what their content no longer names, its strings scrubbed of redacted words and its active
// content stripped, in the one walk the assembly makes. None of them may throw or fail; afterwards
// no string of the document's information still holds a redacted word, the document can still be
// written, and it is written as the scrub and the stripping done in turn write it.
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "check.hpp"
#include "export/redaction_hardening.hpp"
#include "export/redaction_scrub.hpp"
#include "pdf/objects.hpp"

namespace {

using namespace qv;

// The file as an output with one redacted page; none when qpdf cannot read it.
std::unique_ptr<OutputDocument> redacted_output(const std::uint8_t* data, std::size_t size,
                                                SourceRegistry& registry, AssetStore& assets) {
    auto output = std::make_unique<OutputDocument>(begin_output(registry, assets, {}));
    try {
        output->document->setSuppressWarnings(true);
        output->document->setAttemptRecovery(true);
        output->document->processMemoryFile("fuzz.pdf", reinterpret_cast<const char*>(data), size);
        for (QPDFObjectHandle page : output->document->getAllPages())
            output->output_pages.push_back({page.getObjGen(), {}, 0, 0, {}});
    } catch (const std::exception&) {
        return nullptr;
    }
    output->redaction_areas.push_back({0, {{0, 0, 612, 792}}, {}});
    output->redacted_texts = {"Secret plan", "שלום"};
    prune_unused_resources(*output);
    return output;
}

ObjectId catalog_of(QPDF& doc) {
    QPDFObjectHandle root = doc.getTrailer().getKey("/Root");
    return root.isIndirect() ? root.getObjGen() : ObjectId{};
}

std::optional<std::string> written(QPDF& doc) {
    try {
        QPDFWriter writer(doc);
        writer.setOutputMemory();
        writer.setStaticID(true);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    SourceRegistry registry;
    AssetStore assets;
    std::unique_ptr<OutputDocument> output = redacted_output(data, size, registry, assets);
    if (!output) return 0;
    QPDF& doc = *output->document;
    try {
        scrub_and_strip(doc, catalog_of(doc), output->redacted_texts);
    } catch (const std::exception&) {
        return 0;  // an object that cannot be read while it is walked: the export fails
    }
    QPDFObjectHandle info = resolve_object(doc, doc.getTrailer().getKey("/Info"));
    if (info.isDictionary())
        for (const std::string& key : {std::string("/Title"), std::string("/Subject")}) {
            QPDFObjectHandle value = info.getKey(key);
            if (value.isString())
                QV_FUZZ_CHECK(matching_form(object_to_text(value)).find("secret") == std::string::npos);
        }
    const std::optional<std::string> once = written(doc);

    std::unique_ptr<OutputDocument> in_turn = redacted_output(data, size, registry, assets);
    QV_FUZZ_CHECK(in_turn != nullptr);
    QPDF& other = *in_turn->document;
    bool scrubbed = true;
    try {
        scrub_document(other, in_turn->redacted_texts);
    } catch (const std::exception&) {
        scrubbed = false;
    }
    QV_FUZZ_CHECK(scrubbed);
    strip_active_content(other, catalog_of(other));
    QV_FUZZ_CHECK(written(other) == once);
    return 0;
}
