/*
 * Checks how PDF colour space objects are read into ColorSpace values. Each test opens a small
 * document whose bodies become objects 1, 2, 3 and so on, in the order given, then parses a line
 * of PDF text against it and compares the kind, base, table or component count. Malformed spaces
 * are expected to give a value too, either Kind::unsupported or a default.
 */
#include "pdf/color_space.hpp"

#include <gtest/gtest.h>

#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

using Kind = ColorSpace::Kind;

TEST(ReadColorSpace, NamesArraysAndResources) {
    auto doc = test::open_objects(
        {"<< /Type /Catalog >>", "<< /ColorSpace << /CS0 [/ICCBased 3 0 R] /CS1 /DeviceCMYK /CS2 /CS0 >> >>",
         test::stream_body("/N 1", "icc"), test::stream_body("/N 4", "icc")});
    // Here /CS0 leads to object 3, whose /N of 1 makes it gray, while object 4 has /N 4 and reads
    // as CMYK. Object 2 has no /N at all, and an ICCBased space pointing at it falls back to RGB.
    QPDFObjectHandle resources = doc->getObject(2, 0);
    const struct {
        const char* object;
        Kind kind;
    } cases[] = {
        {"/DeviceGray", Kind::gray},
        {"/G", Kind::gray},
        {"/CalRGB", Kind::rgb},
        {"/RGB", Kind::rgb},
        {"/CMYK", Kind::cmyk},
        {"/CS0", Kind::gray},
        {"/CS1", Kind::cmyk},
        {"/CS2", Kind::unsupported},  // a name naming a name: one level only
        {"/Nowhere", Kind::unsupported},
        {"[/ICCBased 4 0 R]", Kind::cmyk},
        {"[/ICCBased 2 0 R]", Kind::rgb},
        {"[/Lab << >>]", Kind::lab},
        {"[/CalGray << >>]", Kind::gray},
        {"[/Pattern]", Kind::unsupported},
        {"[]", Kind::unsupported},
        {"[1 2]", Kind::unsupported},
        {"/Pattern", Kind::unsupported},
        {"7", Kind::unsupported},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_color_space(*doc, QPDFObjectHandle::parse(doc.pdf.get(), c.object), resources).kind,
                  c.kind)
            << c.object;
    // Without resources there is nowhere to look the name up, so the /CS0 that was gray above is
    // now unsupported.
    EXPECT_EQ(read_color_space(*doc, QPDFObjectHandle::newName("/CS0")).kind, Kind::unsupported);
}

TEST(ReadColorSpace, IndexedAndSeparations) {
    auto doc = test::open_objects({"<< /Type /Catalog >>", test::stream_body("", "\x01\x02\x03\x04\x05\x06"),
                                   "[/Indexed 3 0 R 1 <00>]"});
    // The real 1.9 is cut to a hival of 1, so the palette has entries 0 and 1: two RGB entries of
    // three bytes, the six bytes of object 2.
    QPDFObjectHandle parsed = QPDFObjectHandle::parse(doc.pdf.get(), "[/I /DeviceRGB 1.9 2 0 R]");
    const ColorSpace indexed = read_color_space(*doc, parsed);
    ASSERT_EQ(indexed.kind, Kind::indexed);
    EXPECT_EQ(indexed.base->kind, Kind::rgb);
    EXPECT_EQ(indexed.hival, 1u);
    EXPECT_EQ(indexed.lookup, (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(indexed.components(), 1u);

    const ColorSpace defaults = read_color_space(*doc, QPDFObjectHandle::parse(doc.pdf.get(), "[/Indexed]"));
    EXPECT_EQ(defaults.base->kind, Kind::rgb);
    EXPECT_EQ(defaults.hival, 255u);
    // Out-of-range values are clamped, not wrapped: -4 becomes 0, and 99999999999 becomes the
    // largest 32-bit value.
    EXPECT_EQ(read_color_space(*doc, QPDFObjectHandle::parse(doc.pdf.get(), "[/Indexed /G -4 <00>]")).hival,
              0u);
    EXPECT_EQ(read_color_space(*doc, QPDFObjectHandle::parse(doc.pdf.get(), "[/Indexed /G 99999999999 <00>]"))
                  .hival,
              4294967295u);

    // An Indexed space whose base is itself ends instead of recursing for ever.
    const ColorSpace cyclic = read_color_space(*doc, doc->getObject(3, 0));
    EXPECT_EQ(cyclic.kind, Kind::indexed);

    // The tint function, 0 0 R, refers to no object; the kind and the number of components must
    // not depend on it.
    const ColorSpace separation = read_color_space(
        *doc, QPDFObjectHandle::parse(doc.pdf.get(), "[/Separation /Spot /DeviceCMYK 0 0 R]"));
    EXPECT_EQ(separation.kind, Kind::separation);
    EXPECT_EQ(separation.components(), 1u);
    const ColorSpace devicen = read_color_space(
        *doc, QPDFObjectHandle::parse(doc.pdf.get(), "[/DeviceN [/A /B /C] /DeviceCMYK 0 0 R]"));
    EXPECT_EQ(devicen.colorants, 3u);
}

}  // namespace
}  // namespace qv
