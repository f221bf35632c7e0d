/*
 * Checks how hidden layers are found, judged and cut out of a page, on one hand-built PDF whose
 * layer configuration can be swapped. The hidden groups are read from the catalog first; that set
 * then decides whether an /OC entry is visible, which annotations are passed on and which
 * operations survive stripping. Stripping returns new operations for the page but edits forms
 * inside the document itself, so the fixture does it while it is being built and both stripping
 * tests start from the result. The last test writes the file out and reads its text back with
 * pdftotext.
 */
#include "pdf/layers.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <qpdf/QPDFWriter.hh>

#include "pdf/streams.hpp"
#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

using test::stream_body;

// Groups 5 (Secret, off) and 6 (Public, on); page 3 paints text in each, a form (8) with hidden text of
// its own that also paints itself, and a form (9) that belongs to the hidden group as a whole.
std::vector<std::string> layered_document(const std::string& config = "<< /OFF [5 0 R] >>") {
    // Content reaches the groups by resource name: /Sec is object 5, /Pub is object 6. The /Annots
    // entry 99 0 R points at an object that is not in the file.
    const std::string page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R"
        " /Annots [10 0 R 11 0 R 99 0 R 12 0 R]"
        " /Resources << /Font << /F1 7 0 R >> /Properties << /Sec 5 0 R /Pub 6 0 R >>"
        " /XObject << /Fm 8 0 R /Hid 9 0 R >> >> >>";
    // Belongs to both groups under /AnyOn, so it stays visible while group 6 is on even though
    // group 5 is off.
    const std::string any_on =
        "<< /Type /Annot /Subtype /Square /Rect [0 0 1 1]"
        " /OC << /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AnyOn >> >>";
    // A body's position is its object number, and the references in the strings rely on it: a body
    // inserted in the middle shifts the later ones. New objects belong at the end, after 12.
    return {
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D " + config + " >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page,
        stream_body("",
                    "BT /F1 12 Tf 20 250 Td (Visible) Tj ET\n"
                    "/OC /Sec BDC q 1 0 0 1 0 -50 cm BT /F1 12 Tf 20 250 Td (Secret) Tj ET 0 0 10 10 re f Q\n"
                    "/Span << /MCID 1 >> BDC (Nested) Tj EMC EMC\n"
                    "/OC /Pub BDC BT /F1 12 Tf 20 150 Td (Public) Tj ET EMC\n"
                    "/Fm Do /Hid Do"),
        "<< /Type /OCG /Name (Secret) >>",
        "<< /Type /OCG /Name (Public) >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream_body("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources << /Font << /F1 7 0 R >>"
                    " /Properties << /Sec 5 0 R >> /XObject << /Self 8 0 R >> >>",
                    "/OC /Sec BDC BT /F1 10 Tf 20 50 Td (FormSecret) Tj ET EMC "
                    "BT /F1 10 Tf 20 80 Td (FormVisible) Tj ET /Self Do"),
        stream_body("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /OC 5 0 R"
                    " /Resources << /Font << /F1 7 0 R >> >>",
                    "BT /F1 10 Tf 20 20 Td (HiddenForm) Tj ET"),
        "<< /Type /Annot /Subtype /Square /Rect [0 0 1 1] /OC 5 0 R >>",
        "<< /Type /Annot /Subtype /Square /Rect [0 0 1 1] >>",
        any_on,
    };
}

// Keeps the operator names only, so a comparison shows which operators survive and in what order,
// but not their operands.
std::vector<std::string> ops_of(const std::vector<Operation>& operations) {
    std::vector<std::string> out;
    for (const Operation& operation : operations) out.emplace_back(operation.text());
    return out;
}

