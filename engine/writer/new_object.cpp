#include "writer/new_object.hpp"

#include <libdeflate.h>

#include <memory>
#include <string>

namespace qv {

namespace {

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

}  // namespace

QPDFObjectHandle new_placeholder(QPDF& doc) {
    return doc.makeIndirectObject(QPDFObjectHandle::newDictionary());
}

QPDFObjectHandle new_flate_stream(QPDF& doc, ByteView data) {
    // Level 6 is zlib's default: the size the rest of the file is written at, at a fraction of the time.
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(6));
    if (!compressor) return new_plain_stream(doc, data);
    std::string packed(libdeflate_zlib_compress_bound(compressor.get(), data.size()), '\0');
    packed.resize(
        libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), packed.data(), packed.size()));
    if (packed.empty()) return new_plain_stream(doc, data);  // cannot happen with the bound; never lose data
    QPDFObjectHandle stream = doc.newStream(packed);
    stream.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
    return stream;
}

QPDFObjectHandle new_plain_stream(QPDF& doc, ByteView data) {
    return doc.newStream(std::string(as_chars(data)));
}

}  // namespace qv
