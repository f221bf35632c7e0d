#pragma once
// Small PDF files written by hand for the tests: object n is the n-th body, object 1 the catalog.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include "base/bytes.hpp"
#include "pdf/document.hpp"

namespace qv::testing {

// A stream object's text: the dictionary entries and the data, with /Length filled in.
inline std::string stream_body(std::string_view entries, std::string_view data) {
    return "<< " + std::string(entries) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           std::string(data) + "\nendstream";
}

// A file with a cross-reference table; trailer_extra goes into the trailer after /Root 1 0 R.
inline Bytes pdf_file(const std::vector<std::string>& bodies, std::string_view trailer_extra = {}) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R " +
           std::string(trailer_extra) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return to_bytes(out);
}

// A document on its own copy of the bytes, which it keeps alive.
struct TestDocument {
    Bytes bytes;
    std::unique_ptr<QPDF> pdf;

    QPDF& operator*() { return *pdf; }
    QPDF* operator->() { return pdf.get(); }
};

inline TestDocument open_test_document(Bytes bytes) {
    TestDocument doc{std::move(bytes), nullptr};
    auto opened = open_document(doc.bytes, "test.pdf");
    EXPECT_TRUE(opened.has_value());
    if (opened) doc.pdf = std::move(*opened);
    return doc;
}

inline TestDocument open_objects(const std::vector<std::string>& bodies,
                                 std::string_view trailer_extra = {}) {
    return open_test_document(pdf_file(bodies, trailer_extra));
}

// One page (object 3) with the given content stream (object 4) and resources.
inline std::vector<std::string> one_page(std::string_view content, std::string_view resources = "<< >>") {
    return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + std::string(resources) +
                " /Contents 4 0 R >>",
            stream_body("", content)};
}

}  // namespace qv::testing
