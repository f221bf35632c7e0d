/*
 * Checks the streams that write_page_placement_prologue puts around a page's old content, and the
 * rule for which annotations outlive the removal of others. The pages are bare objects in an
 * output document that is never written to a file; the tests read their content streams back by
 * object id. The old streams must stay as they are, with the graphics state saved before them and
 * restored after them.
 */
#include "export/page_wrap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writer/page_access.hpp"

namespace qv {
namespace {

struct PageWrapTest : testing::Test {
    SourceRegistry registry;
    AssetStore assets;
    // Members are initialised in the order they are declared, so registry and assets have to stand
    // above the document that is begun with them.
    OutputDocument out = begin_output(registry, assets, {});

    // The streams read "old 0", "old 1" and so on; 0 gives a page with an empty /Contents array.
    ObjectId page_with_contents(int streams) {
        QPDFObjectHandle contents = QPDFObjectHandle::newArray();
        for (int i = 0; i < streams; ++i)
            contents.appendItem(out.document->newStream("old " + std::to_string(i)));
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page >>");
        page.replaceKey("/Contents", contents);
        return out.document->makeIndirectObject(page).getObjGen();
    }

    std::string data(ObjectId stream) {
        auto buffer = out.document->getObject(stream).getRawStreamData();
        // Copied by length, since the buffer has no terminating zero.
        return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
    }
};

TEST_F(PageWrapTest, IdentityOnlyIsolatesTheOldContent) {
    const ObjectId page = page_with_contents(3);
    const std::vector<ObjectId> before = page_content_ids(*out.document, page);
    write_page_placement_prologue(out, page, Matrix{}, std::nullopt);
    const std::vector<ObjectId> after = page_content_ids(*out.document, page);
    ASSERT_EQ(after.size(), 5u);
    // Without the first and last stream, the list must be the old one, same ids in the same order.
    EXPECT_EQ(std::vector(after.begin() + 1, after.end() - 1), before);
    EXPECT_EQ(data(after.front()), "q\n");
    // The leading newline keeps the Q from running into the last token of the old content.
    EXPECT_EQ(data(after.back()), "\nQ\n");
}

TEST_F(PageWrapTest, MatrixAndClipComeBeforeTheOldContent) {
    const ObjectId page = page_with_contents(1);
    // The matrix is written before the clip, so the clip is in the content's own coordinates: its
    // corner (100, 200) falls at (0.5 × 100 + 10, 0.5 × 200 + 20) = (60, 120) on the page.
    write_page_placement_prologue(out, page, Matrix{0.5f, 0, 0, 0.5f, 10, 20}, RectCorners{0, 0, 100, 200});
    EXPECT_EQ(data(page_content_ids(*out.document, page).front()),
              "q\n0.5 0 0 0.5 10 20 cm\n0 0 100 200 re\nW n\n");
}

// A Q too many in the page's content would pop the placement and draw the page unscaled; a q left
// open would put the page's own transform on everything the export draws after it.
TEST_F(PageWrapTest, ContentThatClosesTooOftenOrLeavesSavesOpenStaysInsideItsPlacement) {
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page >>");
    page.replaceKey("/Contents", out.document->newStream("Q 0 0 5 5 re f 2 0 0 2 0 0 cm q q"));
    const ObjectId id = out.document->makeIndirectObject(page).getObjGen();
    write_page_placement_prologue(out, id, Matrix{0.5f, 0, 0, 0.5f, 0, 0}, std::nullopt);
    const std::vector<ObjectId> streams = page_content_ids(*out.document, id);
    ASSERT_EQ(streams.size(), 3u);
    // The second q comes after the matrix, so the stray Q in the content returns to a state that
    // is already scaled.
    EXPECT_EQ(data(streams.front()), "q\n0.5 0 0 0.5 0 0 cm\nq\n");
    // Two saves are open before the content. Its Q leaves one, its two q make three, and so three
    // Q are needed to get back to none.
    EXPECT_EQ(data(streams.back()), "\nQ\nQ\nQ\n");
}

TEST_F(PageWrapTest, PageWithoutContentGetsTheTwoStreamsAlone) {
    const ObjectId page = page_with_contents(0);
    write_page_placement_prologue(out, page, Matrix{}, std::nullopt);
    EXPECT_EQ(page_content_ids(*out.document, page).size(), 2u);
}

TEST_F(PageWrapTest, PopupsAndRepliesOfRemovedAnnotationsGoInAnyOrder) {
    QPDF& doc = *out.document;
    QPDFObjectHandle removed = doc.makeIndirectObject(QPDFObjectHandle::parse("<< /Subtype /Highlight >>"));
    auto child = [&](const char* key, QPDFObjectHandle of) {
        QPDFObjectHandle dict = QPDFObjectHandle::parse("<< /Subtype /Text >>");
        dict.replaceKey(key, of);
        return doc.makeIndirectObject(dict);
    };
    QPDFObjectHandle popup = child("/Parent", removed);
    QPDFObjectHandle reply = child("/IRT", removed);
    QPDFObjectHandle reply_to_reply = child("/IRT", reply);
    // This reply's target is a dictionary written in place, with no object id of its own, so it
    // can't match a removed annotation.
    QPDFObjectHandle direct_irt = child("/IRT", QPDFObjectHandle::parse("<< /Subtype /Text >>"));
    QPDFObjectHandle unrelated = doc.makeIndirectObject(QPDFObjectHandle::parse("<< /Subtype /Square >>"));
    // The reply to the reply stands ahead of the reply it depends on, so it may be judged before
    // that one has gone.
    std::vector<QPDFObjectHandle> annots{reply_to_reply, unrelated, popup, direct_irt, reply};

    ObjectIdSet none;
    for (QPDFObjectHandle& entry : annots) EXPECT_TRUE(annotation_survives_removal(out, none, entry));

    ObjectIdSet gone{removed.getObjGen()};
    // Passes repeat until one drops nothing, which makes the result independent of the list's
    // order.
    for (bool dropped = true; dropped;) {
        dropped = false;
        std::erase_if(annots, [&](QPDFObjectHandle& entry) {
            const bool drop = !annotation_survives_removal(out, gone, entry);
            dropped |= drop;
            return drop;
        });
    }
    // erase_if keeps the order of what remains, so the survivors can be checked by position.
    ASSERT_EQ(annots.size(), 2u);
    EXPECT_EQ(annots[0].getObjGen(), unrelated.getObjGen());
    EXPECT_EQ(annots[1].getObjGen(), direct_irt.getObjGen());
}

}  // namespace
}  // namespace qv
