/*
 * Covers the helpers that read values out of PDF objects that may be missing, indirect or
 * malformed: resolving references, inheriting page attributes, reading arrays and turning strings
 * into UTF-8. Small documents are built from object bodies, and their numbering gives the ids that
 * the tests look up. The recurring question is whether bad input is skipped, refused as a whole or
 * read as empty.
 */
#include "pdf/objects.hpp"

#include <gtest/gtest.h>

#include "pdf/text_encoding.hpp"
#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

using test::open_objects;

// Passing the document lets references inside the text, such as 9 0 R, resolve against its
// objects.
QPDFObjectHandle parse(QPDF& doc, const std::string& text) {
    return QPDFObjectHandle::parse(&doc, text);
}

// Object 9 does not exist and reads as null, while a direct value such as 7 comes back as it is.
TEST(ResolveObject, MissingObjectsReadAsNullAndOthersComeBack) {
    auto doc = open_objects({"<< /Type /Catalog /A 9 0 R /B 2 0 R >>", "<< /K 1 >>"});
    QPDFObjectHandle root = doc->getRoot();
    EXPECT_TRUE(resolve_object(*doc, root.getKey("/A")).isNull());
    EXPECT_TRUE(resolve_object(*doc, root.getKey("/B")).isDictionary());
    EXPECT_EQ(resolve_object(*doc, QPDFObjectHandle::newInteger(7)).getIntValue(), 7);
}

// A chain of Pages dictionaries above the page, `levels` deep, with /Rotate only on the top one.
test::TestDocument parent_chain(int levels) {
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int i = 0; i < levels; ++i) {
        // The catalog is object 1, so step i writes object i + 2: the top dictionary is object 2,
        // and each later one names the object before it as its parent.
        const int self = i + 2;
        std::string body = "<< /Type /Pages /Kids [" + std::to_string(self + 1) + " 0 R] /Count 1";
        if (i == 0) body += " /Rotate 90";
        if (i > 0) body += " /Parent " + std::to_string(self - 1) + " 0 R";
        bodies.push_back(body + " >>");
    }
    // The page comes last, as object levels + 2; with 63 levels that is object 65, whose parent is
    // 64.
    bodies.push_back("<< /Type /Page /Parent " + std::to_string(levels + 1) + " 0 R /MediaBox [0 0 1 1] >>");
    return open_objects(bodies);
}

// The page itself counts towards the limit. With 64 levels the top dictionary is the 65th and its
// /Rotate is out of reach, while /MediaBox is still found on the page.
TEST(InheritedAttribute, FollowsParentsUpToSixtyFourDictionaries) {
    auto near = parent_chain(63);  // the page and 63 ancestors: 64 dictionaries
    auto value = inherited_attribute(*near, ObjectId(65, 0), "/Rotate");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->getIntValue(), 90);
    auto far = parent_chain(64);
    EXPECT_FALSE(inherited_attribute(*far, ObjectId(66, 0), "/Rotate").has_value());
    EXPECT_TRUE(inherited_attribute(*far, ObjectId(66, 0), "/MediaBox").has_value());
}

// The parent holds /Rotate but is written inline, not as a reference, so it is not followed. A
// number (object 3) and a missing object (99) have no attributes either.
TEST(InheritedAttribute, StopsAtADirectParentAndAtNonDictionaries) {
    auto doc = open_objects({"<< /Type /Catalog >>", "<< /Type /Page /Parent << /Rotate 90 >> >>", "42"});
    EXPECT_FALSE(inherited_attribute(*doc, ObjectId(2, 0), "/Rotate").has_value());
    EXPECT_FALSE(inherited_attribute(*doc, ObjectId(3, 0), "/Rotate").has_value());
    EXPECT_FALSE(inherited_attribute(*doc, ObjectId(99, 0), "/Rotate").has_value());
}

// One bad element refuses the whole array, because dropping it would shift the numbers after it. A
// reference to a missing object counts as bad too.
TEST(NumberArrays, ReadThroughReferencesAndRefuseNonNumbers) {
    auto doc = open_objects({"<< /Type /Catalog >>", "[0 3 0 R 3.5]", "7"});
    const auto numbers = read_number_array(*doc, doc->getObject(2, 0));
    ASSERT_TRUE(numbers.has_value());
    EXPECT_EQ(*numbers, (std::vector<float>{0, 7, 3.5f}));
    EXPECT_FALSE(read_number_array(*doc, parse(*doc, "[1 /A]")).has_value());
    EXPECT_FALSE(read_number_array(*doc, parse(*doc, "<< >>")).has_value());
    EXPECT_FALSE(read_number_array(*doc, parse(*doc, "[1 9 0 R]")).has_value());

    // The corners are put in order, x 10 and 0 becoming 0 and 10, y 20 and 5 becoming 5 and 20. A
    // fifth number is ignored, but fewer than four are refused.
    EXPECT_EQ(read_rect(*doc, parse(*doc, "[10 20 0 5 99]")), (RectCorners{0, 5, 10, 20}));
    EXPECT_FALSE(read_rect(*doc, parse(*doc, "[1 2 3]")).has_value());
}