// /BaseState sets every group first and /ON or /OFF then makes exceptions: with base OFF and /ON
// [6 0 R], only group 5 stays hidden. A configuration that is not a dictionary hides nothing.
TEST(HiddenLayerGroups, ReadTheDefaultConfiguration) {
    auto off = test::open_objects(layered_document());
    EXPECT_EQ(hidden_layer_groups(*off), (HiddenGroups{ObjectId(5, 0)}));
    auto base_off = test::open_objects(layered_document("<< /BaseState /OFF /ON [6 0 R] >>"));
    EXPECT_EQ(hidden_layer_groups(*base_off), (HiddenGroups{ObjectId(5, 0)}));
    auto all_off = test::open_objects(layered_document("<< /BaseState /OFF >>"));
    EXPECT_EQ(hidden_layer_groups(*all_off), (HiddenGroups{ObjectId(5, 0), ObjectId(6, 0)}));
    auto none = test::open_objects(layered_document("<< /BaseState /ON >>"));
    EXPECT_TRUE(hidden_layer_groups(*none).empty());
    auto broken = test::open_objects(layered_document("7"));
    EXPECT_TRUE(hidden_layer_groups(*broken).empty());
}

// Group 5 counts as off and group 6 as on in each case. Without /P a membership dictionary is
// visible if one of its groups is on, and it is recognised even without /Type. /VE overrides
// /OCGs: [/Not 6 0 R] hides although group 6 is on. In the nested case /And sees true and (false
// or false), which gives false. An empty group list, an unknown operator such as /Xor and values
// that are no dictionary all leave the content visible.
TEST(OcVisible, GroupsMembershipPoliciesAndExpressions) {
    auto doc = test::open_objects(layered_document());
    const HiddenGroups hidden{ObjectId(5, 0)};
    const struct {
        const char* oc;
        bool visible;
    } cases[] = {
        {"5 0 R", false},
        {"6 0 R", true},
        {"<< /Type /OCMD /OCGs 5 0 R >>", false},
        {"<< /Type /OCMD /OCGs [5 0 R 6 0 R] >>", true},
        {"<< /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AllOn >>", false},
        {"<< /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AnyOff >>", true},
        {"<< /Type /OCMD /OCGs [6 0 R] /P /AnyOff >>", false},
        {"<< /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AllOff >>", false},
        {"<< /Type /OCMD /OCGs [5 0 R] /P /AllOff >>", true},
        {"<< /Type /OCMD /OCGs [] >>", true},
        {"<< /OCGs [5 0 R] >>", false},
        {"<< /Type /OCMD /OCGs [6 0 R] /VE [/Not 6 0 R] >>", false},
        {"<< /Type /OCMD /VE [/Or 5 0 R [/Not 5 0 R]] >>", true},
        {"<< /Type /OCMD /VE [/And 6 0 R [/Or 5 0 R [/Not 6 0 R]]] >>", false},
        {"<< /Type /OCMD /VE [/Xor 5 0 R] >>", true},
        {"7", true},
        {"null", true},
    };
    // A bare "5 0 R" parses as a reference only inside a container, hence the brackets and item 0.
    // The document is passed so that the reference can be resolved.
    for (const auto& c : cases)
        EXPECT_EQ(
            oc_visible(*doc,
                       QPDFObjectHandle::parse(doc.pdf.get(), "[" + std::string(c.oc) + "]").getArrayItem(0),
                       hidden),
            c.visible)
            << c.oc;
}

// Each call moves rest past the entry it returns, which is what ends the loop; annots has to
// outlive the span. Annotation 10 is dropped, the missing 99 is still passed on, and 12 stays
// because group 6 is on.
TEST(NextVisibleAnnotation, SkipsOnlyAnnotationsOfHiddenLayers) {
    auto doc = test::open_objects(layered_document());
    const std::vector<QPDFObjectHandle> annots = doc->getObject(3, 0).getKey("/Annots").getArrayAsVector();
    std::span<const QPDFObjectHandle> rest(annots);
    std::vector<int> passed;
    while (auto entry = next_visible_annotation(rest, *doc, {ObjectId(5, 0)}))
        passed.push_back(entry->getObjectID());
    EXPECT_EQ(passed, (std::vector<int>{11, 99, 12}));
}

