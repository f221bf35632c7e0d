/*
 * Builds small source documents with PdfBuilder, saves them to bytes and opens them again as
 * sources, then checks what arrives in the output document. Some tests copy a single object with
 * import_object, which needs the source held first; others place whole pages and read them back
 * through page_access. Object ids carry much of the proof: equal ids mean that one copy is shared,
 * different ids that there are two. The last two tests cover layers that are switched off, whose
 * groups must be translated from source ids to output ids before they are applied.
 */
#include "writer/import.hpp"

#include <gtest/gtest.h>

#include <string>

#include "writer/hidden_layers.hpp"
#include "writer/output_document.hpp"
#include "writer/page_access.hpp"
#include "writer/tests/fixture_pdf.hpp"

namespace qv {
namespace {

using test::PdfBuilder;

struct ImportTest : test::OutputTest {
    // The handle belongs to the source's document, so its id means nothing in the output until
    // import_object has copied it.
    static QPDFObjectHandle page_of(HeldSource& source, int index) {
        return source.pdf->getAllPages().at(index);
    }

    static HeldSource& held(OutputDocument& out, const SourceHandle& source) {
        return *hold_source(out, source).value();
    }
};

// Only pdfa is set, so the three other options must have been switched on while the output
// document was made. The plain document shows that they are off by default.
TEST_F(ImportTest, PdfaTurnsOnWhatPdfaForbids) {
    ExportOptions asked;
    asked.pdfa = true;
    OutputDocument pdfa = output(asked);
    EXPECT_TRUE(pdfa.export_options.sanitize.javascript);
    EXPECT_TRUE(pdfa.export_options.sanitize.embedded_files);
    EXPECT_TRUE(pdfa.export_options.flatten_forms);

    OutputDocument plain = output();
    EXPECT_FALSE(plain.export_options.sanitize.javascript);
    EXPECT_FALSE(plain.export_options.sanitize.embedded_files);
    EXPECT_FALSE(plain.export_options.flatten_forms);
}

TEST_F(ImportTest, SourcesAreHeldOncePerIdInOrderOfFirstUse) {
    PdfBuilder pdf;
    pdf.add_page("one");
    const Bytes bytes = pdf.save();
    // Both sources have the same bytes, so only the id can tell them apart. Holding b, a, b must
    // give two entries, B before A, with the third call finding the first entry again.
    SourceHandle a = test::make_source("A", bytes), b = test::make_source("B", bytes);
    OutputDocument out = output();
    for (const SourceHandle& source : {b, a, b}) held(out, source);
    ASSERT_EQ(out.held_sources.size(), 2u);
    EXPECT_EQ(out.held_sources[0]->id, "B");
    EXPECT_EQ(out.held_sources[1]->id, "A");
}

TEST_F(ImportTest, SharedFontIsCopiedOnceForTwoPages) {
    PdfBuilder pdf;
    pdf.add_page("one");
    pdf.add_page("two");
    SourceHandle source = test::make_source("S", pdf.save());
    OutputDocument out = output();
    HeldSource& src = held(out, source);
    // PdfBuilder writes a separate inline /Resources for each page, and both refer to one font
    // object. The two calls therefore copy different dictionaries, and equal ids for /F1 show that
    // the second call reused the first copy of the font.
    QPDFObjectHandle first = import_object(out, src, page_of(src, 0).getKey("/Resources"));
    QPDFObjectHandle second = import_object(out, src, page_of(src, 1).getKey("/Resources"));
    EXPECT_EQ(first.getKey("/Font").getKey("/F1").getObjGen(),
              second.getKey("/Font").getKey("/F1").getObjGen());
    EXPECT_EQ(first.getKey("/Font").getKey("/F1").getKey("/BaseFont").getName(), "/Helvetica");
}

TEST_F(ImportTest, MissingObjectBecomesOneNullWhateverRefersToIt) {
    PdfBuilder pdf;
    pdf.add_page("one");
    pdf.page(0).replaceKey("/Missing", QPDFObjectHandle::parse(&pdf.pdf(), "[ 9999 0 R 9999 0 R ]"));
    SourceHandle source = test::make_source("S", pdf.save());
    OutputDocument out = output();
    HeldSource& src = held(out, source);
    QPDFObjectHandle copy = import_object(out, src, page_of(src, 0).getKey("/Missing"));
    ASSERT_EQ(copy.getArrayNItems(), 2);
    // isNull looks through a reference, so isIndirect is checked too: each element must stay a
    // reference to a null object, and both must name the same one.
    EXPECT_TRUE(copy.getArrayItem(0).isIndirect());
    EXPECT_TRUE(copy.getArrayItem(0).isNull());
    EXPECT_EQ(copy.getArrayItem(0).getObjGen(), copy.getArrayItem(1).getObjGen());
}

TEST_F(ImportTest, LinkLandsOnThePlacedCopyOfItsTargetPageWhicheverComesFirst) {
    // Placing page 0 first means that the link is copied before its target exists in the output;
    // placing page 5 first means that the target is already there. Both orders must end with the
    // same link.
    for (bool target_first : {false, true}) {
        PdfBuilder pdf;
        for (int i = 0; i < 6; ++i) pdf.add_page("page " + std::to_string(i));
        QPDFObjectHandle link = pdf.indirect("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>");
        // Text parsed without a document cannot contain references, so null holds the place until
        // the page is set as element 0.
        link.replaceKey("/Dest", QPDFObjectHandle::parse("[ null /Fit ]"));
        link.getKey("/Dest").setArrayItem(0, pdf.page(5));
        link.replaceKey("/P", pdf.page(0));
        pdf.add_annotation(0, link);
        SourceHandle source = test::make_source("S", pdf.save());

        OutputDocument out = output();
        if (target_first) test::place_page(out, source, 5);
        test::place_page(out, source, 0);
        if (!target_first) test::place_page(out, source, 5);

        // Output pages stand in the order of placement: with target_first, page 5 is at index 0
        // and the page with the link at index 1, otherwise the other way round.
        const OutputPage& first = out.output_pages[target_first ? 1 : 0];
        const OutputPage& target = out.output_pages[target_first ? 0 : 1];
        std::vector<QPDFObjectHandle> annots = page_annotation_refs(*out.document, first.page_id);
        ASSERT_EQ(annots.size(), 1u);
        EXPECT_EQ(annots[0].getKey("/Dest").getArrayItem(0).getObjGen(), target.page_id) << target_first;
        EXPECT_FALSE(annots[0].hasKey("/P"));  // the source page tree must not come along
    }
}

TEST_F(ImportTest, SourcePageTreeIsNeverCopied) {
    PdfBuilder pdf;
    pdf.add_page("one");
    QPDFObjectHandle holder = pdf.indirect("<< /Tree null >>");
    // Page 0 now leads to the source's whole page tree through an ordinary object, a path that a
    // copier following references would take.
    holder.replaceKey("/Tree", pdf.pdf().getRoot().getKey("/Pages"));
    pdf.page(0).replaceKey("/Holder", holder);
    SourceHandle source = test::make_source("S", pdf.save());
    OutputDocument out = output();
    HeldSource& src = held(out, source);
    QPDFObjectHandle copy = import_object(out, src, page_of(src, 0).getKey("/Holder"));
    // getKey gives null for an absent key as well, so this holds whether /Tree is dropped or kept
    // as null.
    EXPECT_TRUE(copy.getKey("/Tree").isNull());
}

TEST_F(ImportTest, GoToActionBecomesDestinationAndScriptsGoWhenAsked) {
    PdfBuilder pdf;
    pdf.add_page("one");
    pdf.add_page("two");
    // Named destinations can live in two places, and both are set up here for page 1: the string
    // chapter in the name tree under /Names, as a dictionary with /D, and the name /old in the
    // root's /Dests, as a bare array.
    QPDFObjectHandle names = QPDFObjectHandle::parse("<< /Dests << /Names [ (chapter) null ] >> >>");
    names.getKey("/Dests").getKey("/Names").setArrayItem(
        1, QPDFObjectHandle::parse("<< /D [ null /XYZ 0 0 0 ] >>"));
    names.getKey("/Dests").getKey("/Names").getArrayItem(1).getKey("/D").setArrayItem(0, pdf.page(1));
    pdf.pdf().getRoot().replaceKey("/Names", names);
    pdf.pdf().getRoot().replaceKey("/Dests", QPDFObjectHandle::parse("<< /old [ null /Fit ] >>"));
    pdf.pdf().getRoot().getKey("/Dests").getKey("/old").setArrayItem(0, pdf.page(1));
    QPDFObjectHandle by_string = pdf.indirect(
        "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A << /S /GoTo /D (chapter) >> /StructParent 4 >>");
    QPDFObjectHandle by_name = pdf.indirect("<< /Subtype /Link /Rect [0 0 1 1] /Dest /old >>");
    QPDFObjectHandle script = pdf.indirect(
        "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /JavaScript /JS (app.alert(1)) >> /AA << >> >>");
    QPDFObjectHandle unknown = pdf.indirect("<< /Subtype /Link /Rect [0 0 1 1] /Dest (nowhere) >>");
    // The order matters below: annots[0] is by_string, annots[1] by_name, annots[2] script and
    // annots[3] unknown.
    for (QPDFObjectHandle annotation : {by_string, by_name, script, unknown})
        pdf.add_annotation(0, annotation);
    const Bytes bytes = pdf.save();

    // Only the script link may differ between the two runs: it keeps /A and /AA when scripts are
    // allowed and loses both when they are stripped.
    for (bool strip_scripts : {false, true}) {
        ExportOptions options;
        options.sanitize.javascript = strip_scripts;
        OutputDocument out = output(options);
        SourceHandle source = test::make_source("S", bytes);
        test::place_page(out, source, 0);
        test::place_page(out, source, 1);
        std::vector<QPDFObjectHandle> annots =
            page_annotation_refs(*out.document, out.output_pages[0].page_id);
        ASSERT_EQ(annots.size(), 4u);
        const ObjectId second_page = out.output_pages[1].page_id;
        // The GoTo action is replaced by a /Dest that points straight at the placed page, so no
        // name has to be looked up in the output.
        EXPECT_FALSE(annots[0].hasKey("/A"));
        EXPECT_FALSE(annots[0].hasKey("/StructParent"));
        EXPECT_EQ(annots[0].getKey("/Dest").getArrayItem(0).getObjGen(), second_page);
        EXPECT_EQ(annots[1].getKey("/Dest").getArrayItem(0).getObjGen(), second_page);
        EXPECT_EQ(annots[2].hasKey("/A"), !strip_scripts);
        EXPECT_EQ(annots[2].hasKey("/AA"), !strip_scripts);
        // A name that is found in neither place leaves a link without a destination.
        EXPECT_FALSE(annots[3].hasKey("/Dest"));
    }
}

TEST_F(ImportTest, LongReferenceChainIsCopiedWithoutExhaustingTheStack) {
    PdfBuilder pdf;
    pdf.add_page("one");
    // The chain is built from its tail: each new action points to the one before it, so next ends
    // up as the head. A copier that called itself for each link would need 200,000 nested calls.
    QPDFObjectHandle next = QPDFObjectHandle::newNull();
    for (int i = 0; i < 200'000; ++i) {
        QPDFObjectHandle action = QPDFObjectHandle::parse("<< /S /Named /N /NextPage >>");
        action.replaceKey("/Next", next);
        next = pdf.pdf().makeIndirectObject(action);
    }
    pdf.page(0).replaceKey("/Chain", next);
    SourceHandle source = test::make_source("S", pdf.save());
    OutputDocument out = output();
    HeldSource& src = held(out, source);
    QPDFObjectHandle copy = import_object(out, src, page_of(src, 0).getKey("/Chain"));
    int length = 0;
    // The walk ends at the first /Next that is not a dictionary. The exact count shows that the
    // chain was not cut short, as a limit on depth would have done.
    for (QPDFObjectHandle at = copy; at.isDictionary(); at = at.getKey("/Next")) ++length;
    EXPECT_EQ(length, 200'000);
}

TEST_F(ImportTest, SamePagePlacedTwiceGetsTwoPageObjects) {
    PdfBuilder pdf;
    pdf.add_page("one");
    SourceHandle source = test::make_source("S", pdf.save());
    OutputDocument out = output();
    test::place_page(out, source, 0);
    test::place_page(out, source, 0);
    EXPECT_NE(out.output_pages[0].page_id, out.output_pages[1].page_id);
    // The second placement must not replace what was recorded for the first: the source page still
    // maps to the first copy, and its first placement is still output index 0.
    EXPECT_EQ(out.output_pages[0].page_id, out.source_page_ids.begin()->second);
    EXPECT_EQ(out.first_placements.at({"S", 0}), 0u);
}

TEST_F(ImportTest, HiddenLayerContentAndAnnotationsAreLeftOut) {
    PdfBuilder pdf;
    pdf.add_page("unused");
    QPDFObjectHandle on = pdf.indirect("<< /Type /OCG /Name (on) >>");
    QPDFObjectHandle off = pdf.indirect("<< /Type /OCG /Name (off) >>");
    QPDFObjectHandle properties = pdf.pdf().getRoot();
    // With /BaseState /OFF, a group is hidden unless /ON lists it. Only on is listed, so off is
    // the single hidden group although nothing names it as hidden.
    QPDFObjectHandle oc =
        QPDFObjectHandle::parse("<< /OCGs [ null null ] /D << /BaseState /OFF /ON [ null ] >> >>");
    oc.getKey("/OCGs").setArrayItem(0, on);
    oc.getKey("/OCGs").setArrayItem(1, off);
    oc.getKey("/D").getKey("/ON").setArrayItem(0, on);
    properties.replaceKey("/OCProperties", oc);
    QPDFObjectHandle page = pdf.page(0);
    page.getKey("/Resources").replaceKey("/Properties", QPDFObjectHandle::newDictionary());
    // The content stream refers to groups by these resource names, so /Shown leads to the visible
    // group and /Gone to the hidden one.
    page.getKey("/Resources").getKey("/Properties").replaceKey("/Shown", on);
    page.getKey("/Resources").getKey("/Properties").replaceKey("/Gone", off);
    page.replaceKey("/Contents", pdf.pdf().newStream("/OC /Shown BDC BT /F1 12 Tf (VISIBLE) Tj ET EMC\n"
                                                     "/OC /Gone BDC BT /F1 12 Tf (HIDDENTEXT) Tj ET EMC\n"));
    QPDFObjectHandle hidden_note = pdf.indirect("<< /Subtype /Text /Rect [0 0 1 1] /Contents (note) >>");
    hidden_note.replaceKey("/OC", off);
    pdf.add_annotation(0, hidden_note);
    // This note has no /OC and must survive, while hidden_note goes because its /OC names the
    // hidden group.
    pdf.add_annotation(0, pdf.indirect("<< /Subtype /Text /Rect [0 0 1 1] /Contents (kept) >>"));
    SourceHandle source = test::make_source("S", pdf.save());

    OutputDocument out = output();
    test::place_page(out, source, 0);
    HeldSource& src = *out.held_sources.front();
    const HiddenGroups& groups = source_hidden_groups(out, src);
    ASSERT_EQ(groups.size(), 1u);
    const ObjectId page_id = out.output_pages[0].page_id;
    // The groups were found under their source ids, but the placed page refers to the copies, so
    // the ids are mapped through the import's id map first.
    apply_hidden_layers(out, page_id, map_hidden_groups(groups, lookup_source_id_map(out, "S")));

    std::vector<QPDFObjectHandle> annots = page_annotation_refs(*out.document, page_id);
    ASSERT_EQ(annots.size(), 1u);
    EXPECT_EQ(annots[0].getKey("/Contents").getStringValue(), "kept");
    // The page may have several content streams after the change, so their decoded data is joined
    // before the search.
    std::string content;
    for (ObjectId id : page_content_ids(*out.document, page_id)) {
        auto data = out.document->getObject(id).getStreamData(qpdf_dl_generalized);
        content.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }
    // Checking for the visible text as well keeps the test from passing on a page whose content
    // was simply emptied.
    EXPECT_NE(content.find("VISIBLE"), std::string::npos);
    EXPECT_EQ(content.find("HIDDENTEXT"), std::string::npos);
}

TEST_F(ImportTest, PageWithoutHiddenLayersIsNotTouched) {
    PdfBuilder pdf;
    pdf.add_page("one");
    SourceHandle source = test::make_source("S", pdf.save());
    OutputDocument out = output();
    test::place_page(out, source, 0);
    const ObjectId page_id = out.output_pages[0].page_id;
    const std::vector<ObjectId> before = page_content_ids(*out.document, page_id);
    EXPECT_TRUE(source_hidden_groups(out, *out.held_sources.front()).empty());
    apply_hidden_layers(out, page_id, {});
    // Ids are compared, not text: content rewritten into a new stream would show up here even if
    // it drew the same page.
    EXPECT_EQ(page_content_ids(*out.document, page_id), before);
}

}  // namespace
}  // namespace qv
