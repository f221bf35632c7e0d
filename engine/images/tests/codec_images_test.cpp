// Images in the codecs that only PDF streams use (CCITT fax, JBIG2, JPEG 2000), made by ImageMagick
// and read back against Poppler's drawing of the same image.
#include <gtest/gtest.h>

#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <string>

#include "images/gray.hpp"
#include "images/image_decode.hpp"
#include "images/tests/image_fixtures.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

using namespace qv::testing;
using Kind = ColorSpace::Kind;
namespace fs = std::filesystem;

// A multiple of 8, so a row of the pattern fills 5 whole bytes with no padding. It also has to
// stay below 256, since it stands as a single byte in the JBIG2 headers below.
constexpr int kSide = 40;

// Black where the pattern says, white elsewhere: the left half and the diagonal.
bool black_at(int x, int y) {
    // In the upper 20 rows the diagonal lies inside the black half; in the lower 20 it adds one
    // lone black pixel to the white side, which shows a shifted or mirrored row at once.
    return x < kSide / 2 || x == y;
}

// The pattern written to a file of the format ImageMagick is asked for.
Bytes pattern_as(const std::string& format) {
    // A raw PBM has 1 for black and the leftmost pixel in the highest bit. Row 25, for example, is
    // FF FF F0 40 00: twenty black pixels, then the diagonal at x = 25.
    Bytes pbm = to_bytes("P4 " + std::to_string(kSide) + " " + std::to_string(kSide) + "\n");
    for (int y = 0; y < kSide; ++y)
        for (int byte = 0; byte < kSide / 8; ++byte) {
            std::uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (black_at(byte * 8 + bit, y)) bits |= static_cast<std::uint8_t>(0x80 >> bit);
            pbm.push_back(bits);
        }
    const fs::path in = test::scratch_file("pattern.pbm", pbm), out = test::scratch("pattern." + format);
    // The format before the colon makes ImageMagick choose the coder by name. EXPECT is used
    // because an ASSERT cannot stand in a function that returns a value; if the command fails, the
    // test goes on to read whatever is there.
    EXPECT_EQ(
        test::run_command("convert " + test::quoted(in) + " " + format + ":" + test::quoted(out)).status, 0);
    return test::read_bytes(out);
}

// 24 × 16 pixels of a colour gradient, as a JPEG 2000 file or codestream, losslessly.
Bytes gradient_as(const std::string& format) {
    // The factors keep the samples within a byte, at most 230 for red and 225 for green, and make
    // red depend on x alone and green on y alone, so swapped axes or channels would show.
    Bytes ppm = to_bytes("P6 24 16 255\n");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) ppm.insert(ppm.end(), {std::uint8_t(x * 10), std::uint8_t(y * 15), 128});
    const fs::path in = test::scratch_file("gradient.ppm", ppm), out = test::scratch("gradient." + format);
    EXPECT_EQ(
        test::run_command("convert " + test::quoted(in) + " -quality 0 " + format + ":" + test::quoted(out))
            .status,
        0);
    return test::read_bytes(out);
}

