#pragma once
// Images of a known pattern in each encoding a PDF image may carry, written into one-page documents
// for the redaction tests, and the page drawn by Poppler.

#include <qpdf/QPDFWriter.hh>

#include <cstdint>
#include <functional>
#include <string>

#include "base/bytes.hpp"
#include "imgcodec/encode.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv::test {

// The pattern's grid: kSide × kSide pixels.
inline constexpr int kSide = 40;

// Lightness of the pattern from 0 (black) to 255: a black bar in the left part, and stripes of white
// and mid-gray everywhere else.
inline int pattern_at(int x, int y) {
    if (x >= 2 && x < 12 && y >= 10 && y < 30) return 0;
    return (x + y) % 8 < 4 ? 128 : 255;
}

// Bytes of one sample per pattern pixel, made by value(lightness) appended for each pixel.
inline Bytes pattern_samples(const std::function<void(Bytes&, int)>& value) {
    Bytes out;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) value(out, pattern_at(x, y));
    return out;
}

// The pattern as packed samples of `bits` bits, the lightness scaled (inverted when asked).
inline Bytes pattern_packed(unsigned bits, bool inverted = false) {
    const unsigned max = (1u << bits) - 1;
    const std::size_t row = (std::size_t{kSide} * bits + 7) / 8;
    Bytes out(row * kSide, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            unsigned v = static_cast<unsigned>(pattern_at(x, y)) * max / 255;
            if (inverted) v = max - v;
            if (bits == 16) {
                out[y * row + x * 2] = static_cast<std::uint8_t>(v >> 8);
                out[y * row + x * 2 + 1] = static_cast<std::uint8_t>(v);
            } else {
                const std::size_t bit = std::size_t{static_cast<unsigned>(x)} * bits;
                out[y * row + bit / 8] |= static_cast<std::uint8_t>(v << (8 - bits - bit % 8));
            }
        }
    return out;
}

inline Image pattern_image(PixelFormat format) {
    Image image{kSide, kSide, format, {}};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const auto v = static_cast<std::uint8_t>(pattern_at(x, y));
            if (format == PixelFormat::Gray) {
                image.pixels.push_back(v);
            } else {
                image.pixels.insert(image.pixels.end(), {v, static_cast<std::uint8_t>(v / 2), v});
            }
        }
    return image;
}

// The pattern in a format of ImageMagick's, from a gray (PGM) or bilevel (PBM) picture of it.
inline Bytes pattern_converted(const std::string& format, bool bilevel, const std::string& options = "") {
    Bytes pnm = to_bytes(std::string(bilevel ? "P4" : "P5") + " 40 40" + (bilevel ? "\n" : " 255\n"));
    for (int y = 0; y < kSide; ++y) {
        if (bilevel) {
            for (int byte = 0; byte < kSide / 8; ++byte) {
                std::uint8_t bits = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (pattern_at(byte * 8 + bit, y) < 200) bits |= static_cast<std::uint8_t>(0x80 >> bit);
                pnm.push_back(bits);
            }
        } else {
            for (int x = 0; x < kSide; ++x) pnm.push_back(static_cast<std::uint8_t>(pattern_at(x, y)));
        }
    }
    const auto in = scratch_file(std::string("pattern.") + (bilevel ? "pbm" : "pgm"), pnm);
    const auto out = scratch("pattern." + format);
    EXPECT_EQ(run_command("convert " + quoted(in) + " " + options + " " + format + ":" + quoted(out)).status,
              0);
    return read_bytes(out);
}

// An embedded JBIG2 stream of one page whose one generic region is MMR-coded (Group 4) data.
inline Bytes jbig2_of_group4(const Bytes& group4) {
    Bytes out;
    const auto u32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    const auto segment = [&](std::uint32_t number, std::uint8_t type, const Bytes& data) {
        u32(number);
        out.push_back(type);
        out.push_back(0);
        out.push_back(1);
        u32(static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    };
    Bytes page = {0, 0, 0, kSide, 0, 0, 0, kSide, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes region = {0, 0, 0, kSide, 0, 0, 0, kSide, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    region.insert(region.end(), group4.begin(), group4.end());
    segment(0, 48, page);
    segment(1, 38, region);
    segment(2, 49, {});
    return out;
}

// An image object's text: its dictionary entries and data.
inline std::string image_body(const std::string& entries, const Bytes& data) {
    return stream_body("/Type /XObject /Subtype /Image " + entries, std::string(data.begin(), data.end()));
}

inline Bytes written(QPDF& doc) {
    QPDFWriter writer(doc);
    writer.setOutputMemory();
    writer.setStaticID(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

inline Picture drawn(const Bytes& pdf, const std::string& name, int dpi = 72) {
    return picture(scratch_file(name, pdf), 0, dpi);
}

}  // namespace qv::test
