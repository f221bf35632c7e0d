/*
 * Checks how page content is turned gray, by comparing the rewritten operators as text and then
 * looking at the objects that the resources name afterwards. Images, forms and fonts are replaced
 * by new gray objects under their old names, so a content stream such as "/Im Do" can stay the
 * same while what it paints changes. A cache passed from call to call lets a shared object be
 * converted once. The expected numbers come from the luma weights 0.299, 0.587 and 0.114 for red,
 * green and blue.
 */
#include <gtest/gtest.h>

#include "images/gray_content.hpp"
#include "images/gray_resources.hpp"
#include "images/image_decode.hpp"
#include "images/tests/image_fixtures.hpp"
#include "pdf/streams.hpp"
#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

using namespace qv::test;
using namespace qv::testing;

// Parses the content, turns it gray and writes it back as text, one operation a line. The
// resources are changed as a side effect: a QPDF handle shares its dictionary with its copies, so
// callers find the new entries in the handle they passed. Content that does not parse makes
// value() throw, which fails the test.
std::string gray_text(QPDF& doc, GrayscaleCache& cache, const std::string& content,
                      QPDFObjectHandle resources, bool* changed = nullptr) {
    GrayContent gray = grayscale_content(doc, cache, parse_content(to_bytes(content)).value(), resources);
    if (changed) *changed = gray.changed;
    const Bytes bytes = encode_operations(gray.operations).value();
    return std::string(bytes.begin(), bytes.end());
}

TEST(GrayContent, ColourOperatorsBecomeGrayByLuma) {
    auto doc = new_document_v17();
    GrayscaleCache cache;
    // /P holds blue as entry 0 and green as entry 1. /S and /C are spaces that must be left as
    // they are, one for its spot ink and one for its gamma.
    QPDFObjectHandle resources = QPDFObjectHandle::parse(
        "<< /ColorSpace << /P [/Indexed /DeviceRGB 1 <0000FF 00FF00>] /S [/Separation /Spot /DeviceCMYK "
        "null] /C [/CalRGB << /WhitePoint [0.95 1 1.09] /Gamma [1.8 1.8 1.8] >>] >> >>");
    struct Case {
        const char* in;
        const char* out;
    };
    // Cyan at full strength takes away red, so it becomes 1 − 0.299 = 0.701. For /P the walk has
    // to add an operation, "0.114 sc", because the new space would otherwise start at black until
    // the next colour is set.
    const Case cases[] = {
        {"1 0 0 rg 0 1 0 RG", "0.299 g\n0.587 G"},
        {"0 0 0 1 k 1 0 0 0 K", "0 g\n0.701 G"},
        {"/DeviceRGB cs 0 0 1 sc", "/DeviceGray cs\n0.114 sc"},
        // An indexed space starts at its entry 0, blue here, not at black.
        {"/P cs 1 scn", "/DeviceGray cs\n0.114 sc\n0.587 sc"},
        // Colour spaces the walk cannot turn stay, and so do their colours.
        {"/S cs 0.5 scn", "/S cs\n0.5 scn"},
        // A calibrated space's gamma would be lost in a luma of its raw values.
        {"/C cs 1 0 0 sc", "/C cs\n1 0 0 sc"},
        // q and Q restore the colour space that sc colours belong to.
        {"/DeviceRGB CS q /S CS Q 1 1 1 SC", "/DeviceGray CS\nq\n/S CS\nQ\n1 SC"},
        {"0.5 g (x) Tj", "0.5 g\n(x) Tj"},
    };
    for (const Case& c : cases) EXPECT_EQ(gray_text(*doc, cache, c.in, resources), c.out) << c.in;
}