// An embedded JBIG2 stream of one page: its information, one generic region coded with MMR (the
// Group 4 code), the end of the page.
Bytes jbig2_of_group4(const Bytes& group4) {
    Bytes out;
    const auto u32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    // A segment header takes 11 bytes here: number 4, type 1, references 1, page 1, length 4, with
    // the numbers in big-endian order. The test of broken data counts on this when it overwrites
    // the page width.
    const auto segment = [&](std::uint32_t number, std::uint8_t type, const Bytes& data) {
        u32(number);
        out.push_back(type);
        out.push_back(0);  // no referred-to segments
        out.push_back(1);  // page 1
        u32(static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    };
    // Width and height come first, 4 bytes each, in both headers. The page information is 19 bytes
    // long; the region has 18 before its coded data, the last one being the flag that selects MMR.
    Bytes page = {0, 0, 0, kSide, 0, 0, 0, kSide, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes region = {0, 0, 0, kSide, 0, 0, 0, kSide, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};  // info, then MMR
    region.insert(region.end(), group4.begin(), group4.end());
    segment(0, 48, page);
    segment(1, 38, region);
    segment(2, 49, {});
    return out;
}

// The image drawn by Poppler, one point a pixel, in gray.
test::Picture drawn_by_poppler(const std::string& entries, const Bytes& data) {
    const std::string side = std::to_string(kSide);
    std::string image = "<< /Type /XObject /Subtype /Image " + entries + " /Length " +
                        std::to_string(data.size()) + " >>\nstream\n" +
                        std::string(data.begin(), data.end()) + "\nendstream";
    std::vector<std::string> bodies =
        test::one_page("q " + side + " 0 0 " + side + " 0 0 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>");
    // The page is made exactly as large as the image, so that at 72 dpi one image pixel falls on
    // one drawn pixel and the two can be compared by coordinates.
    bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + side + " " + side +
                "] /Resources << /XObject << /Im 5 0 R >> >> /Contents 4 0 R >>";
    // The image has to be the fifth body, because the resources refer to it as 5 0 R.
    bodies.push_back(image);
    const fs::path file = test::scratch_file("drawn.pdf", test::pdf_file(bodies));
    return test::picture(file, 0, 72);
}

// Rows are padded to whole bytes and the leftmost pixel is the highest bit. At a width of 44 a row
// takes 6 bytes, so x = 41 in row 2 is byte 17, bit 6. Reading through at() makes samples that are
// too short throw instead of being read past their end.
bool white_bit(const PackedSamples& samples, std::uint32_t width, int x, int y) {
    const std::size_t row = (std::size_t{width} + 7) / 8;
    return (samples.samples.at(y * row + x / 8) >> (7 - x % 8) & 1) != 0;
}

// Gives each test an empty document of its own. The image under test is made a stream of that
// document and decoded from there, so its dictionary entries are exercised together with the data.
class CodecImages : public ::testing::Test {
  protected:
    std::unique_ptr<QPDF> doc = new_document_v17();

    std::optional<DecodedImage> decode(const std::string& entries, const Bytes& data) {
        return decode_image_xobject(*doc, image_stream(*doc, entries, data));
    }
};

// The same Group 4 bytes go through both filters, once bare and once wrapped as a JBIG2 region.
// Both must come out with 1 for white, as DeviceGray reads it, although JBIG2 itself codes black
// as 1.
TEST_F(CodecImages, FaxAndJbig2PixelsAreThoseThatPopplerDraws) {
    const Bytes group4 = pattern_as("group4");
    ASSERT_FALSE(group4.empty());
    const std::string gray = "/Width 40 /Height 40 /ColorSpace /DeviceGray /BitsPerComponent 1 ";
    const std::string fax = gray + "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 40 >>";
    const std::string jbig2 = gray + "/Filter /JBIG2Decode";
    for (const auto& [entries, data] : {std::pair{fax, group4}, std::pair{jbig2, jbig2_of_group4(group4)}}) {
        SCOPED_TRACE(entries);
        const auto decoded = decode(entries, data);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->width, 40u);
        ASSERT_EQ(decoded->height, 40u);
        const PackedSamples& samples = packed_of(*decoded);
        EXPECT_EQ(samples.bits_per_component, 1u);
        const test::Picture poppler = drawn_by_poppler(entries, data);
        ASSERT_EQ(poppler.width, kSide);
        int differing = 0, pattern_misses = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const bool white = white_bit(samples, 40, x, y);
                // Poppler's gray is split at the middle, and each disagreement counts one. The
                // comparison with the pattern allows none, so the tolerance for Poppler's
                // smoothing cannot hide a wrong pixel in the decoded samples.
                differing += white != (poppler.at(x, y) > 127);
                // A miss is when the pixel is white and the pattern says black, or the other way
                // round, hence the equality.
                pattern_misses += white == black_at(x, y);
            }
        EXPECT_LE(differing, 2) << "Poppler smooths a pixel or two beside the diagonal";
        EXPECT_EQ(pattern_misses, 0);
    }
}

TEST_F(CodecImages, FaxDataThatEndEarlyOrAreNarrowGiveWhiteThatFollowsBlackIs1) {
    const Bytes group4 = pattern_as("group4");
    // A third of the data, so the decoder runs out before the last row.
    const Bytes cut(group4.begin(), group4.begin() + static_cast<std::ptrdiff_t>(group4.size() / 3));
    struct Case {
        const char* what;
        std::string parms;
        std::uint32_t width;
        Bytes data;
        bool black_is_1;
    };
    const Case cases[] = {
        {"cut short", "/K -1 /Columns 40", 40, cut, false},
        {"cut short, BlackIs1", "/K -1 /Columns 40 /BlackIs1 true", 40, cut, true},
        {"wider than its columns", "/K -1 /Columns 40", 44, group4, false},
        {"not fax data at all", "/K 0 /Columns 40", 40, to_bytes("\xFF\xFF\xFF\xFF"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoded = decode("/Width " + std::to_string(c.width) +
                                        " /Height 40 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                                        "/Filter /CCITTFaxDecode /DecodeParms << " +
                                        c.parms + " >>",
                                    c.data);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->width, c.width);
        const PackedSamples& samples = packed_of(*decoded);
        // Rows are as wide as the image and not as the decoder's columns: for 44 pixels that is 6
        // bytes a row and 240 in all, against 200 for 40 pixels.
        ASSERT_GE(samples.samples.size(), (c.width + 7) / 8 * 40);
        // Rows the data did not reach, and columns past the decoder's, are white in the sense of
        // BlackIs1; what the data held stays.
        const bool whole = c.data == group4;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < static_cast<int>(c.width); ++x) {
                // With BlackIs1 a set bit means black, so the comparison flips it and the checks
                // below can speak of white in both cases.
                const bool white = white_bit(samples, c.width, x, y) != c.black_is_1;
                // For incomplete data only the last row is checked, since how many rows a third of
                // the stream yields is not fixed here. Columns 40 to 43 exist in the case of width
                // 44 alone.
                if (x >= 40 || (!whole && y == 39)) {
                    EXPECT_TRUE(white) << x << "," << y;
                } else if (whole) {
                    EXPECT_EQ(white, !black_at(x, y)) << x << "," << y;
                }
            }
    }
    EXPECT_FALSE(
        decode("/Width 40 /Height 40 /BitsPerComponent 1 /Filter /CCITTFaxDecode "
               "/DecodeParms << /Columns 0 >>",
               group4))
        << "no row can be made";
    EXPECT_FALSE(
        decode("/Width 40 /Height 40 /BitsPerComponent 1 /Filter /CCITTFaxDecode "
               "/DecodeParms << /Columns 100000000 >>",
               group4))
        << "rows beyond the pixel limit";
}

