// Image pixels under redaction areas: each encoding redacted and drawn by Poppler, the mark under the
// area gone and the rest as it was; and the check that a written file's images are clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "images/image_decode.hpp"
#include "imgcodec/encode.hpp"
#include "pdf/document.hpp"
#include "redact/image_pixels.hpp"
#include "redact/tests/image_fixtures.hpp"

namespace qv {
namespace {

using test::kSide;

// One image for the tests: entries and data become object 5 of the document, and soft_mask, when
// not empty, becomes object 6. The constructor's defaults suit a lossless image that is not a
// stencil; the rows of every_encoding that differ spell out the later arguments.
struct Encoded {
    Encoded(const char* what_, std::string entries_, Bytes data_, std::string soft_mask_ = {},
            int tolerance_ = 6, bool stencil_ = false)
        : what(what_),
          entries(std::move(entries_)),
          data(std::move(data_)),
          soft_mask(std::move(soft_mask_)),
          tolerance(tolerance_),
          stencil(stencil_) {}

    const char* what;
    std::string entries;
    Bytes data;
    // Also holds the body of a stencil named by /Mask; only the entries text decides which key
    // refers to it.
    std::string soft_mask;  // object 6's body, when the image's /SMask names it
    // Largest difference allowed per pixel of the drawn page, on the 0 to 255 scale.
    int tolerance;          // how far Poppler's drawing outside the area may move (lossy codecs)
    bool stencil;           // painted where the samples are 0; redaction leaves the page unpainted
};

// A parsed document on its own bytes.
struct Parsed {
    // Declared before pdf, so that the bytes are destroyed after the document that was opened on
    // them.
    Bytes bytes;
    std::unique_ptr<QPDF> pdf;
    QPDF& operator*() { return *pdf; }
    QPDF* operator->() { return pdf.get(); }
};

Parsed parsed(Bytes bytes) {
    Parsed out{std::move(bytes), nullptr};
    // Opened on the member and not on the parameter, which the move above has emptied.
    out.pdf = open_document(out.bytes, "test").value();
    return out;
}

// With kUpright the image covers 20 to 180 both ways, 4 points to a pattern pixel, so the area
// starts at column (100 - 20) / 4 = 20. The black bar, columns 2 to 11, lies at x 28 to 68 and
// stays outside.
constexpr RedactionArea kArea{100, 0, 200, 200};  // the right half of the page
constexpr Matrix kUpright{160, 0, 0, 160, 20, 20};

// std::to_string writes fixed decimals and never an exponent, which PDF numbers do not allow. The
// space after the last number separates it from the operator that follows.
std::string matrix_text(const Matrix& m) {
    std::string out;
    for (const float v : {m.a, m.b, m.c, m.d, m.e, m.f}) out += std::to_string(v) + " ";
    return out;
}

// The content sets a blue fill before drawing, which only stencils use: their painted samples come
// out blue, dark enough for the stencil limits in expect_redacted.
Parsed document_of(const Encoded& image, const Matrix& placement) {
    std::vector<std::string> bodies = test::one_page("0 0 1 rg q " + matrix_text(placement) + "cm /Im Do Q",
                                                     "<< /XObject << /Im 5 0 R >> >>");
    // The order of the bodies gives the object numbers: the image has to come fifth, as the
    // resources name 5 0 R, and its mask sixth, as the entries name 6 0 R.
    bodies.push_back(test::image_body(image.entries, image.data));
    if (!image.soft_mask.empty()) bodies.push_back(image.soft_mask);
    return parsed(test::pdf_file(bodies));
}

// The plan keeps only a pointer to the document, so the document must outlive it.
RedactionPlan plan_of(QPDF& doc) {
    RedactionPlan plan;
    plan.areas = {kArea};
    plan.document = &doc;
    return plan;
}

// The page before and after the image under kArea was redacted, both drawn by Poppler.
struct Drawn {
    // The checks start as Unchecked, so when the redaction fails and redact_and_draw returns
    // early, check_after cannot pass for Clean.
    test::Picture before, after;
    ImageCheck check_before = ImageCheck::Unchecked, check_after = ImageCheck::Unchecked;
};

// Takes one image through the whole round: draw, check, redact, put the result in the page's
// resources, write, draw again, then check the written file after parsing it anew. The last check
// thus judges what was saved and not the objects in memory.
Drawn redact_and_draw(const Encoded& image, const Matrix& placement) {
    Drawn out;
    Parsed doc = document_of(image, placement);
    // Drawn from the bytes as first built, which later changes to the parsed objects do not reach.
    out.before = test::drawn(doc.bytes, "before.pdf");
    RedactionPlan plan = plan_of(*doc);
    QPDFObjectHandle page = doc->getObjectByID(3, 0);
    QPDFObjectHandle resources = page.getKey("/Resources");
    out.check_before = check_image_pixels(plan, doc->getObjectByID(5, 0), placement, resources);
    auto redacted = redact_image_pixels(plan, doc->getObjectByID(5, 0), placement, resources);
    EXPECT_TRUE(redacted);
    if (!redacted) return out;
    // The redaction returns an image without placing it on the page; until /Im names it, the page
    // would still draw the old one. Once replaced, the old image is no longer reached from the
    // page and so is not written.
    resources.getKey("/XObject").replaceKey("/Im", *redacted);
    const Bytes bytes = test::written(*doc);
    out.after = test::drawn(bytes, "after.pdf");
    Parsed reread = parsed(bytes);
    // A new plan is needed because the first one points to the document before writing.
    RedactionPlan check = plan_of(*reread);
    // Found through the page tree and not by number, since QPDFWriter may renumber the objects as
    // it writes.
    QPDFObjectHandle written_page = reread->getAllPages().at(0);
    QPDFObjectHandle written_resources = written_page.getKey("/Resources");
    out.check_after = check_image_pixels(check, written_resources.getKey("/XObject").getKey("/Im"), placement,
                                         written_resources);
    return out;
}

// Inside the area and the image (both shrunk by a few pixels) everything is dark (for a stencil,
// unpainted) where the page showed something else before; outside the area (grown by as much) the
// page is as it was.
void expect_redacted(const Encoded& image, const Matrix& placement, const Drawn& drawn,
                     bool mark_outside = true) {
    // Drawn at 72 dots per inch, one pixel is one point, so the loops below can use pixel
    // positions as page positions. A picture of another size ends the function here.
    ASSERT_EQ(drawn.after.width, 200);
    const Matrix inverse = *invert_matrix(placement);
    // A pixel is painted when its footprint's bounds meet the area, so a turned pixel may reach out of
    // it by its bounds' width.
    const float kMargin = std::max(std::abs(placement.a) + std::abs(placement.c),
                                   std::abs(placement.b) + std::abs(placement.d)) /
                              kSide +
                          2;
    // kMargin is one image pixel's extent on the page plus 2 points. For kUpright that is 160 / 40
    // + 2 = 6, so columns between x 94 and 106 are not judged; for the placement turned 30 degrees
    // it is 190 / 40 + 2 = 6.75.
    int inside = 0, shown_before = 0, left_inside = 0, outside_moved = 0, dark_outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            // Takes the pixel's centre and turns y over: picture rows run down from the top while
            // page y runs up, so row 0 is at y 199.5.
            const Point p{static_cast<float>(x) + 0.5f, 200 - (static_cast<float>(y) + 0.5f)};
            const Point unit = apply(inverse, p);
            // Leaves out a rim of 4% of the image, 1.6 of its 40 pixels on each side, where the
            // drawing blends the image's edge with the paper.
            const bool in_image = unit.x > 0.04f && unit.x < 0.96f && unit.y > 0.04f && unit.y < 0.96f;
            const int before = drawn.before.at(x, y), after = drawn.after.at(x, y);
            // Comparing x alone is enough because kArea spans the full height of the page and
            // reaches its right edge.
            if (in_image && p.x > kArea.x0 + kMargin) {
                ++inside;
                // For ordinary images only the light stripes count as something to lose, since
                // mid-gray is 128 and black is what redaction paints. For a stencil it is the
                // painted blue that must have been there.
                shown_before += image.stencil ? before < 64 : before > 150;
                // Here the test turns round: a stencil must have become paper, so anything below
                // 190 is leftover paint, while other images must be dark, so anything above 64 is
                // leftover picture.
                left_inside += image.stencil ? after < 190 : after > 64;
            } else if (p.x < kArea.x0 - kMargin) {
                // Counts the paper around the image as well, so paint spilling beyond the image's
                // edge would show up too.
                outside_moved += std::abs(after - before) > image.tolerance;
                dark_outside += in_image && before < 64;
            }
        }
    // These lower bounds keep the zero counts below from passing merely because no pixel was
    // examined or the area was dark from the start.
    EXPECT_GT(inside, 100);
    EXPECT_GT(shown_before, 20) << "the area held something to redact";
    EXPECT_EQ(left_inside, 0) << "pixels under the area still show the image";
    if (mark_outside) {
        EXPECT_GT(dark_outside, 20) << "the mark outside the area is there to keep";
    }
    EXPECT_EQ(outside_moved, 0) << "pixels outside the area changed";
}

// Builds the images afresh on each call. Tests look some of them up by their what text, so
// renaming a row means changing those lookups too.
std::vector<Encoded> every_encoding() {
    const std::string size = "/Width 40 /Height 40 ";
    // Black wherever the pattern is below 200, so the mid-gray stripes turn black as well. The
    // same data serves the ccitt row and, wrapped in segments, the jbig2 row.
    const Bytes group4 = test::pattern_converted("group4", true);
    const std::string soft_mask_dict =
        "/Type /XObject /Subtype /Image /Width 40 /Height 40 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8";
    // The soft mask carries the shape: opaque where the pattern is dark, over a flat dark image.
    const Bytes mask_samples = test::pattern_packed(8, true);
    // Every pixel has the same dark colour, so the image's own samples reveal nothing. Where the
    // mask is transparent the white paper shows, so painting the colours alone would leave the
    // pattern visible under the area.
    const Bytes flat_dark = test::pattern_samples([](Bytes& out, int) {
        out.insert(out.end(), {20, 40, 90});
    });
    const Bytes mask_jpeg = [&] {
        Image gray{kSide, kSide, PixelFormat::Gray, mask_samples};
        return encode_jpeg(gray, 95).value();
    }();
    // Masked out across rows 12 to 15, through the bar that stays outside the area.
    Bytes band_mask(5 * kSide, 0);
    // A row of 40 one-bit samples takes 5 bytes, so this sets 20 bytes from byte 60 on. In a
    // stencil /Mask a 1 hides the image, so the band shows paper, also under the area, where the
    // result must still be dark.
    std::fill_n(band_mask.begin() + 12 * 5, 4 * 5, 0xFF);
    // The rows with DCTDecode data carry a tolerance of 40 instead of 6, because encoding the
    // samples again moves pixels outside the area as well.
    return {
        {"gray, 8 bits", size + "/ColorSpace /DeviceGray /BitsPerComponent 8", test::pattern_packed(8)},
        {"gray, 1 bit", size + "/ColorSpace /DeviceGray /BitsPerComponent 1", test::pattern_packed(1)},
        {"gray, 2 bits", size + "/ColorSpace /DeviceGray /BitsPerComponent 2", test::pattern_packed(2)},
        {"gray, 4 bits", size + "/ColorSpace /DeviceGray /BitsPerComponent 4", test::pattern_packed(4)},
        {"gray, 16 bits", size + "/ColorSpace /DeviceGray /BitsPerComponent 16", test::pattern_packed(16)},
        {"gray, Decode [1 0]", size + "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]",
         test::pattern_packed(8, true)},
        {"rgb", size + "/ColorSpace /DeviceRGB /BitsPerComponent 8",
         test::pattern_image(PixelFormat::Rgb).pixels},
        {"cmyk", size + "/ColorSpace /DeviceCMYK /BitsPerComponent 8",
         test::pattern_samples([](Bytes& out, int v) {
             // Black becomes magenta 127 with full black ink, mid-gray magenta 63 with black 127,
             // and white no ink at all.
             out.insert(out.end(),
                        {0, static_cast<std::uint8_t>((255 - v) / 2), 0, static_cast<std::uint8_t>(255 - v)});
         })},
        {"lab",
         size + "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] "
                "/BitsPerComponent 8",
         test::pattern_samples([](Bytes& out, int v) {
             // Only lightness varies. With the range -100 to 100, sample 128 decodes to about 0.4,
             // which is nearly neutral.
             out.insert(out.end(), {static_cast<std::uint8_t>(v), 128, 128});
         })},
        {"indexed, 2 bits",
         size + "/ColorSpace [/Indexed /DeviceRGB 3 <FFFFFFC0C0C0000000FF0000>] /BitsPerComponent 2",
         [] {
             // Four samples of 2 bits fit in a byte, so a row takes 40 / 4 = 10 bytes.
             Bytes out(10 * kSide, 0);
             for (int y = 0; y < kSide; ++y)
                 for (int x = 0; x < kSide; ++x) {
                     const int v = test::pattern_at(x, y);
                     // The samples are palette positions and not lightness: the bar takes entry 2,
                     // mid-gray entry 3 and white entry 0, so a larger number is not a lighter
                     // colour.
                     const unsigned index = v == 0 ? 2 : v == 128 ? 3 : 0;
                     // The first pixel of a byte sits in its highest bits: x = 5 goes to byte 1,
                     // shifted left by 6 - 2 = 4.
                     out[y * 10 + x / 4] |= static_cast<std::uint8_t>(index << (6 - 2 * (x % 4)));
                 }
             return out;
         }()},
        {"separation",
         size + "/ColorSpace [/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1] "
                "/C0 [1] /C1 [0] /N 1 >>] /BitsPerComponent 8",
         test::pattern_packed(8, true)},
        {"jpeg, rgb", size + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
         encode_jpeg(test::pattern_image(PixelFormat::Rgb), 95).value(), "", 40},
        {"jpeg, gray", size + "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
         encode_jpeg(test::pattern_image(PixelFormat::Gray), 95).value(), "", 40},
        // Its inks are painted as inks, not turned into RGB, so the colours outside the area stay.
        {"jpeg, cmyk", size + "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode",
         encode_jpeg_inks({kSide, kSide, test::pattern_samples([](Bytes& out, int v) {
                               // The same inks as in the uncompressed cmyk row.
                               out.insert(out.end(), {0, static_cast<std::uint8_t>((255 - v) / 2), 0,
                                                      static_cast<std::uint8_t>(255 - v)});
                           })},
                          95)
             .value(),
         "", 40},
        {"ccitt",
         size + "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                "/DecodeParms << /K -1 /Columns 40 >>",
         group4},
        {"jbig2", size + "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
         test::jbig2_of_group4(group4)},
        {"jpeg 2000", size + "/ColorSpace /DeviceGray /Filter /JPXDecode",
         test::pattern_converted("jp2", false, "-quality 0")},
        {"stencil mask", size + "/ImageMask true /BitsPerComponent 1", test::pattern_packed(1), "", 6, true},
        {"stencil mask, Decode [1 0]", size + "/ImageMask true /BitsPerComponent 1 /Decode [1 0]",
         test::pattern_packed(1, true), "", 6, true},
        {"stencil /Mask", size + "/ColorSpace /DeviceGray /BitsPerComponent 8 /Mask 6 0 R",
         test::pattern_packed(8),
         test::image_body("/Width 40 /Height 40 /ImageMask true /BitsPerComponent 1", band_mask)},
        {"soft mask", size + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R", flat_dark,
         test::image_body(soft_mask_dict, mask_samples)},
        {"soft mask, 16 bits", size + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R", flat_dark,
         test::image_body("/Type /XObject /Subtype /Image /Width 40 /Height 40 /ColorSpace /DeviceGray "
                          "/BitsPerComponent 16",
                          test::pattern_packed(16, true))},
        {"jpeg soft mask", size + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R", flat_dark,
         test::image_body(soft_mask_dict + " /Filter /DCTDecode", mask_jpeg), 40},
    };
}

// Requiring Content before the redaction shows that the check can see each encoding; Clean
// afterwards would mean little without it.
TEST(ImagePixels, EveryEncodingLosesWhatLiesUnderTheAreaAndKeepsTheRest) {
    for (const Encoded& image : every_encoding()) {
        SCOPED_TRACE(image.what);
        const Drawn drawn = redact_and_draw(image, kUpright);
        expect_redacted(image, kUpright, drawn);
        EXPECT_EQ(drawn.check_before, ImageCheck::Content);
        EXPECT_EQ(drawn.check_after, ImageCheck::Clean);
    }
}

// In the quarter turn the bar spans x 60 to 140 and so crosses the area's edge; its part left of
// 94 is what counts as the mark to keep. Flipped, it lands at 132 to 172, wholly under the area,
// hence the false.
TEST(ImagePixels, TurnedSkewedAndFlippedPlacementsLoseWhatLiesUnderTheArea) {
    const std::vector<Encoded> encodings = every_encoding();
    const struct {
        const char* what;
        Matrix placement;
        bool mark_outside;  // the bar of the pattern's left part lands outside the area
    } placements[] = {
        {"flipped", {-160, 0, 0, 160, 180, 20}, false},
        {"upside down", {160, 0, 0, -160, 20, 180}, true},
        {"turned a quarter", {0, 160, -160, 0, 180, 20}, true},
        {"skewed", {120, 0, 40, 160, 20, 20}, true},
        {"turned 30 degrees", {120, 70, -70, 120, 80, 10}, true},
    };
    // One lossless image, one lossy, one stencil and one with a soft mask. Each name must match a
    // row of every_encoding exactly, as the search result below is used without checking that
    // something was found.
    for (const char* name : {"rgb", "jpeg, rgb", "stencil mask", "soft mask"})
        for (const auto& [what, placement, mark_outside] : placements) {
            SCOPED_TRACE(std::string(name) + ", " + what);
            const Encoded& image = *std::find_if(encodings.begin(), encodings.end(), [&](const Encoded& e) {
                return std::string(e.what) == name;
            });
            const Drawn drawn = redact_and_draw(image, placement);
            expect_redacted(image, placement, drawn, mark_outside);
            EXPECT_EQ(drawn.check_after, ImageCheck::Clean);
        }
}

// The pixels painted are exactly those whose footprint on the page overlaps the area, also where
// the area's edges cut pixels in fractions and the image is flipped or turned by a quarter.
TEST(ImagePixels, ThePaintedPixelsAreThoseWhoseFootprintOverlapsTheArea) {
    // Width and height differ, so mixing up rows and columns in a turned placement would show.
    constexpr std::uint32_t w = 37, h = 23;
    // In the first placement a pixel is 131.3 / 37 = 3.55 points wide and 97.1 / 23 = 4.22 high.
    // The area then meets columns 11 to 27 and rows 1 to 14, 17 × 14 = 238 pixels, cutting through
    // the outermost ones.
    const RedactionArea area{61.3f, 47.9f, 118.6f, 101.2f};
    const Matrix placements[] = {{131.3f, 0, 0, 97.1f, 21.7f, 12.2f},
                                 {-131.3f, 0, 0, 97.1f, 171.7f, 12.2f},
                                 {131.3f, 0, 0, -97.1f, 21.7f, 140.2f},
                                 {0, 97.1f, -131.3f, 0, 160.1f, 9.4f},
                                 {0, -97.1f, 131.3f, 0, 9.3f, 130.4f}};
    for (const Matrix& placement : placements) {
        SCOPED_TRACE(matrix_text(placement));
        std::vector<std::string> bodies =
            test::one_page("q " + matrix_text(placement) + "cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>");
        // All white, so every sample that differs from 255 afterwards was painted by the
        // redaction.
        bodies.push_back(test::image_body("/Width 37 /Height 23 /ColorSpace /DeviceGray /BitsPerComponent 8",
                                          Bytes(std::size_t{w} * h, 255)));
        Parsed doc = parsed(test::pdf_file(bodies));
        RedactionPlan plan = plan_of(*doc);
        plan.areas = {area};
        auto redacted = redact_image_pixels(plan, doc->getObjectByID(5, 0), placement, std::nullopt);
        ASSERT_TRUE(redacted);
        // Decoded, because the samples may come back compressed; the size check below then
        // confirms one byte per pixel, which the indexing relies on.
        const auto data = redacted->getStreamData(qpdf_dl_generalized);
        ASSERT_EQ(data->getSize(), std::size_t{w} * h);
        std::size_t painted = 0;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                // The pixel's four corners on the page, image row 0 at the top of the unit square.
                float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
                // Takes the bounds of all four corners, because a flip or quarter turn changes
                // which corner has the smallest x or y.
                for (const auto& [u, v] : {std::pair{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}}) {
                    const Point p =
                        apply(placement, {static_cast<float>(u) / w, 1 - static_cast<float>(v) / h});
                    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y),
                    y1 = std::max(y1, p.y);
                }
                // The comparisons are strict: a pixel that merely shares an edge with the area
                // does not overlap it.
                const bool under = x1 > area.x0 && x0 < area.x1 && y1 > area.y0 && y0 < area.y1;
                const std::uint8_t sample = data->getBuffer()[std::size_t{y} * w + x];
                EXPECT_EQ(sample, under ? 0 : 255) << "pixel " << x << ", " << y;
                painted += under;
            }
        // Makes sure the expected set itself is neither nearly empty nor most of the image, so
        // both outcomes are really tested.
        EXPECT_GT(painted, 20u);
        EXPECT_LT(painted, std::size_t{w} * h / 2);
    }
}

