#pragma once
// Image XObjects made in memory for the image tests.

#include <memory>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "base/bytes.hpp"
#include "images/decoded_image.hpp"
#include "imgcodec/encode.hpp"
#include "pdf/document.hpp"

namespace qv::testing {

// A stream of doc with the dictionary entries (PDF syntax, without << >>) and the data stored as given.
inline QPDFObjectHandle image_stream(QPDF& doc, const std::string& entries, const Bytes& data) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&doc);
    QPDFObjectHandle dict = QPDFObjectHandle::parse("<< " + entries + " >>");
    stream.replaceStreamData(std::string(data.begin(), data.end()), dict.getKey("/Filter"),
                             QPDFObjectHandle::newNull());
    for (const std::string& key : dict.getKeys())
        if (key != "/Filter") stream.getDict().replaceKey(key, dict.getKey(key));
    return stream;
}

// Every pixel of a w × h image in one colour.
inline Image flat_image(std::uint32_t w, std::uint32_t h, PixelFormat format,
                        std::initializer_list<std::uint8_t> colour) {
    Image image{w, h, format, {}};
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) image.pixels.insert(image.pixels.end(), colour);
    return image;
}

inline const PackedSamples& packed_of(const DecodedImage& image) {
    return std::get<PackedSamples>(image.pixels);
}
inline const Image& pixels_of(const DecodedImage& image) {
    return std::get<Image>(image.pixels);
}

inline Bytes jpeg_of(const Image& image, int quality = 95) {
    return encode_jpeg(image, quality).value();
}

}  // namespace qv::testing
