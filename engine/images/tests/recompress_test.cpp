/*
 * Checks how oversize images are shrunk and stored again as JPEG. The arithmetic of the A4 box and
 * of fitting into it comes first, then recompress_images runs over whole documents. There the
 * fixture hangs streams on the trailer, which marks them as part of the file, and the tests look
 * at the dictionary and the decoded pixels afterwards. Flat areas of colour keep the expected
 * values known within a few levels despite the JPEG loss.
 */
#include <gtest/gtest.h>

#include "images/image_decode.hpp"
#include "images/recompress.hpp"
#include "images/tests/image_fixtures.hpp"
#include "pdf/objects.hpp"

namespace qv {
namespace {

using namespace qv::testing;

TEST(Recompress, TheBoxIsAnA4PageAtTheResolution) {
    struct Case {
        float dpi;
        std::uint32_t w, h;
    };
    // The numbers agree with 8.27 × 11.69 inches cut down to whole pixels: 8.27 × 150 = 1240.5
    // gives 1240. At 300 dpi the height would be 3507, but it lands just below that in single
    // precision and becomes 3506. A negative resolution gives an empty box.
    for (const Case& c : {Case{72, 595, 841}, Case{150, 1240, 1753}, Case{300, 2481, 3506},
                          Case{600, 4962, 7013}, Case{-1, 0, 0}}) {
        EXPECT_EQ(a4_pixel_box(c.dpi).width, c.w) << c.dpi;
        EXPECT_EQ(a4_pixel_box(c.dpi).height, c.h) << c.dpi;
    }
}

TEST(Recompress, AnOversizeImageFitsTheBoxWithItsAspectRatio) {
    struct Case {
        std::uint32_t w, h, fitted_w, fitted_h;
    };
    const PixelBox box = a4_pixel_box(150);
    // The expected sizes keep the source ratio after the short side is cut to whole pixels. For
    // 3000 × 2000, 2000 × 1240 / 3000 = 826.67 becomes 826, and 826 × 1.5 is 1239, not 1240. In
    // the last case the height becomes 1, so the width is 1000 although the box has room for 1240.
    for (const Case& c :
         {Case{3000, 2000, 1239, 826}, Case{2000, 3000, 1168, 1752}, Case{5000, 5000, 1240, 1240},
          Case{1241, 100, 1229, 99}, Case{10000, 10, 1000, 1}}) {
        const PixelBox fitted = fitted_size(c.w, c.h, box);
        EXPECT_EQ(fitted.width, c.fitted_w) << c.w << "x" << c.h;
        EXPECT_EQ(fitted.height, c.fitted_h) << c.w << "x" << c.h;
    }
}

class RecompressDocument : public ::testing::Test {
  protected:
    std::unique_ptr<QPDF> doc = new_document_v17();

