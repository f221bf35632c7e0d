#pragma once
// An image XObject made from a dictionary's entries as text and the fuzzer's bytes as its data,
// stored as it stands: the data is taken as already encoded by the dictionary's own /Filter.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <string>
#include <utility>

inline QPDFObjectHandle fuzzed_image_stream(QPDF& doc, const std::string& entries, std::string data) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&doc);
    QPDFObjectHandle dict = QPDFObjectHandle::parse("<< " + entries + " >>");
    stream.replaceStreamData(std::move(data), dict.getKey("/Filter"), QPDFObjectHandle::newNull());
    for (const std::string& key : dict.getKeys())
        if (key != "/Filter") stream.getDict().replaceKey(key, dict.getKey(key));
    return stream;
}