// The layered document's page, read and stripped of its hidden layers once.
class StripHiddenLayers : public testing::Test {
  protected:
    // Members are initialised in the order they are declared, and each one uses those above it. In
    // particular visited must come before stripped, whose initialiser fills it.
    test::TestDocument doc = test::open_objects(layered_document());
    HiddenGroups hidden = hidden_layer_groups(*doc);
    QPDFObjectHandle page = doc->getObject(3, 0);
    std::vector<Operation> operations =
        parse_content(read_page_content(*doc, page.getObjGen()).value()).value();
    ObjectIdSet visited;
    StrippedContent stripped =
        strip_hidden_layers(*doc, operations, page.getKey("/Resources"), hidden, visited);
};

// State operators in the hidden section stay because later content may depend on them, and q stays
// paired with Q. The fill f turns into n: with f simply removed, the path begun by re would stay
// open for a later painting operator. The EMC of the nested /Span must not end the hidden section,
// so "Nested" goes too, along with both marked-content pairs. The visible /Pub section keeps its
// BDC and EMC.
TEST_F(StripHiddenLayers, HiddenPaintingGoesAndTheStateStays) {
    EXPECT_TRUE(stripped.changed);
    const std::vector<std::string> expected{"BT",  "Tf", "Td", "Tj", "ET",  // Visible
                                            "q",   "cm", "BT", "Tf", "Td", "ET", "re",
                                            "n",   "Q",                                  // Secret: no Tj, f
                                            "BDC", "BT", "Tf", "Td", "Tj", "ET", "EMC",  // Public
                                            "Do"};                                       // Fm; Hid gone
    EXPECT_EQ(ops_of(stripped.operations), expected);
    EXPECT_TRUE(visited.contains(ObjectId(8, 0)));

    // The form was stripped in place; a second walk finds nothing more to do.
    const std::string form = std::string(as_chars(decode_stream_data(doc->getObject(8, 0)).value()));
    EXPECT_EQ(form.find("FormSecret"), std::string::npos);
    EXPECT_NE(form.find("FormVisible"), std::string::npos);
    // A fresh set, so that form 8 is walked again and not passed over as already visited.
    ObjectIdSet again;
    EXPECT_FALSE(
        strip_hidden_layers(*doc, stripped.operations, page.getKey("/Resources"), hidden, again).changed);
    // With no hidden groups even the original operations, hidden section included, count as
    // unchanged.
    EXPECT_FALSE(strip_hidden_layers(*doc, operations, page.getKey("/Resources"), {}, again).changed);
}

// Needs the pdftotext program. The final "-" sends the text to standard output, which is what is
// returned.
std::string pdftotext(const Bytes& pdf) {
    return test::run_command("pdftotext -q " + test::quoted(test::scratch_file("layers.pdf", pdf)) + " -")
        .out;
}

TEST_F(StripHiddenLayers, HiddenTextIsGoneFromTheWrittenFile) {
    // Only the page's own content has to be put back; form 8 was already rewritten in the document
    // by the fixture.
    page.replaceKey("/Contents",
                    doc->newStream(std::string(as_chars(encode_operations(stripped.operations).value()))));
    // Readers show every layer once the configuration is gone, as an export that drops it would.
    doc->getRoot().removeKey("/OCProperties");

    // The memory buffer exists only after write(), and its bytes are copied because pdftotext
    // reads from a file.
    QPDFWriter writer(*doc);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    const std::string text = pdftotext(Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize()));
    // The kept texts are checked as well, since a blank page would pass the search for the removed
    // ones.
    EXPECT_NE(text.find("Visible"), std::string::npos);
    EXPECT_NE(text.find("Public"), std::string::npos);
    EXPECT_NE(text.find("FormVisible"), std::string::npos);
    for (const char* gone : {"Secret", "Nested", "FormSecret", "HiddenForm"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
}

}  // namespace
}  // namespace qv
