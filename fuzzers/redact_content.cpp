// Content redaction over any content stream, with an area in the middle of the page. The walk never
// crashes, what it writes parses, and unless the first walk asked for the page to become an image, a
// second one over what it wrote finds nothing more to remove.
#include <cstdint>
#include <vector>

#include <qpdf/QPDF.hh>

#include "check.hpp"
#include "pdf/content.hpp"
#include "redact/redact_content.hpp"

using namespace qv;

namespace {

// A page's resources: a font, a form that draws text with it and an image.
QPDFObjectHandle resources_of(QPDF& doc) {
    QPDFObjectHandle font = doc.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    resources.replaceKey("/Font", fonts);
    QPDFObjectHandle form =
        doc.newStream(std::string("BT /F1 10 Tf 40 60 Td (Form text) Tj ET 50 50 80 80 re f"));
    form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 200 200]"));
    QPDFObjectHandle image = doc.newStream(std::string(4, '\x80'));
    image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    for (const char* key : {"/Width", "/Height"})
        image.getDict().replaceKey(key, QPDFObjectHandle::newInteger(2));
    image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm0", form);
    xobjects.replaceKey("/Im0", image);
    resources.replaceKey("/XObject", xobjects);
    return resources;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ContentLimits limits;
    limits.max_operations = 20'000;
    const Result<std::vector<Operation>> operations = parse_content(ByteView(data, size), limits);
    if (!operations) return 0;
    QPDF doc;
    doc.emptyPDF();
    QPDFObjectHandle resources = resources_of(doc);
    const RedactionArea area{60, 60, 140, 140};

    RedactionPlan plan;
    plan.areas = {area};
    plan.document = &doc;
    const RedactedContent redacted = redact_content(plan, *operations, resources);
    const Result<Bytes> written = encode_operations(redacted.operations);
    QV_FUZZ_CHECK(written.has_value());
    const Result<std::vector<Operation>> reread = parse_content(*written, limits);
    QV_FUZZ_CHECK(reread.has_value());
    if (plan.needs_raster) return 0;

    // Redacting what was written removes nothing more. What float arithmetic may move a kept glyph
    // by, for glyphs of any size, is allowed for: an edge that touched the area may come to cross it
    // by a rounding.
    RedactionPlan again;
    again.areas = {{area.x0 + 0.01F, area.y0 + 0.01F, area.x1 - 0.01F, area.y1 - 0.01F}};
    again.document = &doc;
    redact_content(again, *reread, resources);
    QV_FUZZ_CHECK(again.removed_texts.empty() && again.removed_run.empty());
    return 0;
}
