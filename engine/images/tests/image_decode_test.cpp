/*
 * Builds image XObjects in memory from a string of dictionary entries and some bytes, decodes
 * them, and checks the result or its absence. The fixture holds one document for each test, and
 * its helper joins the stream builder to decode_image_xobject, so a test supplies the entries and
 * data alone. Raw and Flate streams are read back with packed_of, decoded JPEGs with pixels_of.
 * The accessor must match what the image holds, because std::get throws for the other alternative.
 */
#include <gtest/gtest.h>

#include "images/image_decode.hpp"
#include "images/tests/image_fixtures.hpp"
#include "pdf/streams.hpp"

namespace qv {
namespace {

using namespace qv::testing;
using Kind = ColorSpace::Kind;

class ImageDecode : public ::testing::Test {
  protected:
    std::unique_ptr<QPDF> doc = new_document_v17();

    // Leaving data empty is enough for tests of sizes and layout, since missing samples are filled
    // in and do not make the decode fail.
    std::optional<DecodedImage> decode(const std::string& entries, const Bytes& data = {}) {
        return decode_image_xobject(*doc, image_stream(*doc, entries, data));
    }
};

TEST_F(ImageDecode, SizesAreCheckedBeforeAnythingIsDecoded) {
    struct Case {
        const char* entries;
        std::optional<std::uint32_t> width;
    };
    // The pixel limit is inclusive: 20000 × 10000 is exactly 200,000,000 and passes, while one
    // more row makes 200,020,000 and fails. In the last case the product would wrap to 1 if it
    // were taken in 32 bits.
    const Case cases[] = {
        {"/Width 100.9 /Height 2 /ImageMask true", 100},
        {"/Width -5 /Height 2 /ImageMask true", std::nullopt},
        {"/Width 0 /Height 2 /ImageMask true", std::nullopt},
        {"/Width (wide) /Height 2 /ImageMask true", std::nullopt},
        {"/Height 2 /ImageMask true", std::nullopt},
        {"/Width 20000 /Height 10000 /ImageMask true", 20000},
        {"/Width 20000 /Height 10001 /ImageMask true", std::nullopt},
        {"/Width 4294967295 /Height 4294967295 /ImageMask true", std::nullopt},
    };
    for (const Case& c : cases) {
        auto image = decode(c.entries);
        // Ends the test on a mismatch, so the expected width read below is known to be there.
        ASSERT_EQ(image.has_value(), c.width.has_value()) << c.entries;
        if (image) {
            EXPECT_EQ(image->width, *c.width) << c.entries;
        }
    }
}

TEST_F(ImageDecode, SampleLayoutFollowsTheDictionary) {
    struct Case {
        const char* entries;
        // Both are set or both are empty; the loop looks at bits alone to learn whether a decode
        // should succeed.
        std::optional<std::uint32_t> bits, components;
    };
    // A Separation has one component whatever its alternate space, and a DeviceN has one for each
    // name, so four here.
    const Case cases[] = {
        {"/W 2 /H 2 /BPC 8 /CS /RGB", 8, 3},  // inline abbreviations
        {"/Width 2 /Height 2 /ColorSpace /DeviceCMYK", 8, 4},
        {"/Width 2 /Height 2", 8, 1},  // no colour space reads as gray
        {"/Width 2 /Height 2 /ImageMask true", 1, 1},
        {"/Width 2 /Height 2 /BitsPerComponent 16 /ColorSpace /DeviceGray", 16, 1},
        {"/Width 2 /Height 2 /BitsPerComponent 12 /ColorSpace /DeviceGray", std::nullopt, std::nullopt},
        {"/Width 2 /Height 2 /ColorSpace [/Separation /Spot /DeviceCMYK null]", 8, 1},
        {"/Width 2 /Height 2 /ColorSpace [/DeviceN [/A /B /C /D] /DeviceCMYK null]", 8, 4},
        {"/Width 2 /Height 2 /ColorSpace /Pattern", std::nullopt, std::nullopt},
        {"/Width 2 /Height 2 /ColorSpace /DeviceRGB /Filter /JPXDecode", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto image = decode(c.entries);
        ASSERT_EQ(image.has_value(), c.bits.has_value()) << c.entries;
        if (!image) continue;
        EXPECT_EQ(packed_of(*image).bits_per_component, *c.bits) << c.entries;
        EXPECT_EQ(packed_of(*image).components, *c.components) << c.entries;
    }
}

TEST_F(ImageDecode, ShortSamplesAreCompletedWithZerosAndLongOnesKept) {
    // Two by two RGB pixels need 12 bytes; with 9 given, the fourth pixel is the one filled in.
    auto short_data = decode("/Width 2 /Height 2 /ColorSpace /DeviceRGB", Bytes(9, 0xFF));
    ASSERT_TRUE(short_data);
    EXPECT_EQ(packed_of(*short_data).samples,
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}));
    // Two bytes more than needed are kept, so the size of samples may exceed what the dimensions
    // call for.
    auto long_data = decode("/Width 2 /Height 2 /ColorSpace /DeviceRGB", Bytes(14, 1));
    EXPECT_EQ(packed_of(*long_data).samples.size(), 14u);
}

TEST_F(ImageDecode, FiltersBeforeTheJpegAreUndone) {
    const Bytes jpeg = jpeg_of(flat_image(8, 8, PixelFormat::Rgb, {200, 30, 30}));
    const Bytes deflated = flate_compress(jpeg).value();
    auto flat = decode("/Width 8 /Height 8 /ColorSpace /DeviceRGB /Filter [/Fl /DCTDecode]", deflated);
    ASSERT_TRUE(flat);
    EXPECT_TRUE(flat->from_jpeg);
    EXPECT_EQ(flat->color_space.kind, Kind::rgb);
    EXPECT_NEAR(pixels_of(*flat).pixels[0], 200, 3);

    auto samples = decode("/Width 2 /Height 1 /Filter [/Fl]", flate_compress(Bytes{7, 9}).value());
    ASSERT_TRUE(samples);
    EXPECT_EQ(packed_of(*samples).samples, (Bytes{7, 9}));
    // Bytes that are not a Flate stream give no image, unlike data that is merely too short.
    EXPECT_FALSE(decode("/Width 2 /Height 1 /Filter /FlateDecode", Bytes{1, 2, 3}));
}

TEST_F(ImageDecode, AJpegDecodeArrayIsInTheDecodedPixels) {
    const Bytes jpeg = jpeg_of(flat_image(8, 8, PixelFormat::Gray, {40}));
    auto plain = decode("/Width 8 /Height 8 /ColorSpace /DeviceRGB /Filter /DCTDecode", jpeg);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->color_space.kind, Kind::gray);  // the JPEG's own components decide
    EXPECT_NEAR(pixels_of(*plain).pixels[0], 40, 2);
    auto negative =
        decode("/Width 8 /Height 8 /ColorSpace /DeviceGray /Decode [1 0] /Filter /DCTDecode", jpeg);
    ASSERT_TRUE(negative);
    // The inversion is already in the pixels, 255 - 40 = 215. A Decode array still present would
    // make a reader apply it twice.
    EXPECT_TRUE(negative->decode.empty());
    EXPECT_NEAR(pixels_of(*negative).pixels[0], 215, 2);
}

TEST_F(ImageDecode, JpegsWhoseColoursEightBitPixelsCannotHoldAreLeftAlone) {
    const Bytes gray = jpeg_of(flat_image(8, 8, PixelFormat::Gray, {40}));
    // The JPEG itself is good; the colour space in the dictionary is what rules it out. The
    // Separation also has one component, but that is an amount of ink and not a gray level.
    EXPECT_FALSE(decode("/Width 8 /Height 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode", gray));
    EXPECT_FALSE(decode(
        "/Width 8 /Height 8 /ColorSpace [/Separation /Spot /DeviceGray null] /Filter /DCTDecode", gray));
    EXPECT_FALSE(
        decode("/Width 8 /Height 8 /ColorSpace /DeviceGray /Filter /DCTDecode", to_bytes("not a jpeg")));
}

}  // namespace
}  // namespace qv