TEST(GrayContent, ASharedImageIsTurnedOnceAndTheSharedResourcesStayAsTheyWere) {
    auto doc = new_document_v17();
    QPDFObjectHandle image = image_stream(*doc,
                                          "/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                          "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                          Bytes{255, 0, 0});
    // An indirect dictionary that two pages use as their /XObject. Writing the gray image into it
    // directly would change whatever else refers to it, so each page has to get a direct copy.
    QPDFObjectHandle shared = doc->makeIndirectObject(QPDFObjectHandle::newDictionary());
    shared.replaceKey("/Im", image);
    GrayscaleCache cache;
    std::vector<ObjectId> turned;
    for (int page = 0; page < 2; ++page) {
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", shared);
        bool changed = false;
        // The text does not change, yet the result must report a change, as the image behind the
        // name is now another object.
        EXPECT_EQ(gray_text(*doc, cache, "/Im Do", resources, &changed), "/Im Do");
        EXPECT_TRUE(changed);
        QPDFObjectHandle own = resources.getKey("/XObject");
        EXPECT_FALSE(own.isIndirect());
        turned.push_back(own.getKey("/Im").getObjGen());
    }
    // The cache outlives the first page, so the second gets the same gray object and the file
    // gains one image, not two.
    EXPECT_EQ(turned[0], turned[1]);
    EXPECT_EQ(shared.getKey("/Im").getObjGen(), image.getObjGen());
    QPDFObjectHandle gray = doc->getObject(turned[0]);
    EXPECT_EQ(gray.getDict().getKey("/ColorSpace").getName(), "/DeviceGray");
    // Pure red: 0.299 × 255 = 76.2.
    EXPECT_EQ(decode_stream_data(gray).value(), Bytes{76});
}

// A JPEG of inks was left in colour in the file, the page looking gray only under the overlay.
TEST(GrayContent, AJpegOfInksBecomesAGrayJpegOfTheColoursItsInksShow) {
    auto doc = new_document_v17();
    // The four-byte Rgba format serves merely as a way to fill a flat image with four samples a
    // pixel; here they are cyan, magenta, yellow and black.
    const auto inks = [](std::initializer_list<std::uint8_t> pixel) {
        return encode_jpeg_inks({16, 16, flat_image(16, 16, PixelFormat::Rgba, pixel).pixels}, 95).value();
    };
    const std::string dict =
        "/Type /XObject /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 "
        "/ColorSpace /DeviceCMYK /Filter /DCTDecode ";
    // Cyan, stored as it is and stored inverted as some producers do, under /Decode [1 0 ...].
    const std::pair<std::string, Bytes> images[] = {{"", inks({255, 0, 0, 0})},
                                                    {"/Decode [1 0 1 0 1 0 1 0]", inks({0, 255, 255, 255})}};
    for (const auto& [decode, jpeg] : images) {
        GrayscaleCache cache;
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im", image_stream(*doc, dict + decode, jpeg));
        resources.replaceKey("/XObject", xobjects);
        gray_text(*doc, cache, "/Im Do", resources);
        QPDFObjectHandle gray = resources.getKey("/XObject").getKey("/Im");
        EXPECT_EQ(gray.getDict().getKey("/ColorSpace").getName(), "/DeviceGray") << decode;
        EXPECT_EQ(gray.getDict().getKey("/Filter").getName(), "/DCTDecode") << decode;
        // The gray samples already include the effect of the array. If it stayed, it would be
        // applied a second time, and its four pairs would not fit an image of one component.
        EXPECT_FALSE(gray.getDict().hasKey("/Decode")) << decode;
        const DecodedImage pixels = decode_image_xobject(*doc, gray).value();
        // The pixel at (8, 8). The tolerance is there because the colour has been through lossy
        // JPEG coding twice.
        EXPECT_NEAR(pixels_of(pixels).pixels[8 * 16 + 8], 179, 3) << decode;  // 0.587 + 0.114 of white
    }
}

TEST(GrayContent, AnInlineImageBecomesAGrayXObjectAndFormsAreWalked) {
    auto doc = new_document_v17();
    GrayscaleCache cache;
    QPDFObjectHandle form =
        image_stream(*doc, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", to_bytes("1 0 0 rg"));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm", form);
    xobjects.replaceKey("/QvGI0", form);  // the first name is taken already
    resources.replaceKey("/XObject", xobjects);
    // The small samples are 01 and not 00 because the text is passed as a C string, which would
    // end at a zero byte. They bring the gray from 76.2 to 76.9, hence 77 further down.
    const std::string out =
        gray_text(*doc, cache, "BI /W 1 /H 1 /CS /RGB /BPC 8 ID \xFF\x01\x01 EI /Fm Do", resources);
    EXPECT_EQ(out, "/QvGI1 Do\n/Fm Do");
    QPDFObjectHandle inline_gray = resources.getKey("/XObject").getKey("/QvGI1");
    EXPECT_EQ(decode_stream_data(inline_gray).value(), Bytes{77});
    QPDFObjectHandle form_gray = resources.getKey("/XObject").getKey("/Fm");
    // The form is copied under a new object number, and its name in the resources moves to the
    // copy.
    EXPECT_NE(form_gray.getObjGen(), form.getObjGen());
    const Bytes content = decode_stream_data(form_gray).value();
    EXPECT_EQ(std::string(content.begin(), content.end()), "0.299 g");
}