// Lists keep the file's order, 3 before 2, without sorting. A lone reference is not a list and
// gives nothing. Unlike read_number_array, operand_numbers skips what is not a number and keeps
// the rest.
TEST(References, ListsKeepOnlyReferencesInOrder) {
    auto doc = open_objects({"<< /Type /Catalog /ON [3 0 R 5 (x) 2 0 R] /One 2 0 R >>", "<< >>", "<< >>"});
    QPDFObjectHandle root = doc->getRoot();
    EXPECT_EQ(dict_reference_list(*doc, root, "/ON"),
              (std::vector<ObjectId>{ObjectId(3, 0), ObjectId(2, 0)}));
    EXPECT_TRUE(dict_reference_list(*doc, root, "/OFF").empty());
    EXPECT_TRUE(dict_reference_list(*doc, root, "/One").empty());
    EXPECT_EQ(operand_numbers(parse(*doc, "[1 /A 2.5 (s)]").getArrayAsVector()),
              (std::vector<float>{1, 2.5f}));
    EXPECT_FALSE(oc_groups_entry(*doc, root).has_value());
}

// Numbers lose trailing zeros and gain a leading one, names lose their slash and have # escapes
// decoded, and bytes that are not valid UTF-8 become U+FFFD. Null, arrays and dictionaries give an
// empty string.
TEST(ObjectToText, EachKindOfObject) {
    auto doc = open_objects({"<< /Type /Catalog >>"});
    const struct {
        const char* object;
        std::string text;
    } cases[] = {
        {"true", "true"},
        {"-12", "-12"},
        {"0.50", "0.5"},
        {"-.25", "-0.25"},
        {"3.0", "3"},
        {"/A#20B", "A B"},
        {"/Caf#C3#A9", "Caf\xC3\xA9"},
        {"/Bad#FF", "Bad\xEF\xBF\xBD"},
        {"(plain)", "plain"},
        {"<FEFF05E905DC05D505DD>", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},  // Hebrew, UTF-16BE
        {"<FEFFD83DDE00>", "\xF0\x9F\x98\x80"},                          // a surrogate pair
        {"<EFBBBF41C3A9>", "A\xC3\xA9"},                                 // UTF-8 after its mark
        {"<EFBBBF41FF>", "A\xEF\xBF\xBD"},
        {"<80A0>", "\xE2\x80\xA2\xE2\x82\xAC"},  // PDFDocEncoding: bullet, euro
        {"null", ""},
        {"[1 2]", ""},
        {"<< /A 1 >>", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(object_to_text(parse(*doc, c.object)), c.text) << c.object;
}

// An absent key, a reference to a missing object and a file without /Info all read as an empty
// string, so callers cannot tell them apart.
TEST(InfoText, ReadsTheInfoDictionaryThroughReferences) {
    auto doc = open_objects(
        {"<< /Type /Catalog >>", "<< /Title 3 0 R /Author (Dana) /Subject 9 0 R >>", "<FEFF05D0>"},
        "/Info 2 0 R");
    EXPECT_EQ(info_text(*doc, "/Title"), "\xD7\x90");
    EXPECT_EQ(info_text(*doc, "/Author"), "Dana");
    EXPECT_EQ(info_text(*doc, "/Subject"), "");
    EXPECT_EQ(info_text(*doc, "/Keywords"), "");
    auto without = open_objects({"<< /Type /Catalog >>"});
    EXPECT_EQ(info_text(*without, "/Title"), "");
}

TEST(TextEncoding, DamagedUtf16GivesValidUtf8) {
    for (std::string_view damaged : {"\xFE\xFF\xD8\x3D", "\xFE\xFF\x00", "\xFE\xFF\xDC\x00\x00\x41"}) {
        const std::string text = text_string_to_utf8(damaged);
        // Valid text passes through valid_utf8 unchanged, so equality shows that the result is
        // valid without fixing how the damage is replaced.
        EXPECT_EQ(valid_utf8(text), text);
    }
    // Each byte of an invalid sequence is replaced separately: the overlong C0 80 gives two
    // U+FFFD, and the encoded surrogate ED A0 80 gives three. The literals are split because a "b"
    // right after \x80 would be read as part of the escape.
    EXPECT_EQ(valid_utf8("a\xC0\x80"
                         "b"),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(valid_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qv
