#pragma once
// Small PDF files written object by object, so that a test can hold exactly the structure it needs
// (broken references, direct annotations, layers) without another program's writer in between.

#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace qv::fixture {

// A stream object's text: the dictionary's inner entries, /Length added.
inline std::string stream(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// A file whose object n (from 1) is objects[n - 1]; object 1 is the catalog.
inline Bytes pdf_file(const std::vector<std::string>& objects) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        std::string number = std::to_string(offset);
        out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return to_bytes(out);
}

}  // namespace qv::fixture
