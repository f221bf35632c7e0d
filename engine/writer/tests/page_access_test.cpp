/*
 * Builds small pages in memory and checks how the page helpers pick a free resource name prefix,
 * read and replace content stream ids, and list annotation entries. Each test gets its own empty
 * document from the fixture. Pages are bare indirect objects found by id and are not added to the
 * page tree.
 */
#include "writer/page_access.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

struct PageAccessTest : testing::Test {
    QPDF doc;
    PageAccessTest() { doc.emptyPDF(); }

    ObjectId page(const std::string& dictionary) {
        return doc.makeIndirectObject(QPDFObjectHandle::parse(&doc, dictionary)).getObjGen();
    }
};

TEST_F(PageAccessTest, ResourcePrefixNeverBeginsAnExistingName) {
    struct Case {
        const char* resources;
        const char* prefix;
    };
    // The search goes over all resource categories together: /QvF1 rules out Qv, and /Qv1xA among
    // the XObjects then rules out Qv1x, which leaves Qv2x. /Q rules out nothing, being shorter
    // than the prefix. In the last row Qv1x wins although Qv2x is taken, because the first free
    // candidate is used.
    const Case cases[] = {
        {"<< >>", "Qv"},
        {"<< /Font << /Q 1 0 R >> >>", "Qv"},
        {"<< /Font << /QvF1 1 0 R >> >>", "Qv1x"},
        {"<< /Font << /QvF1 1 0 R >> /XObject << /Qv1xA 1 0 R >> >>", "Qv2x"},
        {"<< /ExtGState << /Qv 1 0 R >> /ColorSpace << /Qv2x 1 0 R >> >>", "Qv1x"},
    };
    for (const Case& c : cases) {
        const ObjectId id = page(std::string("<< /Type /Page /Resources ") + c.resources + " >>");
        EXPECT_EQ(choose_resource_prefix(doc, id), c.prefix) << c.resources;
    }
}

TEST_F(PageAccessTest, ContentIdsSkipWhatIsNotAReference) {
    QPDFObjectHandle a = doc.newStream(std::string("a")), b = doc.newStream(std::string("b"));
    QPDFObjectHandle single = QPDFObjectHandle::parse("<< /Type /Page >>");
    single.replaceKey("/Contents", a);
    EXPECT_EQ(page_content_ids(doc, doc.makeIndirectObject(single).getObjGen()), std::vector{a.getObjGen()});

    QPDFObjectHandle mixed = QPDFObjectHandle::parse("<< /Type /Page /Contents [ null 7 null ] >>");
    // getKey shares the array with the dictionary, so these writes change the page itself. The
    // nulls hold places for the references, and the 7 stays between them as the entry to skip.
    mixed.getKey("/Contents").setArrayItem(0, a);
    mixed.getKey("/Contents").setArrayItem(2, b);
    const ObjectId mixed_id = doc.makeIndirectObject(mixed).getObjGen();
    EXPECT_EQ(page_content_ids(doc, mixed_id), (std::vector{a.getObjGen(), b.getObjGen()}));

    // Object 999 does not exist, so the reference resolves to null and yields no id.
    EXPECT_TRUE(page_content_ids(doc, page("<< /Type /Page /Contents 999 0 R >>")).empty());
    EXPECT_TRUE(page_content_ids(doc, page("<< /Type /Page >>")).empty());
    EXPECT_TRUE(page_content_ids(doc, page("[ 1 2 ]")).empty());

    // Reading back b alone shows that the old list is replaced, not added to.
    set_page_content_ids(doc, mixed_id, std::vector{b.getObjGen()});
    EXPECT_EQ(page_content_ids(doc, mixed_id), std::vector{b.getObjGen()});
}

TEST_F(PageAccessTest, AnnotationEntriesComeAsStored) {
    QPDFObjectHandle annots = doc.makeIndirectObject(QPDFObjectHandle::parse("[ << /Subtype /Text >> 5 ]"));
    QPDFObjectHandle dict = QPDFObjectHandle::parse("<< /Type /Page >>");
    dict.replaceKey("/Annots", annots);
    // /Annots is itself a reference here, which the helper must follow to the array. Unlike
    // content ids, entries of the wrong type are kept.
    std::vector<QPDFObjectHandle> entries =
        page_annotation_refs(doc, doc.makeIndirectObject(dict).getObjGen());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].isDictionary());
    EXPECT_TRUE(entries[1].isInteger());
    EXPECT_TRUE(page_annotation_refs(doc, page("<< /Type /Page /Annots 42 >>")).empty());
}

}  // namespace
}  // namespace qv