// Redaction must return a separate image with a separate mask, since the original object may be
// shared with pages that keep it.
TEST(ImagePixels, TheImageOtherPagesDrawIsLeftAsItWas) {
    const std::vector<Encoded> encodings = every_encoding();
    const Encoded& image = *std::find_if(encodings.begin(), encodings.end(),
                                         [](const Encoded& e) { return std::string(e.what) == "soft mask"; });
    Parsed doc = document_of(image, kUpright);
    RedactionPlan plan = plan_of(*doc);
    QPDFObjectHandle original = doc->getObjectByID(5, 0);
    const auto samples = original.getRawStreamData()->getSize();
    auto redacted = redact_image_pixels(plan, original, kUpright, std::nullopt);
    ASSERT_TRUE(redacted);
    EXPECT_NE(redacted->getObjGen(), original.getObjGen());
    EXPECT_EQ(original.getRawStreamData()->getSize(), samples);
    EXPECT_EQ(original.getDict().getKey("/SMask").getObjGen(), QPDFObjGen(6, 0));
    // A copy still naming object 6 would share its mask with the original, so painting that mask
    // would alter the image on the other pages.
    EXPECT_NE(redacted->getDict().getKey("/SMask").getObjGen(), QPDFObjGen(6, 0));
    EXPECT_EQ(check_image_pixels(plan, original, kUpright, std::nullopt), ImageCheck::Content)
        << "the image is dark, but its soft mask still draws the pattern";
}