    // A stream the file keeps: the trailer reaches it.
    QPDFObjectHandle kept(QPDFObjectHandle stream) {
        QPDFObjectHandle trailer = doc->getTrailer();
        // The array is made on the first call and shared by later ones; getKey returns a handle to
        // that same array, so the append reaches the trailer.
        if (!trailer.hasKey("/Kept")) trailer.replaceKey("/Kept", QPDFObjectHandle::newArray());
        trailer.getKey("/Kept").appendItem(stream);
        return stream;
    }
    // The samples are stored without a filter, so a /Filter found later shows that the image was
    // rewritten. Extra entries go into the dictionary text as they are.
    QPDFObjectHandle rgb_image(std::uint32_t w, std::uint32_t h, std::initializer_list<std::uint8_t> colour,
                               const std::string& extra = "") {
        const Image flat = flat_image(w, h, PixelFormat::Rgb, colour);
        return kept(image_stream(*doc,
                                 "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                                     std::to_string(h) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 " +
                                     extra,
                                 flat.pixels));
    }
    // The image as it now stands, decoded.
    DecodedImage now(QPDFObjectHandle stream) { return decode_image_xobject(*doc, stream).value(); }
};

TEST_F(RecompressDocument, AnOversizeImageIsDownsampledToJpegAndKeepsItsColour) {
    QPDFObjectHandle image = rgb_image(400, 100, {30, 120, 200}, "/Metadata 3");
    const ObjectId id = image.getObjGen();
    // The box is 165 × 233; 400 × 0.4125 falls just short of 165 in single precision.
    recompress_images(*doc, {.image_dpi = 20, .jpeg_quality = 80});
    // Looked up again by its id, so the check covers what the document now holds under that
    // number.
    QPDFObjectHandle after = doc->getObject(id);
    EXPECT_EQ(after.getDict().getKey("/Filter").getName(), "/DCTDecode");
    EXPECT_FALSE(after.getDict().hasKey("/Metadata"));
    const DecodedImage pixels = now(after);
    EXPECT_EQ(pixels.width, 164u);
    EXPECT_EQ(pixels.height, 41u);
    const Bytes& rgb = pixels_of(pixels).pixels;
    // Row 20, column 80 of the 164 × 41 result at three bytes a pixel, which is byte 10080.
    const std::size_t middle = (20 * 164 + 80) * 3;
    EXPECT_NEAR(rgb[middle], 30, 4);
    EXPECT_NEAR(rgb[middle + 1], 120, 4);
    EXPECT_NEAR(rgb[middle + 2], 200, 4);
}

TEST_F(RecompressDocument, ADecodeArrayShowsTheSameColourAfterwards) {
    // Stored red, shown cyan: the JPEG must show cyan without a Decode array.
    QPDFObjectHandle image = rgb_image(500, 500, {255, 0, 0}, "/Decode [1 0 1 0 1 0]");
    // At 150 dpi the box is 1240 × 1753, so this image already fits, yet it is expected to become
    // a JPEG. One column fewer, 499 × 500, stays raw in the last test.
    recompress_images(*doc, {.image_dpi = 150, .jpeg_quality = 80});
    EXPECT_EQ(image.getDict().getKey("/Filter").getName(), "/DCTDecode");
    EXPECT_FALSE(image.getDict().hasKey("/Decode"));
    const DecodedImage after = now(image);
    const Bytes& rgb = pixels_of(after).pixels;
    EXPECT_NEAR(rgb[0], 0, 4);
    EXPECT_NEAR(rgb[1], 255, 4);
    EXPECT_NEAR(rgb[2], 255, 4);
}

// An oversize JPEG of inks stayed at its full size; made RGB it would show other colours.
TEST_F(RecompressDocument, AnOversizeJpegOfInksIsDownsampledInItsInks) {
    // The halves differ in the first ink alone, 230 on the left and 20 on the right; the other
    // inks are constant.
    Bytes samples;
    for (std::uint32_t y = 0; y < 300; ++y)
        for (std::uint32_t x = 0; x < 400; ++x)
            samples.insert(samples.end(), {static_cast<std::uint8_t>(x < 200 ? 230 : 20), 40, 0, 90});
    const Bytes jpeg = encode_jpeg_inks({400, 300, samples}, 95).value();
    QPDFObjectHandle image = kept(image_stream(*doc,
                                               "/Type /XObject /Subtype /Image /Width 400 /Height 300 "
                                               "/ColorSpace /DeviceCMYK /BitsPerComponent 8 "
                                               "/Decode [1 0 1 0 1 0 1 0] /Filter /DCTDecode",
                                               jpeg));
    EXPECT_EQ(recompress_images(*doc, {.image_dpi = 20, .jpeg_quality = 80}), 1u);
    QPDFObjectHandle dict = image.getDict();
    EXPECT_EQ(dict.getKey("/Filter").getName(), "/DCTDecode");
    EXPECT_EQ(dict.getKey("/ColorSpace").getName(), "/DeviceCMYK");
    // The inks are stored again as they were, so the array that says how to read them has to stay.
    EXPECT_EQ(dict.getKey("/Decode").unparse(), "[ 1 0 1 0 1 0 1 0 ]");
    // This gives the samples as stored, without the Decode array: 230 is expected below, not 25.
    const DecodedImage after = decode_jpeg_inks_xobject(*doc, image).value();
    // The box is 164 × 123 (400 × 0.4125 falls short of 165 in single precision, see above).
    EXPECT_EQ(after.width, 164u);
    EXPECT_EQ(after.height, 123u);
    const Bytes& inks = packed_of(after).samples;
    // The halves meet near column 82 of 164, so columns 40 and 125 are clear of any blending at
    // the edge.
    for (const auto& [x, c] : {std::pair{40u, 230}, {125u, 20}}) {
        const std::size_t at = (60 * std::size_t{164} + x) * 4;
        EXPECT_NEAR(inks[at], c, 6) << x;
        EXPECT_NEAR(inks[at + 1], 40, 6) << x;
        EXPECT_NEAR(inks[at + 2], 0, 6) << x;
        EXPECT_NEAR(inks[at + 3], 90, 6) << x;
    }
}

TEST_F(RecompressDocument, MasksWhatDoesNotPayAndWhatTheFileDropsStayAsTheyWere) {
    QPDFObjectHandle mask = kept(image_stream(*doc,
                                              "/Type /XObject /Subtype /Image /Width 900 /Height 900 "
                                              "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                              Bytes(810000, 128)));
    QPDFObjectHandle masked = rgb_image(900, 900, {1, 2, 3});
    masked.getDict().replaceKey("/SMask", mask);
    // A colour key compares exact sample values, which JPEG loss would shift in and out of its
    // ranges.
    QPDFObjectHandle keyed = rgb_image(900, 900, {1, 2, 3}, "/Mask [0 5 0 5 0 5]");
    QPDFObjectHandle small = rgb_image(499, 500, {1, 2, 3});
    // One bit a pixel makes 3000 / 8 = 375 bytes a row.
    QPDFObjectHandle stencil =
        kept(image_stream(*doc, "/Type /XObject /Subtype /Image /Width 3000 /Height 3000 /ImageMask true",
                          Bytes(375 * 3000, 0)));
    const Image flat = flat_image(3000, 300, PixelFormat::Rgb, {1, 2, 3});
    // Not passed to kept, so the trailer does not reach it. At 3000 pixels wide it is beyond the
    // box, and its size would not spare it.
    QPDFObjectHandle left_behind = image_stream(
        *doc,
        "/Type /XObject /Subtype /Image /Width 3000 /Height 300 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        flat.pixels);
    // At 600 × 600 it fits the box, so its bytes must stay although its quality is 100 and the
    // call asks for 50.
    const Bytes jpeg = jpeg_of(flat_image(600, 600, PixelFormat::Rgb, {9, 9, 9}), 100);
    QPDFObjectHandle fitting_jpeg =
        kept(image_stream(*doc,
                          "/Type /XObject /Subtype /Image /Width 600 /Height 600 "
                          "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                          jpeg));
    recompress_images(*doc, {.image_dpi = 150, .jpeg_quality = 50});
    // These were all stored without a filter, so a /Filter would betray a rewrite. The JPEG had
    // one from the start and is compared byte by byte instead.
    for (QPDFObjectHandle unchanged : {mask, masked, keyed, small, stencil, left_behind})
        EXPECT_FALSE(unchanged.getDict().hasKey("/Filter")) << unchanged.getObjGen().unparse(' ');
    const auto stored = fitting_jpeg.getRawStreamData();
    EXPECT_EQ(Bytes(stored->getBuffer(), stored->getBuffer() + stored->getSize()), jpeg);
}

}  // namespace
}  // namespace qv
