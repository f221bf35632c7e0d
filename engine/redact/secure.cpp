#include "redact/secure.hpp"

#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "imgcodec/encode.hpp"
#include "pdf/document.hpp"
#include "pdf/qpdf_guard.hpp"
#include "source/image_pdf.hpp"
#include "writer/new_object.hpp"
#include "writer/page_recognition.hpp"

namespace qv {
namespace {

constexpr RectCorners kLetter{0, 0, 612, 792};

// What the temporary page keeps of the page: what draws it. Annotations stay on the page itself, so
// they are not drawn into the picture as well.
constexpr const char* kDrawingKeys[] = {"/Contents", "/Group", "/UserUnit"};
constexpr const char* kInheritedKeys[] = {"/Resources", "/MediaBox"};

RectCorners media_box_of(QPDF& doc, ObjectId page) {
    const auto box = inherited_attribute(doc, page, "/MediaBox");
    if (!box) return kLetter;
    return read_rect(doc, *box).value_or(kLetter);
}

// qpdf reads the page tree of the document it copies from, which an output being exported does not
// have until its assembly: a catalog without pages stands in for the copy, and the page list qpdf
// keeps of it is dropped again.
QPDFObjectHandle copy_from_output(QPDF& doc, QPDF& into, const QPDFObjectHandle& object) {
    QPDFObjectHandle trailer = doc.getTrailer();
    if (trailer.getKey("/Root").isDictionary()) return into.copyForeignObject(object);
    QPDFObjectHandle pages =
        doc.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Kids [] /Count 0 >>"));
    QPDFObjectHandle catalog = doc.makeIndirectObject(QPDFObjectHandle::newDictionary());
    catalog.replaceKey("/Type", QPDFObjectHandle::newName("/Catalog"));
    catalog.replaceKey("/Pages", pages);
    trailer.replaceKey("/Root", catalog);
    const auto restore = [&] {
        trailer.removeKey("/Root");
        doc.replaceObject(catalog.getObjGen(), QPDFObjectHandle::newNull());
        doc.replaceObject(pages.getObjGen(), QPDFObjectHandle::newNull());
        // Empties the list, then fails to read a tree that is no longer there, which is the point.
        [[maybe_unused]] const Status emptied = guarded([&] { doc.updateAllPagesCache(); });
    };
    try {
        QPDFObjectHandle copy = into.copyForeignObject(object);
        restore();
        return copy;
    } catch (...) {
        restore();
        throw;
    }
}

// The page alone in a document of its own, with what it reaches and nothing else of the output.
Result<Bytes> page_alone(QPDF& doc, ObjectId id) {
    return guarded([&]() -> Result<Bytes> {
        QPDFObjectHandle page = doc.getObject(id);
        if (!page.isDictionary()) return fail(EngineError::pdf("the page to redact is not a dictionary"));
        // Typed a page only once copied: qpdf copies a foreign page through its source's page tree,
        // which an output being exported does not have yet.
        QPDFObjectHandle drawn = QPDFObjectHandle::newDictionary();
        for (const char* key : kDrawingKeys)
            if (page.hasKey(key)) drawn.replaceKey(key, page.getKey(key));
        for (const char* key : kInheritedKeys)
            if (auto value = inherited_attribute(doc, id, key)) drawn.replaceKey(key, *value);
        if (!drawn.hasKey("/MediaBox"))
            drawn.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 612 792]"));
        // Copying follows references from an object of the output: a holder that nothing refers to,
        // dropped again at once.
        QPDFObjectHandle holder = doc.makeIndirectObject(drawn);
        std::unique_ptr<QPDF> alone = new_document_v17();
        QPDFObjectHandle copy = copy_from_output(doc, *alone, holder);
        copy.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        doc.replaceObject(holder.getObjGen(), QPDFObjectHandle::newNull());
        QPDFObjectHandle pages =
            alone->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Count 1 >>"));
        pages.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{copy}));
        copy.replaceKey("/Parent", pages);
        QPDFObjectHandle catalog = alone->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Catalog >>"));
        catalog.replaceKey("/Pages", pages);
        alone->getTrailer().replaceKey("/Root", catalog);
        alone->getTrailer().replaceKey("/Size", QPDFObjectHandle::newInteger(0));
        try {
            QPDFWriter writer(*alone);
            writer.setOutputMemory();
            writer.write();
            std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
            return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
        } catch (const std::exception& e) {
            return fail(
                EngineError::io(std::string("the page could not be written for drawing: ") + e.what()));
        }
    });
}