// The fill is given as raw samples, one per component, in the image's own depth and before Decode
// is applied. It stands for the darkest colour, except for stencils, where it is the sample that
// leaves the page unpainted.
TEST(ImagePixels, FillDependsOnColourSpaceAndDecode) {
    auto doc = new_document_v17();
    const struct {
        const char* dict;
        std::vector<std::uint32_t> fill;
    } cases[] = {
        {"/ColorSpace /DeviceGray /BitsPerComponent 8", {0}},
        {"/ColorSpace /DeviceGray /BitsPerComponent 4 /Decode [1 0]", {15}},
        {"/ColorSpace /DeviceRGB /BitsPerComponent 16", {0, 0, 0}},
        {"/ColorSpace /DeviceCMYK /BitsPerComponent 8", {0, 0, 0, 255}},
        {"/ColorSpace [/Lab << /WhitePoint [1 1 1] >>] /BitsPerComponent 8", {0, 127, 127}},
        {"/ColorSpace [/Indexed /DeviceRGB 3 <FFFFFFC0C0C0000000000000>] /BitsPerComponent 8", {2}},
        {"/ColorSpace [/Indexed /DeviceCMYK 1 <00000000000000FF>] /BitsPerComponent 1", {1}},
        {"/ColorSpace [/Indexed /DeviceRGB 3 <FFFFFFC0C0C0000000000000>] /BitsPerComponent 8 /Decode [3 0]",
         {85}},
        {"/ColorSpace [/DeviceN [/A /B] /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 1 "
         "1 1] "
         "/N 1 >>] /BitsPerComponent 8",
         {255, 255}},
        {"/ImageMask true", {1}},
        {"/ImageMask true /Decode [1 0]", {0}},
    };
    // Two cases worked out: Decode [3 0] on 8 bits maps sample s to 3 - 3s / 255, so reaching
    // palette entry 2 takes s = 85. In Lab with the default range, neutral lies at 127.5, and 127
    // is expected.
    for (const auto& [dict, fill] : cases) {
        SCOPED_TRACE(dict);
        // 64 bytes cover the largest case, 2 × 2 pixels of three 16-bit components, which needs
        // 24.
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(doc.get(), std::string(64, '\0'));
        stream.replaceDict(QPDFObjectHandle::parse(std::string("<< /Width 2 /Height 2 ") + dict + " >>"));
        const auto decoded = decode_image_xobject(*doc, stream);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(redaction_fill(*decoded), fill);
    }
}

