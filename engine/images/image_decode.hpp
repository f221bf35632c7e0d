#pragma once
// Image XObjects to pixels. Nothing here fails loudly: an image that cannot be decoded yields none,
// and every caller then leaves that image as it was.
//
// Decoding runs in two halves so that the costly one can leave the document's thread: reading takes
// what the pixels are made of out of the document (qpdf, one thread), decoding turns that into pixels
// and touches no document.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "base/bytes.hpp"
#include "images/decoded_image.hpp"
#include "raster/fax_decode.hpp"

namespace qv {

// Bounds checked before anything is allocated for an image: its claimed pixels, and the bytes its
// samples take once unpacked.
inline constexpr std::uint64_t kMaxImageXObjectPixels = 200'000'000;
inline constexpr std::uint64_t kMaxImageSampleBytes = std::uint64_t{1} << 30;
// The JPEG 2000 decoder holds four bytes a sample while it works.
inline constexpr std::uint64_t kMaxJpxSamples = 100'000'000;

// The codec the data are in once the other filters are undone: none (samples), DCTDecode,
// JPXDecode, JBIG2Decode or CCITTFaxDecode.
enum class ImageCodec { Samples, Jpeg, Jpx, Jbig2, Fax };

// An image as it lies in the document, out of the document's reach.
struct ImageData {
    ColorSpace color_space;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool image_mask = false;
    std::uint32_t bits_per_component = 8;
    std::vector<float> decode;
    bool color_space_given = false;  // the dictionary names one (JPEG 2000 data may carry their own)
    ImageCodec codec = ImageCodec::Samples;
    Bytes data;           // samples through every filter, or the codec's data after the filters before it
    Bytes jbig2_globals;  // the segments of /JBIG2Globals, empty when there are none
    FaxParameters fax;

    // What the unpacked pixels will take, for a caller that bounds the memory of many images.
    std::uint64_t decoded_bytes() const;
};

// The value of key in dict, or of its inline-image abbreviation when key is absent, resolved; none when
// neither is there.
std::optional<QPDFObjectHandle> lookup_image_key(QPDFObjectHandle dict, std::string_view key,
                                                 std::string_view abbreviation);

// Reads the image dictionary and undoes the filters that are not image codecs. None for a missing or
// empty size, more than kMaxImageXObjectPixels, or filter data that do not decode. resources serve
// colour spaces given by name.
std::optional<ImageData> read_image_data(QPDF& doc, const QPDFObjectHandle& stream,
                                         const std::optional<QPDFObjectHandle>& resources = std::nullopt);

// The pixels. Samples shorter than their rows are completed with zero bytes, fax data that end early
// with white rows. JBIG2 and fax images come as 1-bit samples in the DeviceGray sense (a 1 bit white,
// or black under BlackIs1), JPEG 2000 images as 8-bit samples in their colour space. None for an
// unsupported colour space or depth, samples past kMaxImageSampleBytes, JPEG data that do not decode
// or whose colours the 8-bit form cannot hold faithfully (CMYK, or a colour space that is neither gray
// nor RGB), JBIG2 or JPEG 2000 data their decoder refuses, and JPEG 2000 components that do not match
// the dictionary's colour space. The /Decode array of a JPEG image is applied to its pixels.
// Thread-safe.
std::optional<DecodedImage> decode_image_data(ImageData data);

// Puts a /Decode mapping (a pair per channel) into 8-bit pixels, so that without it they show the
// same; an array too short for the channels is ignored, as readers ignore it.
void apply_decode(Image& image, const std::vector<float>& decode);

// Both halves, on the document's thread.
std::optional<DecodedImage> decode_image_xobject(
    QPDF& doc, const QPDFObjectHandle& stream,
    const std::optional<QPDFObjectHandle>& resources = std::nullopt);

// A JPEG image of four components under a CMYK colour space (DeviceCMYK, or an ICCBased one of four)
// as 8-bit packed samples, its /Decode array as read: the form in which its colours stay those a
// reader shows once written back. decode_image_xobject leaves such an image alone, since the 8-bit form
// would change its colours; a caller that must change or check its pixels uses this. None for any
// other image, and for data whose frame is not the size the dictionary gives.
std::optional<DecodedImage> decode_jpeg_inks_xobject(
    QPDF& doc, const QPDFObjectHandle& stream,
    const std::optional<QPDFObjectHandle>& resources = std::nullopt);

}  // namespace qv
