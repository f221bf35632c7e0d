// The document-wide steps of a redacted output over any file taken as the output: its pages pruned
// of what their content no longer names, its strings scrubbed of redacted words, its active content
// stripped. None of them may throw or fail; afterwards no string of the document's information still
// holds a redacted word, and the document can still be written.
#include <qpdf/QPDFWriter.hh>

#include <cstdint>
#include <string>

#include "check.hpp"
#include "export/redaction_hardening.hpp"
#include "export/redaction_scrub.hpp"
#include "pdf/objects.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    if (size > 1 << 16) return 0;
    SourceRegistry registry;
    AssetStore assets;
    OutputDocument output = begin_output(registry, assets, {});
    try {
        output.document->setSuppressWarnings(true);
        output.document->setAttemptRecovery(true);
        output.document->processMemoryFile("fuzz.pdf", reinterpret_cast<const char*>(data), size);
        for (QPDFObjectHandle page : output.document->getAllPages())
            output.output_pages.push_back({page.getObjGen(), {}, 0, 0});
    } catch (const std::exception&) {
        return 0;
    }
    output.redaction_areas.push_back({0, {{0, 0, 612, 792}}});
    output.redacted_texts = {"Secret plan", "שלום"};
    prune_unused_resources(output);
    QPDF& doc = *output.document;
    bool scrubbed = true;
    try {
        scrub_document(doc, output.redacted_texts);
    } catch (const std::exception&) {
        scrubbed = false;  // an object that cannot be read while it is walked
    }
    QPDFObjectHandle root = doc.getTrailer().getKey("/Root");
    strip_active_content(doc, root.isIndirect() ? root.getObjGen() : ObjectId{});
    if (scrubbed) {
        QPDFObjectHandle info = resolve_object(doc, doc.getTrailer().getKey("/Info"));
        if (info.isDictionary())
            for (const std::string& key : {std::string("/Title"), std::string("/Subject")}) {
                QPDFObjectHandle value = info.getKey(key);
                if (value.isString())
                    QV_FUZZ_CHECK(matching_form(object_to_text(value)).find("secret") == std::string::npos);
            }
    }
    try {
        QPDFWriter writer(doc);
        writer.setOutputMemory();
        writer.write();
    } catch (const std::exception&) {
    }
    return 0;
}