// The rectangles have exclusive right and bottom ends and count rows from the top of the image,
// while areas are in points with y up.
TEST(ImagePixels, AreasMapOntoThePixelGridByTheirFootprint) {
    // An image of 200 × 100 pixels over 100 × 50 points: the area's left half covers columns 0 to 99,
    // and column 100 only touches it.
    const Matrix inverse = *invert_matrix({100, 0, 0, 50, 0, 0});
    EXPECT_EQ(area_pixel_rect(inverse, {0, 0, 50, 50}, 200, 100), (PixelRect{0, 0, 100, 100}));
    // At 2 pixels per point the right edge 25.1 falls at 50.2, so column 50 is included and the
    // end is 51. The left and top edges lie beyond the image and are cut to 0; the bottom edge at
    // y 25 is (50 - 25) × 2 = 50 rows down.
    EXPECT_EQ(area_pixel_rect(inverse, {-10, 25, 25.1f, 75}, 200, 100), (PixelRect{0, 0, 51, 50}));
    EXPECT_FALSE(area_pixel_rect(inverse, {100, 0, 150, 50}, 200, 100)) << "beside the image";
    // Coordinates that are not numbers give no rectangle instead of an arbitrary one.
    EXPECT_FALSE(area_pixel_rect(inverse, {NAN, NAN, NAN, NAN}, 200, 100));

    auto doc = new_document_v17();
    Bytes white(200 * 100, 255);
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(doc.get(), std::string(white.begin(), white.end()));
    stream.replaceDict(
        QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width 200 /Height 100 /ColorSpace "
                                "/DeviceGray /BitsPerComponent 8 "
                                "/Mask [0 10] >>"));
    RedactionPlan plan;
    plan.areas = {{0, 0, 50, 50}};
    plan.document = doc.get();
    auto redacted = redact_image_pixels(plan, stream, {100, 0, 0, 50, 0, 0}, std::nullopt);
    ASSERT_TRUE(redacted);
    const auto decoded = decode_image_xobject(*doc, *redacted);
    ASSERT_TRUE(decoded);
    const Bytes& samples = decoded->packed()->samples;
    // Looks at the first and last rows on both sides of the boundary: column 99 is the last one
    // painted and column 100 the first one kept.
    for (const std::size_t row : {std::size_t{0}, std::size_t{99}}) {
        EXPECT_EQ(samples[row * 200 + 99], 0);
        EXPECT_EQ(samples[row * 200 + 100], 255);
    }
    EXPECT_TRUE(redacted->getDict().getKey("/Mask").isArray()) << "a colour key holds no shape";

    // A matrix of zero scale has no inverse, so the area cannot be carried into the image's
    // pixels.
    EXPECT_FALSE(redact_image_pixels(plan, stream, {0, 0, 0, 0, 10, 10}, std::nullopt)) << "degenerate";
    EXPECT_EQ(check_image_pixels(plan, stream, {0, 0, 0, 0, 10, 10}, std::nullopt), ImageCheck::Unchecked);
    QPDFObjectHandle broken = QPDFObjectHandle::newStream(doc.get(), "not a jpeg");
    broken.replaceDict(QPDFObjectHandle::parse(
        "<< /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode >>"));
    EXPECT_FALSE(redact_image_pixels(plan, broken, {100, 0, 0, 50, 0, 0}, std::nullopt));
    // An image that cannot be decoded is reported as Unchecked and never as Clean, so a caller can
    // tell the two apart.
    EXPECT_EQ(check_image_pixels(plan, broken, {100, 0, 0, 50, 0, 0}, std::nullopt), ImageCheck::Unchecked);
}

