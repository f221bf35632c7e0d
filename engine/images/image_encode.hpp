#pragma once
// Writing pixels back as image XObjects, and the grayscale export of one image.

#include <optional>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "base/bytes.hpp"
#include "images/decoded_image.hpp"

namespace qv {

// A stream not yet in a document: a direct dictionary (with /Filter when the data are encoded) and
// its data. Thread-safe to make; only placing it touches a document.
struct StreamDraft {
    QPDFObjectHandle dict;
    Bytes data;
};

// Compresses the data with Flate and sets /Filter, unless that saves 19 bytes or fewer (or the
// dictionary names a filter already).
void flate_if_smaller(StreamDraft& stream);

// JPEG quality of images written back after their pixels changed, when they came from JPEG data.
inline constexpr int kRewrittenJpegQuality = 90;

// The dictionary for image's pixels, made from `from` (read in its order): keys that describe the old
// data or tie the image into a structure are left out (/Filter, /DecodeParms, /Length, /Metadata,
// /StructParent, /Name, /Alternates, /OPI, /SMaskInData, /Measure, /PtData), inline-image abbreviations
// get their full names, and /Type, /Subtype, /Width, /Height and /BitsPerComponent are set.
// 8-bit pixels are DeviceGray or DeviceRGB without /Decode.
QPDFObjectHandle image_dictionary(QPDFObjectHandle from, const DecodedImage& image);

// image_dictionary with the data: packed samples as they are, 8-bit pixels as JPEG of quality 90 when
// they came from JPEG data (as themselves when encoding fails), Flate-compressed unless that saves 19
// bytes or fewer.
StreamDraft encode_image_xobject(const QPDFObjectHandle& from, const DecodedImage& image);

// The image, turned gray, for the grayscale export; none when it stays as it is: an image mask, an
// image already gray in packed samples, a colour space that cannot be turned, or a colour-key /Mask
// over JPEG pixels. A colour-key /Mask over packed samples becomes an explicit stencil mask, since
// the keyed sample values no longer exist once the samples are gray; it is placed in doc.
std::optional<StreamDraft> grayscale_image_xobject(QPDF& doc, QPDFObjectHandle stream,
                                                   const DecodedImage& image);

// A new stream object of doc holding the draft.
QPDFObjectHandle add_stream(QPDF& doc, StreamDraft draft);

// Puts the draft in place of the stream's dictionary and data, so every reference to it stays valid.
void replace_stream(QPDFObjectHandle stream, StreamDraft draft);

}  // namespace qv