std::uint32_t to_pixel(float v) {
    if (std::isnan(v) || v <= 0) return 0;
    if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// Every pixel an area touches, even in part, becomes opaque black.
void paint_areas(PageRaster& raster, const RectCorners& box, std::span<const RedactionArea> areas) {
    const float w = box.width(), h = box.height();
    const auto p = static_cast<float>(raster.width), q = static_cast<float>(raster.height);
    for (const RedactionArea& a : areas) {
        const std::uint32_t c0 = to_pixel(std::floor((a.x0 - box.x0) / w * p));
        const std::uint32_t c1 = std::min(to_pixel(std::ceil((a.x1 - box.x0) / w * p)), raster.width);
        const std::uint32_t r0 = to_pixel(std::floor((box.y1 - a.y1) / h * q));
        const std::uint32_t r1 = std::min(to_pixel(std::ceil((box.y1 - a.y0) / h * q)), raster.height);
        if (c0 >= c1 || r0 >= r1) continue;
        for (std::uint32_t r = r0; r < r1; ++r)
            for (std::uint32_t c = c0; c < c1; ++c) {
                std::uint8_t* px = &raster.rgba[(std::size_t{r} * raster.width + c) * 4];
                px[0] = px[1] = px[2] = 0;
                px[3] = 255;
            }
    }
}

Result<Bytes> jpeg_of(const PageRaster& raster) {
    Image rgb{raster.width, raster.height, PixelFormat::Rgb, {}};
    rgb.pixels.resize(std::size_t{raster.width} * raster.height * 3);
    for (std::size_t i = 0, n = std::size_t{raster.width} * raster.height; i < n; ++i)
        std::copy_n(&raster.rgba[i * 4], 3, &rgb.pixels[i * 3]);
    return encode_jpeg(rgb, kSecureJpegQuality);
}

// The shortest decimal that reads back as the same float, never with an exponent.
std::string number(float v) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

Status blank_page(QPDF& doc, ObjectId id) {
    return guarded([&]() -> Status {
        QPDFObjectHandle page = doc.getObject(id);
        if (!page.isDictionary()) return fail(EngineError::pdf("the page to redact is not a dictionary"));
        QPDFObjectHandle empty = new_plain_stream(doc, {});
        page.replaceKey("/Contents", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{empty}));
        page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        page.removeKey("/Group");
        return {};
    });
}

}  // namespace

Result<SecureRedaction> redact_page_secure(OutputDocument& output, ObjectId page,
                                           std::span<const RedactionArea> areas, const PageRenderer& render) {
    QPDF& doc = *output.document;
    SecureRedaction result;
    result.media_box = media_box_of(doc, page);
    const Bytes alone = QV_TRY(page_alone(doc, page));
    result.raster = render(alone, 0, kSecureScale);
    if (!result.raster) {
        QV_TRY(blank_page(doc, page));
        return result;
    }
    paint_areas(*result.raster, result.media_box, areas);
    const Bytes jpeg = QV_TRY(jpeg_of(*result.raster));
    const ImageXObject image = QV_TRY(image_xobject_from_bytes(doc, jpeg));
    const RectCorners& box = result.media_box;
    const std::string content = "q " + number(box.width()) + " 0 0 " + number(box.height()) + " " +
                                number(box.x0) + " " + number(box.y0) + " cm /QvRaster Do Q";
    QV_TRY(guarded([&]() -> Status {
        QPDFObjectHandle dict = doc.getObject(page);
        if (!dict.isDictionary()) return fail(EngineError::pdf("the page to redact is not a dictionary"));
        QPDFObjectHandle stream = new_plain_stream(doc, to_bytes(content));
        dict.replaceKey("/Contents", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{stream}));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/QvRaster", doc.getObject(image.object));
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        dict.replaceKey("/Resources", resources);
        dict.removeKey("/Group");
        return {};
    }));
    return result;
}

Result<SecurePage> secure_redact_page(OutputDocument& output, ObjectId page, std::size_t position,
                                      std::span<const RedactionArea> areas, bool has_text_layer,
                                      const PageRenderer& render) {
    SecurePage out;
    out.redaction = QV_TRY(redact_page_secure(output, page, areas, render));
    ExportReport& report = output.export_report;
    report.flattenedPages.push_back(position);
    const PageRaster* raster = out.redaction.raster ? &*out.redaction.raster : nullptr;
    // An emptied page is no picture: what the user lost is the page's content, not its text.
    if (!raster) {
        report.issues.push_back(
            {position, "contentRemoved", "the page could not be drawn, so its content was removed"});
        return out;
    }
    if (has_text_layer) return out;
    std::string why = "no text recognition is available";
    if (output.ocr_recognizer && *output.ocr_recognizer && output.page_recognition) {
        output.page_recognition->submit(position, raster->rgba, raster->width, raster->height);
        out.words_pending = true;
        return out;
    }
    if (output.ocr_recognizer && *output.ocr_recognizer) {
        auto words = (*output.ocr_recognizer)({raster->rgba, raster->width, raster->height, position});
        if (words) {
            out.words = std::move(*words);
            return out;
        }
        why = "text recognition failed: " + words.error().detail;
    }
    report_not_searchable(report, position, why);
    return out;
}

void report_not_searchable(ExportReport& report, std::size_t position, const std::string& why) {
    report.flattenedWithoutText.push_back(position);
    report.issues.push_back(
        {position, "notSearchable", "the page was turned into an image without text: " + why});
}

}  // namespace qv
