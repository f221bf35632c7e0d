// Image XObjects painted over under redaction areas: the first byte picks an image dictionary, the
// second a placement and an area, the rest is the stream's data. Whatever decodes is painted, and an
// image of samples painted that way reads back clean under the area.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <iterator>
#include <string>

#include "check.hpp"
#include "image_stream.hpp"
#include "pdf/document.hpp"
#include "redact/image_pixels.hpp"

namespace {

// The entries are the text between the dictionary's angle brackets. The flag decides whether the
// painted image must also read back clean.
struct Dictionary {
    const char* entries;
    bool painted_clean;  // samples whose redaction fill reads as black
};

}  // namespace

// The image is checked, painted and, for the flagged dictionaries, checked again with the same
// plan and placement, so both steps must agree on which samples lie under the area.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    // Several widths end a row inside a byte: 13 one-bit samples take two bytes with three bits
    // spare, and 9 two-bit samples take three bytes with six spare.
    static const Dictionary dictionaries[] = {
        {"/Width 7 /Height 5 /ColorSpace /DeviceRGB /BitsPerComponent 8", true},
        {"/Width 13 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", true},
        {"/Width 9 /Height 9 /ColorSpace [/Indexed /DeviceRGB 3 <FFFFFF000000FF00000000FF>] "
         "/BitsPerComponent 2",
         true},
        {"/Width 4 /Height 4 /ColorSpace /DeviceCMYK /BitsPerComponent 16", true},
        {"/Width 5 /Height 6 /ColorSpace /DeviceGray /BitsPerComponent 4", true},
        {"/Width 6 /Height 6 /ImageMask true", true},
        {"/Width 3 /Height 7 /ColorSpace [/Separation /S /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 "
         "[1] "
         "/C1 [0] /N 1 >>] /BitsPerComponent 8",
         false},
        {"/Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", false},
        {"/Width 40 /Height 40 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
         "/DecodeParms << /K -1 /Columns 40 >>",
         true},
        {"/Width 40 /Height 40 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode", true},
        {"/Width 24 /Height 16 /Filter /JPXDecode", false},
        {"/Width 16 /Height 16 /ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode", false},
    };
    // Upright, mirrored, turned a quarter and tilted, then shrunk almost to a point, and last so
    // large that an area covers only a tiny part of the image.
    static const Matrix placements[] = {
        {100, 0, 0, 100, 0, 0},   {-100, 0, 0, 100, 100, 0},  {0, 100, -100, 0, 100, 0},
        {80, 30, -30, 80, 20, 0}, {1e-7f, 0, 0, 1e-7f, 0, 0}, {3e6f, 0, 0, 3e6f, -1e6f, -1e6f},
    };
    // An area inside the 100 by 100 square, the whole square, a thin strip reaching outside it,
    // and a sliver at its edge that runs out to 1e9.
    static const RedactionArea areas[] = {
        {30, 20, 70, 90}, {0, 0, 100, 100}, {-50, 50, 50, 51}, {99.5f, 0, 1e9f, 1}};
    // Both selector bytes are needed; the stream's data may be empty.
    if (size < 2) return 0;
    const Dictionary& dictionary = dictionaries[data[0] % std::size(dictionaries)];
    const Matrix& placement = placements[data[1] % std::size(placements)];
    auto doc = new_document_v17();
    QPDFObjectHandle stream = fuzzed_image_stream(
        *doc, dictionary.entries, std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    RedactionPlan plan;
    // The plan keeps a plain pointer, so the document must outlive it.
    plan.document = doc.get();
    // Dividing by the six placements makes the area independent of the placement: byte 20 gives
    // placement 2 and area 3, and bytes 0 to 23 reach each pair once.
    plan.areas = {areas[(data[1] / std::size(placements)) % std::size(areas)]};
    const ImageCheck before = check_image_pixels(plan, stream, placement, std::nullopt);
    const auto redacted = redact_image_pixels(plan, stream, placement, std::nullopt);
    // This holds both ways: an image that cannot be checked must be refused, and one that can be
    // checked must be painted.
    QV_FUZZ_CHECK(redacted.has_value() == (before != ImageCheck::Unchecked));
    if (redacted && dictionary.painted_clean)
        QV_FUZZ_CHECK(check_image_pixels(plan, *redacted, placement, std::nullopt) == ImageCheck::Clean);
    return 0;
}