// Pins the limits of the check: lightness 64 still passes as dark and 65 does not, and a single
// sample is enough to decide.
TEST(ImagePixels, CheckFindsOneLightPixelOrOnePaintedStencilSample) {
    auto doc = new_document_v17();
    RedactionPlan plan;
    plan.areas = {{0, 0, 10, 10}};
    plan.document = doc.get();
    const auto check = [&](const char* dict, Bytes samples) {
        QPDFObjectHandle stream =
            QPDFObjectHandle::newStream(doc.get(), std::string(samples.begin(), samples.end()));
        stream.replaceDict(QPDFObjectHandle::parse(std::string("<< /Width 4 /Height 4 ") + dict + " >>"));
        // The placement makes the image fill the area exactly, so each of the 16 samples lies
        // under it.
        return check_image_pixels(plan, stream, {10, 0, 0, 10, 0, 0}, std::nullopt);
    };
    const char* gray = "/ColorSpace /DeviceGray /BitsPerComponent 8";
    EXPECT_EQ(check(gray, Bytes(16, 64)), ImageCheck::Clean);
    Bytes one_light(16, 0);
    // Sample 9 is row 2, column 1, away from the image's edges.
    one_light[9] = 65;
    EXPECT_EQ(check(gray, one_light), ImageCheck::Content);
    // Each row is one byte whose upper four bits are the pixels. The lower four are padding, and
    // their zeros must not be taken for painted samples.
    EXPECT_EQ(check("/ImageMask true", Bytes(4, 0xF0)), ImageCheck::Clean) << "every sample unpainted";
    // 0xB0 is 1011 in its upper bits, so row 2 has one painted sample, at column 1.
    EXPECT_EQ(check("/ImageMask true", Bytes{0xF0, 0xF0, 0xB0, 0xF0}), ImageCheck::Content);
}

}  // namespace
}  // namespace qv