// The form's own resources name the form itself, so a walk that followed each Do without
// remembering where it had been would not come to an end.
TEST(GrayContent, AFormThatPaintsItselfEnds) {
    auto doc = new_document_v17();
    QPDFObjectHandle form =
        image_stream(*doc, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", to_bytes("0 0 1 rg /Me Do"));
    QPDFObjectHandle own = QPDFObjectHandle::parse("<< /XObject << >> >>");
    // The loop is closed step by step, as a dictionary in text form has no way to name a stream
    // that has just been made.
    own.getKey("/XObject").replaceKey("/Me", form);
    form.getDict().replaceKey("/Resources", own);
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
    resources.getKey("/XObject").replaceKey("/Fm", form);
    GrayscaleCache cache;
    EXPECT_EQ(gray_text(*doc, cache, "/Fm Do", resources), "/Fm Do");
    // The blue in the form still has to be turned, so being its own child does not exempt it from
    // conversion.
    EXPECT_NE(resources.getKey("/XObject").getKey("/Fm").getObjGen(), form.getObjGen());
}

// A glyph that begins with d0 sets its own colours, so turning the page's operators is not enough.
// The font gets a new object whose glyph procedure is rewritten, while the text that selects and
// shows it stays the same.
TEST(GrayContent, Type3GlyphsPaintGray) {
    auto doc = new_document_v17();
    QPDFObjectHandle glyph = image_stream(*doc, "", to_bytes("0 0 d0 1 0 0 rg 0 0 1 1 re f"));
    QPDFObjectHandle font = doc->makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /FirstChar 97 "
        "/LastChar 97 /Widths [1] /Encoding << /Differences [97 /a] >> >>"));
    font.replaceKey("/CharProcs", QPDFObjectHandle::newDictionary());
    font.getKey("/CharProcs").replaceKey("/a", glyph);
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> >>");
    resources.getKey("/Font").replaceKey("/T3", font);
    GrayscaleCache cache;
    EXPECT_EQ(gray_text(*doc, cache, "BT /T3 10 Tf (a) Tj ET", resources), "BT\n/T3 10 Tf\n(a) Tj\nET");
    QPDFObjectHandle gray_font = resources.getKey("/Font").getKey("/T3");
    ASSERT_NE(gray_font.getObjGen(), font.getObjGen());
    const Bytes content = decode_stream_data(gray_font.getKey("/CharProcs").getKey("/a")).value();
    EXPECT_EQ(std::string(content.begin(), content.end()), "0 0 d0\n0.299 g\n0 0 1 1 re\nf");
}

// The first Q closes the page's own q. The second finds nothing open and is left out, and the
// rectangle after it is kept.
TEST(GrayPage, ARestoreThatClosesNothingOfThePagesOwnIsDropped) {
    TestDocument doc = open_objects(one_page("1 0 0 rg q 0 g Q Q 0 0 5 5 re f"));
    GrayscaleCache cache;
    const ObjectId page(3, 0);
    ASSERT_TRUE(grayscale_page(*doc, cache, page));
    const Bytes content = read_page_content(*doc, page).value();
    EXPECT_EQ(std::string(content.begin(), content.end()), "0.299 g\nq\n0 g\nQ\n0 0 5 5 re\nf\n");
}

// A /Subtype given by reference does not count, even where the reference leads to /Image.
TEST(GrayResources, OnlyADirectImageSubtypeMakesAnImage) {
    auto doc = new_document_v17();
    QPDFObjectHandle name = doc->makeIndirectObject(QPDFObjectHandle::newName("/Image"));
    QPDFObjectHandle by_reference = QPDFObjectHandle::newDictionary();
    by_reference.replaceKey("/Subtype", name);
    EXPECT_FALSE(is_image_xobject(by_reference));
    EXPECT_TRUE(is_image_xobject(QPDFObjectHandle::parse("<< /Subtype /Image >>")));
    EXPECT_FALSE(is_image_xobject(QPDFObjectHandle::parse("<< /Subtype /Form >>")));
}

}  // namespace
}  // namespace qv
