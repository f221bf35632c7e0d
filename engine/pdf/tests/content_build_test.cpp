/*
 * Checks the pieces from which new page content is built: number and colour text, resource names,
 * form XObjects and graphics state dictionaries. Naming an object records it in a
 * ContentResources, and the same record later fills a /Resources dictionary, so the names written
 * in the content and the keys beside it must agree. The document tests read the finished objects
 * back and compare their PDF text.
 */
#include "pdf/content_build.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "pdf/document.hpp"
#include "pdf/ext_gstate.hpp"
#include "pdf/streams.hpp"
#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

TEST(FormatNumber, RoundsToThreeDecimalsWithoutTrailingZeros) {
    // Content streams have no exponent form and no NaN or infinity, so large values are written in
    // full and the non-finite ones become 0. The long number is the exact value of the float
    // nearest to 3e38. A result that rounds to zero loses its minus sign, as -0.0004 does.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0f, "0"},
        {1, "1"},
        {-2.5f, "-2.5"},
        {0.1f, "0.1"},
        {1.23456f, "1.235"},
        {0.0005f, "0.001"},
        {-0.0005f, "-0.001"},
        {-0.0004f, "0"},
        {12.300f, "12.3"},
        {595.276f, "595.276"},
        {1e9f, "1000000000"},
        {3e38f, "300000000549775575777803994281145270272"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
        {std::numeric_limits<float>::infinity(), "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.text) << c.value;
    // Exact decimal halves round away from zero.
    EXPECT_EQ(format_number(0.0625f), "0.063");
    // 0.0625 is 1/16, which a float holds exactly, so this is a true tie between 0.062 and 0.063;
    // rounding to even would pick 0.062.
    EXPECT_EQ(format_number(-0.0625f), "-0.063");
}

TEST(Colours, FillOperatorAndShortHexChannels) {
    // The operator is appended, so what the buffer already held must stay in front of it.
    Bytes content = to_bytes("q\n");
    fill_color_op(content, {1, 0.5f, 0});
    EXPECT_EQ(as_chars(content), "q\n1 0.5 0 rg\n");

    // A short hex digit stands for itself doubled: c is cc, or 204 of 255. Digits of either case
    // count, and an index past the end or a character that is no hex digit gives 0.
    EXPECT_FLOAT_EQ(short_hex_channel("c0f", 0), 204.0f / 255);
    EXPECT_FLOAT_EQ(short_hex_channel("c0F", 2), 1);
    EXPECT_EQ(short_hex_channel("c0f", 1), 0);
    EXPECT_EQ(short_hex_channel("cgf", 1), 0);
    EXPECT_EQ(short_hex_channel("c\xC3\xA9", 1), 0);  // part of a character of two bytes
    EXPECT_EQ(short_hex_channel("c0", 2), 0);
}

TEST(ContentResources, NamesCountPerMapAndRepeatForTheSameObject) {
    // Object 5 keeps QvF0 when it is asked for again, yet gets QvX0 as an XObject because each map
    // counts for itself. The prefix is read when a name is made, so changing it affects the names
    // that follow.
    ContentResources resources;
    EXPECT_EQ(name_font(resources, ObjectId(5, 0)), "QvF0");
    EXPECT_EQ(name_font(resources, ObjectId(6, 0)), "QvF1");
    EXPECT_EQ(name_font(resources, ObjectId(5, 0)), "QvF0");
    EXPECT_EQ(name_xobject(resources, ObjectId(5, 0)), "QvX0");
    resources.prefix = "Qv1x";
    EXPECT_EQ(name_ext_gstate(resources, ObjectId(9, 0)), "Qv1xG0");
}

TEST(ContentResources, MergeLeavesSharedDictionariesOfOtherPagesAlone) {
    auto doc = test::open_objects({"<< /Type /Catalog >>", "<< /F1 4 0 R >>", "<< /Font 2 0 R >>",
                                   "<< /Type /Font >>", "<< /Type /Font >>"});
    ContentResources names;
    name_font(names, ObjectId(5, 0));
    // The copy is shallow: its /Font still refers to the shared object 2, which is the situation
    // the merge has to handle.
    QPDFObjectHandle page_resources = doc->getObject(3, 0).shallowCopy();
    ASSERT_TRUE(merge_resource_dicts(names, *doc, page_resources).has_value());

    QPDFObjectHandle fonts = page_resources.getKey("/Font");
    // The merged font dictionary is held directly by the page's resources. Writing through the
    // reference instead would add /QvF0 to object 2 and so to every page that uses it.
    EXPECT_FALSE(fonts.isIndirect());
    EXPECT_EQ(fonts.getKey("/F1").getObjGen(), ObjectId(4, 0));
    EXPECT_EQ(fonts.getKey("/QvF0").getObjGen(), ObjectId(5, 0));
    EXPECT_FALSE(doc->getObject(2, 0).hasKey("/QvF0"));
    EXPECT_FALSE(merge_resource_dicts(names, *doc, QPDFObjectHandle::newInteger(1)).has_value());
}

TEST(ContentResources, FormXObjectCarriesItsContentAndResources) {
    auto doc = new_document_v17();
    const ObjectId font = doc->makeIndirectObject(QPDFObjectHandle::newDictionary()).getObjGen();
    ContentResources resources;
    const std::string name = name_font(resources, font);
    // The content uses the very name that name_font returned; the form's own /Resources must map
    // that name to the font for the text to find it.
    const ObjectId form = add_form_xobject(*doc, to_bytes("BT /" + name + " 9 Tf (x) Tj ET"), resources,
                                           {0, 0, 100.5f, 50}, Matrix::translation(3, 4))
                              .value();
    QPDFObjectHandle stream = doc->getObject(form);
    QPDFObjectHandle dict = stream.getDict();
    EXPECT_EQ(dict.getKey("/Subtype").getName(), "/Form");
    EXPECT_EQ(dict.getKey("/Filter").getName(), "/FlateDecode");
    EXPECT_EQ(dict.getKey("/BBox").unparse(), "[ 0 0 100.5 50 ]");
    EXPECT_EQ(dict.getKey("/Matrix").unparse(), "[ 1 0 0 1 3 4 ]");
    EXPECT_EQ(dict.getKey("/Resources").getKey("/Font").getKey("/QvF0").getObjGen(), font);
    EXPECT_EQ(as_chars(decode_stream_data(stream).value()), "BT /QvF0 9 Tf (x) Tj ET");
}

TEST(ExtGState, EqualRequestsShareOneDictionary) {
    auto doc = new_document_v17();
    ExtGStateCache cache;
    const ObjectId half = ext_gstate_for(*doc, cache, 0.5f, 0.5f).value();
    // Both values come to 0.5 at three decimals, so the request must find the dictionary made for
    // 0.5 and not add another.
    EXPECT_EQ(ext_gstate_for(*doc, cache, 0.5004f, 0.4996f).value(), half);
    const ObjectId multiply = ext_gstate_for(*doc, cache, 0.5f, 0.5f, BlendMode::Multiply).value();
    EXPECT_NE(multiply, half);
    EXPECT_EQ(doc->getObject(multiply).getKey("/BM").getName(), "/Multiply");
    EXPECT_FALSE(doc->getObject(half).hasKey("/BM"));
    EXPECT_EQ(doc->getObject(half).getKey("/ca").unparse(), "0.5");

    // Opacities are clamped to the range 0 to 1: the fill value 7 becomes 1 and the stroke value
    // -1 becomes 0.
    const ObjectId clamped = ext_gstate_for(*doc, cache, 7, -1, BlendMode::Saturation).value();
    EXPECT_EQ(doc->getObject(clamped).getKey("/ca").unparse(), "1");
    EXPECT_EQ(doc->getObject(clamped).getKey("/CA").unparse(), "0");
    // Three entries for four requests: half, multiply and clamped. The nearly equal request added
    // none.
    EXPECT_EQ(cache.size(), 3u);
}

}  // namespace
}  // namespace qv
