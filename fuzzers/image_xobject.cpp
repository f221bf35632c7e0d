// Image XObjects as PDF files carry them: the first byte picks one of a few image dictionaries, the
// rest is the stream's data. Samples, fax, JBIG2 and JPEG 2000 data unpack, turn gray and are written
// back, or are refused.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <iterator>
#include <string>

#include "image_stream.hpp"
#include "images/gray.hpp"
#include "images/image_decode.hpp"
#include "images/image_encode.hpp"
#include "pdf/document.hpp"

// The stream is decoded once, and that one result feeds both the gray conversion and the rewritten
// image object. Nothing is asserted about the results, so a run fails only by crashing, hanging or
// tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    // Some entries disagree with themselves on purpose of coverage: the palette has nine bytes
    // where a highest index of 3 calls for twelve, and one fax image is 33 wide with 30 columns.
    // Others use a chain of abbreviated filter names or leave out the colour space.
    static const char* const dictionaries[] = {
        "/Width 7 /Height 5 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        "/Width 13 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
        "/Width 9 /Height 9 /ColorSpace [/Indexed /DeviceRGB 3 <FF000000FF000000FF>] /BitsPerComponent 2",
        "/Width 4 /Height 4 /ColorSpace /DeviceCMYK /BitsPerComponent 16",
        "/Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
        "/Width 30 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 4 /Filter /FlateDecode",
        "/Width 5 /Height 5 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/AHx /RL]",
        "/Width 6 /Height 6 /ImageMask true /Filter /LZWDecode",
        "/Width 40 /Height 40 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
        "/DecodeParms << /K -1 /Columns 40 >>",
        "/Width 33 /Height 7 /BitsPerComponent 1 /Filter /CCITTFaxDecode "
        "/DecodeParms << /K 2 /Columns 30 /EncodedByteAlign true /BlackIs1 true >>",
        "/Width 40 /Height 40 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
        "/Width 24 /Height 16 /Filter /JPXDecode",
    };
    // The selector byte must exist before it is read.
    if (size == 0) return 0;
    // The remainder keeps any byte in range: with twelve entries, 13 picks index 1, the one-bit
    // gray image with inverted /Decode.
    const std::string entries = dictionaries[data[0] % std::size(dictionaries)];
    auto doc = new_document_v17();
    // An input of one byte gives a stream with empty data.
    QPDFObjectHandle stream =
        fuzzed_image_stream(*doc, entries, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    auto decoded = decode_image_xobject(*doc, stream);
    // Refused data is an expected outcome and leaves nothing to convert.
    if (!decoded) return 0;
    (void)image_to_gray(*decoded);
    (void)grayscale_image_xobject(*doc, stream, *decoded);
    return 0;
}
