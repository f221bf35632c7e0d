/*
 * Checks the gray conversion of single images, from the samples in a stream to the dictionary and
 * data written back. Images are made as streams, decoded, and then either reduced to gray pixels
 * or converted as a whole object. An empty result stands for an image that is left as it is, so
 * several tests expect just that. The gray values are lumas on a scale of 255, with weights 0.299,
 * 0.587 and 0.114.
 */
#include <gtest/gtest.h>

#include "images/gray.hpp"
#include "images/image_decode.hpp"
#include "images/image_encode.hpp"
#include "images/tests/image_fixtures.hpp"
#include "pdf/streams.hpp"

namespace qv {
namespace {

using namespace qv::testing;

// Its helper gives an empty result both when the image does not decode and when it has no gray
// form, so a case that expects nothing does not tell which of the two steps declined.
class Gray : public ::testing::Test {
  protected:
    std::unique_ptr<QPDF> doc = new_document_v17();

    // The first gray byte of a one-row image made of these samples.
    std::optional<std::uint8_t> first_gray(const std::string& entries, const Bytes& samples) {
        auto image = decode_image_xobject(*doc, image_stream(*doc, "/Height 1 " + entries, samples));
        if (!image) return std::nullopt;
        auto gray = image_to_gray(*image);
        if (!gray) return std::nullopt;
        return gray->pixels.at(0);
    }
};

TEST_F(Gray, SamplesBecomeLumaWithTheirDecodeArrays) {
    struct Case {
        const char* entries;
        Bytes samples;
        std::optional<int> gray;
    };
    // Samples of fewer bits are stretched to the full range: 2-bit 01 gives 1/3 × 255 = 85, and
    // 4-bit 8 gives 8/15 × 255 = 136. A Decode array acts before the luma, so red under inverted
    // pairs turns into cyan, 179. In an indexed image it acts on the index: bit 1 under [1 0]
    // picks entry 0, red, 76.
    const Case cases[] = {
        {"/Width 1 /ColorSpace /DeviceRGB", {255, 0, 0}, 76},
        {"/Width 1 /ColorSpace /DeviceRGB", {0, 255, 0}, 150},
        {"/Width 1 /ColorSpace /DeviceRGB", {0, 0, 255}, 29},
        {"/Width 1 /ColorSpace /DeviceRGB", {128, 64, 32}, 79},
        {"/Width 1 /ColorSpace /DeviceCMYK", {255, 0, 0, 0}, 179},
        {"/Width 1 /ColorSpace /DeviceCMYK", {0, 0, 0, 255}, 0},
        {"/Width 1 /ColorSpace /DeviceGray /BitsPerComponent 16", {0x80, 0x00}, 128},
        {"/Width 4 /ColorSpace /DeviceGray /BitsPerComponent 2", {0b01'10'00'00}, 85},
        {"/Width 2 /ColorSpace /DeviceGray /BitsPerComponent 4", {0x80}, 136},
        {"/Width 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", {0x80}, 0},
        // A Decode that is not a plain inversion: gray from a quarter to three quarters.
        {"/Width 1 /ColorSpace /DeviceGray /Decode [0.25 0.75]", {255}, 191},
        {"/Width 1 /ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]", {255, 0, 0}, 179},
        {"/Width 1 /ColorSpace [/Indexed /DeviceRGB 1 <FF0000 00FF00>]", {1}, 150},
        {"/Width 1 /ColorSpace [/Indexed /DeviceRGB 255 <FF0000>]", {5}, 0},  // past the table
        {"/Width 1 /BitsPerComponent 1 /ColorSpace [/Indexed /DeviceRGB 1 <FF0000 00FF00>] /Decode [1 0]",
         {0x80},
         76},
        {"/Width 1 /ColorSpace /Lab", {50, 0, 0}, std::nullopt},
        {"/Width 1 /ColorSpace [/Separation /Spot /DeviceGray null]", {50}, std::nullopt},
        {"/Width 1 /ImageMask true", {0x80}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto gray = first_gray(c.entries, c.samples);
        // This stops the test before an empty optional could be read below.
        ASSERT_EQ(gray.has_value(), c.gray.has_value()) << c.entries;
        if (gray) {
            EXPECT_EQ(*gray, *c.gray) << c.entries;
        }
    }
}

// Six bytes are two white pixels of three samples each, while the image claims three rows. The
// missing row comes out black, and the image is not refused.
TEST_F(Gray, RowsPastTheSamplesReadAsZero) {
    auto image = decode_image_xobject(*doc, image_stream(*doc, "/Width 1 /Height 3 /ColorSpace /DeviceRGB",
                                                         Bytes{255, 255, 255, 255, 255, 255}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image_to_gray(*image)->pixels, (Bytes{255, 255, 0}));
}

TEST_F(Gray, ReencodedInlineImageHasFullNamesAndLosesWhatDescribedTheOldData) {
    // An inline image's abbreviated keys. The filter, metadata, structure parent and name must go,
    // as they belong to the old data or object; interpolation and the soft mask still hold for the
    // new one.
    QPDFObjectHandle dict = QPDFObjectHandle::parse(
        "<< /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx /I true /Metadata 5 /StructParent 3 /Name /Im1 /SMask 7 >>");
    DecodedImage image;
    image.width = 2;
    image.height = 1;
    image.color_space.kind = ColorSpace::Kind::rgb;
    // The parentheses matter: Bytes(6, 9) is six bytes of value 9, enough for two pixels of three
    // components, while braces would give the two bytes 6 and 9.
    image.pixels = PackedSamples{8, 3, Bytes(6, 9)};
    StreamDraft out = encode_image_xobject(dict, image);
    // The text can be compared as a whole because QPDF writes dictionary keys in sorted order.
    EXPECT_EQ(out.dict.unparse(),
              "<< /BitsPerComponent 8 /ColorSpace /RGB /Height 1 /Interpolate true /SMask 7 "
              "/Subtype /Image /Type /XObject /Width 2 >>");
    EXPECT_EQ(out.data, Bytes(6, 9));  // compressing six bytes would not pay
}

TEST_F(Gray, AGrayJpegIsWrittenAgainAsJpegAndGraySamplesAreLeftAlone) {
    const Bytes jpeg = jpeg_of(flat_image(16, 16, PixelFormat::Gray, {90}));
    QPDFObjectHandle jpeg_stream =
        image_stream(*doc, "/Width 16 /Height 16 /ColorSpace /DeviceGray /Filter /DCTDecode", jpeg);
    auto rewritten = grayscale_image_xobject(*doc, jpeg_stream, *decode_image_xobject(*doc, jpeg_stream));
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->dict.getKey("/Filter").getName(), "/DCTDecode");

    QPDFObjectHandle samples = image_stream(*doc, "/Width 8 /Height 1 /BitsPerComponent 1", Bytes{0xF0});
    // Nothing is returned when there is nothing to gain, so the caller keeps the stream it has.
    EXPECT_FALSE(grayscale_image_xobject(*doc, samples, *decode_image_xobject(*doc, samples)));
}

// The key has one range for each of three components and a gray image has one component. A single
// gray range could also catch other colours of the same luma, so the hidden pixels are written out
// as a stencil mask instead.
TEST_F(Gray, AColourKeyMaskStillHidesTheSamePixelsOnceGray) {
    // Red pixels are keyed out; green ones show. Once gray, red's key no longer exists.
    QPDFObjectHandle stream = image_stream(*doc,
                                           "/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                                           "/Mask [250 255 0 5 0 5]",
                                           Bytes{255, 0, 0, 0, 255, 0});
    auto gray = grayscale_image_xobject(*doc, stream, *decode_image_xobject(*doc, stream));
    ASSERT_TRUE(gray);
    QPDFObjectHandle mask = gray->dict.getKey("/Mask");
    ASSERT_TRUE(mask.isStream());
    EXPECT_TRUE(mask.getDict().getKey("/ImageMask").getBoolValue());
    // In such a mask a 1 hides the pixel. Red lies inside all three ranges and green outside them,
    // which gives the bits 1 and 0, and the rest of the byte is padding.
    EXPECT_EQ(decode_stream_data(mask).value(), Bytes{0x80});  // the first pixel hidden, the second shown
    EXPECT_EQ(gray->dict.getKey("/ColorSpace").getName(), "/DeviceGray");
}

}  // namespace
}  // namespace qv