TEST_F(CodecImages, BrokenJbig2DataAreLeftAlone) {
    const Bytes whole = jbig2_of_group4(pattern_as("group4"));
    // The cuts fall at nothing at all, inside the first segment's 11-byte header, and inside the
    // page information that ends at byte 30. Unlike fax data cut short, these give no image.
    for (const std::size_t keep : {std::size_t{0}, std::size_t{5}, std::size_t{20}}) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_FALSE(decode("/Width 40 /Height 40 /BitsPerComponent 1 /Filter /JBIG2Decode", cut)) << keep;
    }
    Bytes huge = whole;
    // The page width is the first field after the 11-byte header. Its top byte stays 0 and the
    // other three become FF, which makes 0x00FFFFFF, or 16777215.
    huge[11 + 3] = 0xFF, huge[11 + 2] = 0xFF, huge[11 + 1] = 0xFF;  // the page claims 16 million columns
    EXPECT_FALSE(decode("/Width 40 /Height 40 /BitsPerComponent 1 /Filter /JBIG2Decode", huge));
    EXPECT_FALSE(decode("/Width 40 /Height 20 /BitsPerComponent 1 /Filter /JBIG2Decode", whole))
        << "a page taller than its image";
}

TEST_F(CodecImages, Jpeg2000PixelsKeepTheirColoursAndTurnGray) {
    // The first is the file format with its boxes, the second the bare codestream, which has no
    // box to name a colour space; three components must still be taken as RGB.
    for (const char* format : {"jp2", "j2k"}) {
        SCOPED_TRACE(format);
        const Bytes jpx = gradient_as(format);
        // The file's own colours serve when the dictionary names none.
        for (const std::string& space : {std::string(), std::string("/ColorSpace /DeviceRGB")}) {
            const auto decoded = decode("/Width 24 /Height 16 /Filter /JPXDecode " + space, jpx);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->color_space.kind, Kind::rgb);
            const PackedSamples& samples = packed_of(*decoded);
            ASSERT_EQ(samples.components, 3u);
            ASSERT_EQ(samples.samples.size(), 24u * 16 * 3);
            // Three corners and one inner pixel. The match is exact because the gradient was
            // stored without loss: at (23, 15) the sample must be 230, 225, 128.
            for (const auto& [x, y] : {std::pair{0, 0}, {23, 0}, {5, 15}, {23, 15}}) {
                const std::uint8_t* p = &samples.samples[(y * 24 + x) * 3];
                EXPECT_EQ(p[0], x * 10);
                EXPECT_EQ(p[1], y * 15);
                EXPECT_EQ(p[2], 128);
            }
            // Pixel 0 has no red or green, so its gray comes from blue alone: 14.59, rounded up.
            const auto gray = image_to_gray(*decoded);
            ASSERT_TRUE(gray);
            EXPECT_EQ(gray->pixels[0], 15) << "0.114 × 128";
        }
        EXPECT_FALSE(decode("/Width 24 /Height 16 /Filter /JPXDecode /ColorSpace /DeviceGray", jpx))
            << "three components under a one-component space";
        // Half a file is refused outright in both formats, with no attempt to fill in the
        // remaining pixels.
        EXPECT_FALSE(decode("/Width 24 /Height 16 /Filter /JPXDecode",
                            Bytes(jpx.begin(), jpx.begin() + static_cast<std::ptrdiff_t>(jpx.size() / 2))));
    }
}

}  // namespace
}  // namespace qv
