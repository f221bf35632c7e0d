#pragma once
// PDF and image fixtures of the source tests, over the test-support library.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/files.hpp"
#include "imgcodec/encode.hpp"
#include "imgcodec/image.hpp"
#include "testing/files.hpp"
#include "testing/programs.hpp"

namespace qv::test {

namespace fs = std::filesystem;

inline fs::path tmp_dir() {
    return scratch_dir();
}

// Writes the bytes to a scratch file of that name and answers its path.
inline fs::path write_file(const std::string& name, ByteView bytes) {
    return scratch_file(name, bytes);
}

inline Bytes read_file(const fs::path& path) {
    return read_bytes(path);
}

// The standard output of a command, or none when it fails.
inline std::optional<std::string> run(const std::string& command) {
    CommandOutput result = run_command(command);
    return result.status == 0 ? std::optional(std::move(result.out)) : std::nullopt;
}

inline QPDFObjectHandle numbers(std::initializer_list<double> values) {
    std::vector<QPDFObjectHandle> items;
    for (double v : values) items.push_back(QPDFObjectHandle::newReal(v, 3));
    return QPDFObjectHandle::newArray(items);
}

inline QPDFObjectHandle name(const std::string& text) {
    return QPDFObjectHandle::newName(text);
}

// How a fixture stores its objects: one by one, or packed into object streams, compressed or as
// text (qpdf's QDF form, one line per header entry) that a test can damage in place.
enum class Packing { Plain, ObjectStreams, ObjectStreamsAsText };

inline Bytes save(QPDF& pdf, Packing packing = Packing::Plain) {
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    if (packing == Packing::ObjectStreamsAsText) writer.setQDFMode(true);
    if (packing != Packing::Plain) writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

// A document whose catalog and page tree the test fills in. Each page carries /QvTag with its
// number, so a test can tell which page dictionary an object id names.
class PdfBuilder {
  public:
    PdfBuilder() {
        pdf_.emptyPDF();
        root_ = pdf_.getRoot().getKey("/Pages");
    }

    QPDF& pdf() { return pdf_; }
    QPDFObjectHandle root() { return root_; }

    QPDFObjectHandle node(QPDFObjectHandle parent) {
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Type", name("/Pages"));
        dict.replaceKey("/Kids", QPDFObjectHandle::newArray());
        dict.replaceKey("/Count", QPDFObjectHandle::newInteger(0));
        QPDFObjectHandle made = pdf_.makeIndirectObject(dict);
        attach(parent, made);
        return made;
    }

    QPDFObjectHandle page(QPDFObjectHandle parent,
                          std::optional<std::array<double, 4>> media = std::array<double, 4>{0, 0, 612,
                                                                                             792}) {
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Type", name("/Page"));
        if (media)
            dict.replaceKey("/MediaBox", numbers({(*media)[0], (*media)[1], (*media)[2], (*media)[3]}));
        dict.replaceKey("/QvTag", QPDFObjectHandle::newInteger(++pages_));
        QPDFObjectHandle made = pdf_.makeIndirectObject(dict);
        attach(parent, made);
        return made;
    }

    // Updates /Count up the tree so that readers trust it.
    void attach(QPDFObjectHandle parent, QPDFObjectHandle kid) {
        kid.replaceKey("/Parent", parent);
        parent.getKey("/Kids").appendItem(kid);
        const bool is_page = kid.getKey("/Type").isName() && kid.getKey("/Type").getName() == "/Page";
        if (!is_page) return;
        for (QPDFObjectHandle n = parent; n.isDictionary(); n = n.getKey("/Parent"))
            n.replaceKey("/Count", QPDFObjectHandle::newInteger(n.getKey("/Count").getIntValue() + 1));
    }

    Bytes bytes(Packing packing = Packing::Plain) { return save(pdf_, packing); }

  private:
    QPDF pdf_;
    QPDFObjectHandle root_;
    int pages_ = 0;
};

inline Bytes one_page_pdf() {
    PdfBuilder builder;
    builder.page(builder.root());
    return builder.bytes();
}

// The file encrypted with AES-256 by qpdf's command line; `restrict` forbids modifying.
inline std::optional<Bytes> encrypted(ByteView plain, const std::string& user, const std::string& owner,
                                      bool restrict = false) {
    const fs::path in = write_file("plain.pdf", plain);
    const fs::path out = tmp_dir() / "encrypted.pdf";
    const std::string command = "qpdf --encrypt '" + user + "' '" + owner + "' 256 " +
                                (restrict ? "--modify=none " : "") + "-- '" + in.string() + "' '" +
                                out.string() + "'";
    if (!run(command)) return std::nullopt;
    return read_file(out);
}

inline Image solid(std::uint32_t w, std::uint32_t h, PixelFormat format, std::array<std::uint8_t, 4> value) {
    Image image{w, h, format, {}};
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i)
        image.pixels.insert(image.pixels.end(), value.begin(),
                            value.begin() + static_cast<std::ptrdiff_t>(channels(format)));
    return image;
}

// A JPEG with an EXIF block whose orientation tag is `orientation`.
inline Bytes jpeg_with_orientation(std::uint32_t w, std::uint32_t h, int orientation) {
    Bytes jpeg = encode_jpeg(solid(w, h, PixelFormat::Rgb, {200, 30, 30, 0}), 90).value();
    const Bytes exif{0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0,
                     'M',  'M',  0, 42, 0,   0,   0,   8,   0, 1,
                     0x01, 0x12, 0, 3,  0,   0,   0,   1,   0, static_cast<std::uint8_t>(orientation),
                     0,    0,    0, 0,  0,   0};
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    return jpeg;
}

// Page sizes "w x h" of every page, as pdfinfo reports them, with the page rotation applied.
inline std::vector<std::string> pdfinfo_sizes(const fs::path& pdf) {
    std::vector<std::string> sizes;
    const std::optional<std::string> out = run("pdfinfo -f 1 -l 9999 '" + pdf.string() + "'");
    if (!out) return sizes;
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(" size: ");
        if (!line.starts_with("Page ") || at == std::string::npos) continue;
        std::string size = line.substr(at + 7, line.find(" pts") - at - 7);
        while (size.starts_with(' ')) size.erase(0, 1);
        sizes.push_back(size);
    }
    return sizes;
}

}  // namespace qv::test
