/*
 * Writes PDF syntax as plain text, noting where each object starts so that the cross-reference
 * table matches. The bodies are copied unchecked, which lets a test put broken content in a file
 * whose frame is intact. The ready-made pages are lists of bodies whose order fixes their object
 * numbers.
 */
#include "testing/pdf_file.hpp"

#include <array>
#include <cstdio>
#include <random>
#include <string>

namespace qv::test {

std::string stream_body(std::string_view entries, std::string_view data) {
    // /Length counts the data alone; the line end before endstream is not part of it.
    return "<< " + std::string(entries) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           std::string(data) + "\nendstream";
}

Bytes pdf_file(const std::vector<std::string>& bodies, std::string_view trailer_extra) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // The offset is taken before the object is appended. The header is 9 + 6 bytes, so object
        // 1 starts at 15 and its entry begins 0000000015.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // Entry 0 is the head of the free list, which is why the table and /Size count one more than
    // the bodies.
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        std::array<char, 24> line{};
        // An entry must be exactly 20 bytes, since readers find entry n by multiplying; the space
        // before the line end makes up the count.
        std::snprintf(line.data(), line.size(), "%010zu 00000 n \n", offset);
        out += line.data();
    }
    const std::string extra = trailer_extra.empty() ? "" : " " + std::string(trailer_extra);
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R" + extra +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return to_bytes(out);
}

std::vector<std::string> one_page(std::string_view content, std::string_view resources) {
    return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + std::string(resources) +
                " /Contents 4 0 R >>",
            stream_body("", content)};
}

Bytes heavy_page(unsigned seed) {
    // The standard fixes the sequence of mt19937, so a seed gives the same bytes on every
    // platform.
    std::mt19937 random(seed);
    // One byte per sample: 200 × 1000 has to agree with /Width, /Height and the 8 bits per
    // component below.
    std::string samples(200 * 1000, '\0');
    for (char& c : samples) c = static_cast<char>(random() & 0xFF);
    const std::string page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im 5 0 R >> >> "
        "/Contents 4 0 R >>";
    const std::string image =
        "/Type /XObject /Subtype /Image /Width 200 /Height 1000 "
        "/ColorSpace /DeviceGray /BitsPerComponent 8";
    return pdf_file({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
                     stream_body("", "q 200 0 0 200 0 0 cm /Im Do Q"), stream_body(image, samples)});
}

}  // namespace qv::test
