/*
 * Runs pictures through encoding, format detection, decoding, turning and resizing, and compares
 * the result with what went in. The inputs are computed patterns, files written by ImageMagick's
 * convert, or valid files with single header bytes changed to make a false claim. Lossless paths
 * are compared byte for byte, while JPEG and converted files are sampled at a few pixels with a
 * tolerance. Tests that need convert skip themselves when it cannot be run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/files.hpp"
#include "imgcodec/decode.hpp"
#include "imgcodec/encode.hpp"
#include "imgcodec/format.hpp"
#include "imgcodec/tests/oriented_files.hpp"
#include "imgcodec/transform.hpp"
#include "testing/files.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Byte i is i * 7 % 251: 0, 7, 14 and so on, with byte 36 wrapping to 1. Because 251 is prime the
// values repeat only after 251 bytes, so in small pictures shifted rows or swapped channels show
// up in a comparison.
Image pattern(std::uint32_t w, std::uint32_t h, PixelFormat format) {
    Image image{w, h, format, Bytes(std::size_t{w} * h * channels(format))};
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i * 7 % 251);
    return image;
}

Image image_of_size(std::uint32_t w, std::uint32_t h) {
    return pattern(w, h, PixelFormat::Rgb);
}

fs::path tmp_dir() {
    return test::scratch_dir();
}

// An image file made by ImageMagick from a fixed picture: left half red, right half blue.
std::optional<Bytes> magick_image(const std::string& name, const std::string& options = "") {
    // The extension in the name tells convert which format to write.
    const fs::path out = tmp_dir() / name;
    // The options come after +append, so they act on the joined 80 x 30 picture and not on one
    // half.
    const std::string command = "convert -size 40x30 xc:red -size 40x30 xc:blue +append " + options + " '" +
                                out.string() + "' 2>/dev/null";
    // A missing program and a format that convert cannot write both end here as a non-zero status,
    // and the caller skips.
    if (std::system(command.c_str()) != 0) return std::nullopt;
    auto bytes = read_whole_file(out);
    if (!bytes) return std::nullopt;
    return *bytes;
}

// Points into the image's own buffer, so the image must outlive the pointer. x and y are not
// checked against the sides.
const std::uint8_t* pixel(const Image& image, std::uint32_t x, std::uint32_t y) {
    return &image.pixels[(std::size_t{y} * image.width + x) * channels(image.format)];
}

TEST(Png, RoundTripKeepsEveryPixelInEachFormat) {
    for (PixelFormat format : {PixelFormat::Gray, PixelFormat::Rgb, PixelFormat::Rgba}) {
        // At 17 pixels wide, gray rows take 17 bytes and RGB rows 51, neither a multiple of four,
        // so leftover row padding would shift the pixels.
        const Image image = pattern(17, 9, format);
        const Bytes png = encode_png(image).value();
        EXPECT_EQ(detect_image_format(png), ImageFormat::Png);
        const Image back = decode_image(png).value();
        EXPECT_EQ(back.format, format);
        EXPECT_EQ(back.width, 17u);
        EXPECT_EQ(back.height, 9u);
        EXPECT_EQ(back.pixels, image.pixels);
    }
}

TEST(Jpeg, EncodesAProgressiveFrameThatDecodesClose) {
    Image image{8, 8, PixelFormat::Rgb, Bytes(8 * 8 * 3)};
    // Only the first of each three bytes is set, which makes a plain red of (200, 0, 0).
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) image.pixels[i] = 200;
    const Bytes jpeg = encode_jpeg(image, 90).value();
    const JpegFrame frame = read_jpeg_frame(jpeg).value();
    EXPECT_EQ(frame.width, 8u);
    EXPECT_EQ(frame.height, 8u);
    EXPECT_EQ(frame.components, 3);
    EXPECT_TRUE(frame.baseline_or_progressive);
    // The same frame claiming 12-bit samples cannot be stored as it is.
    Bytes twelve = jpeg;
    bool progressive = false;
    // Walks the segments from just after the two-byte start marker. Each has 0xFF, a marker byte
    // and a big-endian length that counts its own two bytes, so the next one lies 2 + length
    // further on.
    for (std::size_t at = 2; at + 4 < twelve.size();
         at += 2 + (std::size_t{twelve[at + 2]} << 8 | twelve[at + 3])) {
        // 0xC2 marks a progressive frame. The byte after its marker and length, at + 4, is the
        // sample precision.
        if (twelve[at + 1] != 0xC2) continue;
        progressive = true;
        twelve[at + 4] = 12;
        break;
    }
    // Shows that the frame was found and changed; otherwise the next check would be looking at an
    // unmodified file.
    EXPECT_TRUE(progressive);
    // The header still has to be readable; only the flag changes.
    EXPECT_FALSE(read_jpeg_frame(twelve).value().baseline_or_progressive);
    const Image back = decode_image(jpeg).value();
    EXPECT_EQ(back.format, PixelFormat::Rgb);
    // JPEG is lossy, so the colour may be off by a few steps.
    EXPECT_NEAR(pixel(back, 4, 4)[0], 200, 6);
    EXPECT_NEAR(pixel(back, 4, 4)[1], 0, 6);
}

TEST(Jpeg, AlphaIsComposedOverWhite) {
    // Fully clear black: if alpha were merely dropped, the picture would come back black instead
    // of white.
    Image clear{4, 4, PixelFormat::Rgba, Bytes(4 * 4 * 4, 0)};
    const Image back = decode_image(encode_jpeg(clear, 90).value()).value();
    EXPECT_GE(pixel(back, 1, 1)[0], 250);
}

// One file for convert to write: its name and options, the format that detection must report, and
// the pixel layout that decoding must give.
struct FormatCase {
    const char* file;
    const char* options;
    ImageFormat format;
    PixelFormat pixels;
};

TEST(Decode, EveryFormatGivesThePicture) {
    const FormatCase cases[] = {
        {"a.png", "", ImageFormat::Png, PixelFormat::Rgb},
        {"a.jpg", "", ImageFormat::Jpeg, PixelFormat::Rgb},
        {"gray.jpg", "-colorspace Gray", ImageFormat::Jpeg, PixelFormat::Gray},
        {"cmyk.jpg", "-colorspace CMYK", ImageFormat::Jpeg, PixelFormat::Rgb},
        {"a.tif", "-compress lzw", ImageFormat::Tiff, PixelFormat::Rgb},
        {"alpha.tif", "-alpha set -channel A -evaluate set 50% +channel", ImageFormat::Tiff,
         PixelFormat::Rgba},
        {"a.gif", "", ImageFormat::Gif, PixelFormat::Rgb},
        {"a.bmp", "", ImageFormat::Bmp, PixelFormat::Rgb},
        {"a.webp", "-define webp:lossless=true", ImageFormat::Webp, PixelFormat::Rgb},
        {"alpha.webp", "-alpha set -channel A -evaluate set 50% +channel -define webp:lossless=true",
         ImageFormat::Webp, PixelFormat::Rgba},
        {"alpha.png", "-alpha set -channel A -evaluate set 50% +channel", ImageFormat::Png,
         PixelFormat::Rgba},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<Bytes> bytes = magick_image(c.file, c.options);
        // The skip leaves the whole test, so the cases after this one do not run either.
        if (!bytes) GTEST_SKIP() << "ImageMagick's convert is not available";
        EXPECT_EQ(detect_image_format(*bytes), c.format);
        const Image image = decode_image(*bytes).value();
        EXPECT_EQ(image.width, 80u);
        EXPECT_EQ(image.height, 30u);
        EXPECT_EQ(image.format, c.pixels);
        // A gray pixel is one byte, so index 2 would read a neighbouring pixel.
        if (image.format == PixelFormat::Gray) continue;
        // The colours meet at x = 40. Both samples lie 35 or more pixels from that seam, where
        // lossy coding cannot mix them, and the wide limits leave room for the CMYK conversion.
        const std::uint8_t* left = pixel(image, 5, 15);
        const std::uint8_t* right = pixel(image, 75, 15);
        EXPECT_GT(left[0], 200);
        EXPECT_LT(left[2], 60);
        EXPECT_LT(right[0], 60);
        EXPECT_GT(right[2], 200);
    }
}

TEST(Decode, AnimationsGiveTheirFirstFrame) {
    for (const char* file : {"anim.gif", "anim.webp"}) {
        SCOPED_TRACE(file);
        const fs::path out = tmp_dir() / file;
        // Red comes first and blue second, so a decoder that returned the last frame would fail
        // the colour checks below.
        const std::string command =
            "convert -delay 10 -size 20x10 xc:red xc:blue -loop 0 '" + out.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "ImageMagick's convert is not available";
        const Image image = decode_image(read_whole_file(out).value()).value();
        EXPECT_EQ(image.width, 20u);
        EXPECT_EQ(image.height, 10u);
        EXPECT_GT(pixel(image, 5, 5)[0], 200);
        EXPECT_LT(pixel(image, 5, 5)[2], 60);
    }
    // The same animation claiming a canvas of 16383 x 16383 pixels.
    Bytes webp = read_whole_file(tmp_dir() / "anim.webp").value();
    // The offsets changed next hold only if the extended header is the first chunk, right after
    // the 12 bytes of RIFF header.
    ASSERT_EQ(as_chars(ByteView(webp).subspan(12, 4)), "VP8X");
    // The chunk's 8-byte header and 4 bytes of flags put the canvas width at 24 and the height at
    // 27. Each is three little-endian bytes holding the side minus one: 0x3FFE is 16382, so 16383
    // pixels.
    for (std::size_t at : {24, 27}) webp[at] = 0xFE, webp[at + 1] = 0x3F, webp[at + 2] = 0;
    EXPECT_EQ(decode_image(webp).error().detail, "the image is too large");
}

TEST(Decode, DamagedAndTruncatedFilesFailWithAnImageError) {
    const char* files[] = {"a.png", "a.jpg", "a.tif", "a.gif", "a.bmp", "a.webp"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::optional<Bytes> bytes = magick_image(file);
        if (!bytes) GTEST_SKIP() << "ImageMagick's convert is not available";
        // 16 bytes leave little more than the signature, while half the file reaches into the
        // picture data.
        for (std::size_t keep : {std::size_t{16}, bytes->size() / 2}) {
            const Bytes cut(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(keep));
            const Result<Image> image = decode_image(cut);
            // Stops the test here, since the next lines read the error of a result that must not
            // hold an image.
            ASSERT_FALSE(image.has_value()) << "kept " << keep << " bytes";
            EXPECT_EQ(image.error().kind, ErrorKind::Image);
            EXPECT_FALSE(image.error().detail.empty());
        }
        // Without its last bytes a file may still hold the whole picture; it must only not crash.
        (void)decode_image(ByteView(*bytes).first(bytes->size() - 8));
        Bytes scrambled = *bytes;
        // The first 12 bytes stay, as detection needs them: a WebP is recognised by the names in
        // its RIFF header. After that every third byte is altered, which hits sizes, offsets and
        // coded data alike.
        for (std::size_t i = 12; i < scrambled.size(); i += 3) scrambled[i] ^= 0x5A;
        (void)decode_image(scrambled);  // may or may not decode; must not crash or hang
    }
    EXPECT_EQ(decode_image(Bytes{'h', 'e', 'l', 'l', 'o'}).error().detail, "unrecognised image format");
    EXPECT_FALSE(decode_image(Bytes{}).has_value());
}

TEST(Decode, AbsurdClaimedSizeIsRefusedBeforeAllocating) {
    // A PNG whose header claims 100000 x 100000 pixels, a GIF screen of 65535 x 65535, and a BMP of
    // 60000 x 60000: none is followed by pixel data, and each must fail without reserving memory for it.
    Bytes png = encode_png(pattern(1, 1, PixelFormat::Gray)).value();
    // The 8-byte signature and the chunk's length and type come first, so the width starts at byte
    // 16. PNG numbers are big-endian: 0x000186A0 is 100000.
    png[16] = 0x00, png[17] = 0x01, png[18] = 0x86, png[19] = 0xA0;  // width
    png[20] = 0x00, png[21] = 0x01, png[22] = 0x86, png[23] = 0xA0;  // height
    // The image after the comma claims the same sides as the screen, with only two bytes of coded
    // data behind it.
    const Bytes gif{'G', 'I', 'F', '8',  '9',  'a',  0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0, ',', 0,
                    0,   0,   0,   0xFF, 0xFF, 0xFF, 0xFF, 0,    2,    2,    0x44, 0x01, 0, ';'};
    // 14 bytes of file header and 40 of picture header, with nothing after them.
    Bytes bmp(54, 0);
    // Byte 14 is the header's size, 26 the number of planes and 28 the bits per pixel.
    bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[26] = 1, bmp[28] = 24;
    // Little-endian: 0xEA60 is 60000.
    bmp[18] = 0x60, bmp[19] = 0xEA, bmp[22] = 0x60, bmp[23] = 0xEA;  // 60000 each
    for (const Bytes* bytes : std::initializer_list<const Bytes*>{&png, &gif, &bmp}) {
        const Result<Image> image = decode_image(*bytes);
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().kind, ErrorKind::Image);
    }
    // The exact text shows that the size check refused the file, not a later failure over missing
    // data.
    EXPECT_EQ(decode_image(gif).error().detail, "the image is too large");
    EXPECT_EQ(decode_image(bmp).error().detail, "the image is too large");
    // 10000 x 10000 is a size that may be decoded, but not from a header alone, whatever compression
    // value it names: stb would fill a hundred million pixels from nothing.
    bmp[18] = 0x10, bmp[19] = 0x27, bmp[22] = 0x10, bmp[23] = 0x27;
    // Only compression 1 and 2 leave the length check early, so these three all reach it. A row
    // takes 30000 bytes, so 300000000 would be needed and the file has 54.
    for (const std::uint8_t compression : {0x00, 0x03, 0xBB}) {
        bmp[30] = compression;
        EXPECT_EQ(decode_image(bmp).error().detail, "truncated BMP file") << int(compression);
    }
}

// A JPEG of the red-over-blue picture with an EXIF block whose orientation is `orientation`.
Bytes jpeg_with_orientation(int orientation) {
    // The pixels start empty and are appended row by row, the upper 40 rows red and the lower 40
    // blue.
    Image image{30, 80, PixelFormat::Rgb, {}};
    for (std::uint32_t y = 0; y < 80; ++y)
        for (std::uint32_t x = 0; x < 30; ++x)
            image.pixels.insert(image.pixels.end(),
                                {std::uint8_t(y < 40 ? 255 : 0), 0, std::uint8_t(y < 40 ? 0 : 255)});
    Bytes jpeg = encode_jpeg(image, 90).value();
    // The length 34 counts its own two bytes, the six of the Exif name and the 26 of the TIFF
    // block. The orientation is the low byte of a big-endian 16-bit value.
    const Bytes exif{0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0,
                     'M',  'M',  0, 42, 0,   0,   0,   8,   0, 1,
                     0x01, 0x12, 0, 3,  0,   0,   0,   1,   0, std::uint8_t(orientation),
                     0,    0,    0, 0,  0,   0};
    // The segment goes right after the two-byte start marker.
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    return jpeg;
}

TEST(Orientation, UprightTurnsAPhotoByItsExifTag) {
    // Stored 30 x 80 with tag 8 (turn a quarter counter-clockwise to view): upright it is 80 x 30
    // with the red half on the left.
    const Bytes bytes = jpeg_with_orientation(8);
    EXPECT_EQ(stored_orientation(bytes), 8);
    // Without being asked to turn the picture, decode_image gives it as stored.
    EXPECT_EQ(decode_image(bytes).value().width, 30u);
    const Image upright = decode_image(bytes, Orientation::Upright).value();
    EXPECT_EQ(upright.width, 80u);
    EXPECT_EQ(upright.height, 30u);
    // With tag 8, upright (5, 15) comes from stored (14, 5) in the red rows, and (75, 15) from
    // (14, 75) in the blue ones.
    EXPECT_GT(pixel(upright, 5, 15)[0], 200);
    EXPECT_GT(pixel(upright, 75, 15)[2], 200);
    // A file with no camera data counts as orientation 1.
    EXPECT_EQ(stored_orientation(encode_jpeg(image_of_size(4, 4), 50).value()), 1);
}

// A photo shown sideways or mirrored because its file is not a JPEG is what users saw before.
TEST(Orientation, EveryFormatsCameraDataTurnsItUpright) {
    // Unequal sides let a quarter turn show in the width, and all three formats are written
    // lossless, so pixels can be compared exactly.
    const Image stored = pattern(5, 3, PixelFormat::Rgb);
    for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Tiff, ImageFormat::Webp}) {
        for (const int orientation : {1, 2, 3, 6, 8}) {
            SCOPED_TRACE(std::string(image_format_name(format)) + " " + std::to_string(orientation));
            const Bytes bytes = test::file_with_orientation(format, stored, orientation);
            EXPECT_EQ(stored_orientation(bytes), orientation);
            const Image as_stored = decode_image(bytes).value();
            EXPECT_EQ(as_stored.pixels, stored.pixels);
            const Image upright = decode_image(bytes, Orientation::Upright).value();
            // The expected picture comes from the function that the corner test below checks
            // against written-out pixels.
            const Image expected = apply_exif_orientation(stored, orientation);
            EXPECT_EQ(upright.width, expected.width);
            EXPECT_EQ(upright.pixels, expected.pixels);
        }
    }
    // Damaged camera data counts as none.
    Bytes tiff = test::tiff_with_orientation(stored, 6);
    // This is the low byte of a little-endian offset that was 8. It becomes 240, while the file is
    // only 185 bytes long: 140 before the pixels and 45 of pixels.
    tiff[4] = 0xF0;  // the first directory's offset points past the end
    EXPECT_EQ(stored_orientation(tiff), 1);
    for (const Bytes& header : {Bytes{'M', 'M', 0, 42, 0, 0, 0, 0}, Bytes{'I', 'I', 42, 0, 6, 0, 0, 0}})
        EXPECT_EQ(stored_orientation(header), 1);  // a directory over the header, or past the end
    // The tag runs from 1 to 8, so a stored 9 is treated as no turn.
    Bytes png = test::png_with_exif(stored, 9);
    EXPECT_EQ(stored_orientation(png), 1);
    EXPECT_EQ(decode_image(png, Orientation::Upright).value().pixels, stored.pixels);
}

TEST(Transform, ExifOrientationsMapCornersAsTheTagSays) {
    // A 2 x 1 image: pixel values 1 and 2.
    const Image image{2, 1, PixelFormat::Gray, Bytes{1, 2}};
    // Orientations 5 to 8 swap the sides, so the expected width drops from 2 to 1. With a single
    // row a vertical flip changes nothing, which is why 4 gives the same pixels as 1. For 8, the
    // first output pixel reads stored x = 2 - 1 - 0 = 1, the value 2.
    const struct {
        int orientation;
        std::uint32_t w;
        Bytes pixels;
    } cases[] = {{1, 2, {1, 2}}, {2, 2, {2, 1}}, {3, 2, {2, 1}}, {4, 2, {1, 2}},
                 {5, 1, {1, 2}}, {6, 1, {1, 2}}, {7, 1, {2, 1}}, {8, 1, {2, 1}}};
    for (const auto& c : cases) {
        const Image out = apply_exif_orientation(image, c.orientation);
        EXPECT_EQ(out.width, c.w) << c.orientation;
        EXPECT_EQ(out.pixels, c.pixels) << c.orientation;
    }
}

TEST(Transform, ResizeAndConvert) {
    Image red{10, 10, PixelFormat::Rgba, {}};
    for (int i = 0; i < 100; ++i) red.pixels.insert(red.pixels.end(), {255, 0, 0, 255});
    const Image small = resize_image(red, 3, 2).value();
    EXPECT_EQ(small.width, 3u);
    // 3 x 2 pixels of four bytes are 24, with no row padding.
    EXPECT_EQ(small.pixels.size(), 3u * 2 * 4);
    // Filtering a uniform colour must return that colour.
    EXPECT_EQ(pixel(small, 1, 1)[0], 255);
    const Image gray = convert_image(red, PixelFormat::Gray);
    // (299 * 255 + 500) / 1000 is 76 in whole numbers.
    EXPECT_EQ(gray.pixels[0], 76);  // Rec. 601 luma of pure red
    Image half_clear = red;
    // Byte 3 is the alpha of the first pixel; once that pixel is clear, its green must turn from 0
    // to 255.
    half_clear.pixels[3] = 0;
    EXPECT_EQ(convert_image(half_clear, PixelFormat::Rgb).pixels[1], 255);  // over white
}

}  // namespace
}  // namespace qv
