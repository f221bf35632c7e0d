// Damaged files: every reader must answer an error or a value, never crash or hang.

#include <random>

#include <gtest/gtest.h>

#include "pdf/color_space.hpp"
#include "pdf/document.hpp"
#include "pdf/graphics_state.hpp"
#include "pdf/layers.hpp"
#include "pdf/objects.hpp"
#include "pdf/outline.hpp"
#include "pdf/streams.hpp"
#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

using test::stream_body;

// Builds a file of nine objects with something for each reader: a hidden layer, inherited
// resources, colour spaces, two content streams and an outline. It has loops even before it is
// damaged: form 6 paints itself through /X, and outline item 9 is its own child and its own
// sibling.
Bytes sample_file() {
    return test::pdf_file(
        {"<< /Type /Catalog /Pages 2 0 R /Outlines 8 0 R /OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] "
         ">> >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /ColorSpace << /C0 [/Indexed /DeviceRGB 1 "
         "<000000FFFFFF>]"
         " /C1 [/ICCBased 7 0 R] >> >> >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [4 0 R 6 0 R]"
         " /Resources << /Properties << /L 5 0 R >> /XObject << /X 6 0 R >> >> >>",
         stream_body(
             "", "q 1 0 0 1 5 5 cm /OC /L BDC 0 0 10 10 re f EMC BT /F1 9 Tf 1 2 Td [(a) -3 (b)] TJ ET Q"),
         "<< /Type /OCG /Name (L) >>",
         stream_body("/Type /XObject /Subtype /Form /BBox [0 0 9 9]", "/X Do 0 0 m 9 9 l S"),
         stream_body("/N 3", "profile"), "<< /First 9 0 R /Last 9 0 R >>",
         "<< /Title (T) /Dest [3 0 R /Fit] /Parent 8 0 R /First 9 0 R /Next 9 0 R >>"},
        "/Info << /Title (Sample) >>");
}

// Runs every reader of this module over the document.
void read_everything(QPDF& doc) {
    (void)info_text(doc, "/Title");
    (void)read_outline(doc, [](std::size_t page) { return std::optional<std::uint64_t>(page); });
    // The hidden groups belong to the document, so they are read once and used for each object
    // below.
    const HiddenGroups hidden = hidden_layer_groups(doc);
    // Each number is tried as a page, whatever the object is, so the readers also meet catalogs,
    // streams and outline items. The sample ends at object 9, which leaves 10 to 12 as references
    // to nothing.
    for (int id = 1; id <= 12; ++id) {
        const ObjectId page(id, 0);
        auto resources = inherited_attribute(doc, page, "/Resources");
        if (resources) {
            // Either level may be a reference or, after damage, some other type. Both are resolved
            // and checked to be dictionaries before their keys are asked for.
            QPDFObjectHandle spaces = resolve_object(doc, *resources);
            if (spaces.isDictionary()) spaces = resolve_object(doc, spaces.getKey("/ColorSpace"));
            if (spaces.isDictionary())
                for (const std::string& key : spaces.getKeys())
                    (void)read_color_space(doc, spaces.getKey(key), *resources);
        }
        (void)read_rect(doc, doc.getObject(page).isDictionary() ? doc.getObject(page).getKey("/MediaBox")
                                                                : QPDFObjectHandle::newNull());
        // Content that cannot be read or parsed is an accepted answer, and the loop moves on to
        // the next object.
        auto content = read_page_content(doc, page);
        if (!content) continue;
        auto operations = parse_content(*content);
        if (!operations) continue;
        // The tracked state is not compared with anything; applying each operation, even
        // unbalanced ones, only has to end normally.
        GraphicsTracker tracker;
        for (const Operation& operation : *operations) tracker.apply(operation);
        if (resources) {
            // The set starts empty for each object, so forms visited from one page do not count as
            // visited for the next.
            ObjectIdSet visited;
            StrippedContent stripped = strip_hidden_layers(doc, *operations, *resources, hidden, visited);
            // Operations that came from a successful parse must still be writable after hidden
            // layers have been taken out.
            EXPECT_TRUE(encode_operations(stripped.operations).has_value());
        }
    }
}

TEST(DamagedFiles, MutatedFilesAreReadWithoutCrashing) {
    const Bytes sample = sample_file();
    {
        // The undamaged sample goes first, so a failure here points to the readers or the sample
        // and not to a mutation.
        auto doc = test::open_test_document(sample);
        read_everything(*doc);
    }
    // The seed is fixed, so each run makes the same 2000 files.
    std::mt19937 random(4151);
    for (int round = 0; round < 2000; ++round) {
        Bytes mutated = sample;
        for (int edits = 1 + int(random() % 6); edits > 0; --edits) {
            const std::size_t at = random() % mutated.size();
            switch (random() % 4) {
            case 0: mutated[at] = std::uint8_t(random()); break;
            case 1:
                // Removes 1 to 16 bytes. The end is capped at the size, since an iterator past the
                // end of the buffer would be undefined behaviour.
                mutated.erase(mutated.begin() + long(at),
                              mutated.begin() + long(std::min(mutated.size(), at + 1 + random() % 16)));
                break;
            case 2:
                // Digits, brackets and the R of a reference are the characters most apt to
                // redirect a reference or change an object's type, so one of these 19 is inserted.
                mutated.insert(mutated.begin() + long(at),
                               std::uint8_t("0123456789R []<>/()"[random() % 19]));
                break;
            default: mutated.resize(std::max<std::size_t>(at, 16));  // truncated
            }
        }
        // Refusing to open the file is a valid answer; whatever does open must stand up to all the
        // readers.
        auto doc = open_document(mutated, "mutated.pdf");
        if (doc) read_everything(**doc);
    }
}

TEST(DamagedFiles, CyclesOfReferencesEnd) {
    // A page tree whose parent is its own child, an outline item that is its own child and sibling,
    // a form that paints itself, and an indexed colour space based on itself.
    auto doc = test::open_objects(
        {"<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 3 0 R >>",
         "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /X 4 0 R >>"
         " /ColorSpace << /I 7 0 R >> >> >>",
         stream_body("/Type /XObject /Subtype /Form /OC 6 0 R", "/X Do"), "<< /First 6 0 R >>",
         "<< /Title (a) /Dest [3 0 R] /First 6 0 R /Next 6 0 R >>", "[/Indexed 7 0 R 1 <00>]"});
    // The search for /Rotate climbs from page 3 to its parent 2, whose parent is 3 again. No
    // object on that loop has the key, so the search must notice the loop and answer with nothing.
    EXPECT_FALSE(inherited_attribute(*doc, ObjectId(3, 0), "/Rotate").has_value());
    // Item 6 is reached as the first item and again as its own /Next, but must be listed once at
    // the top level.
    EXPECT_EQ(read_outline(*doc, [](std::size_t) { return std::optional<std::uint64_t>(0); }).size(), 1u);
    // Object 4 serves both as the page's content and as the form /X that this content paints, so
    // stripping layers meets the loop at once; reading /I does the same for colour spaces.
    read_everything(*doc);
}

}  // namespace
}  // namespace qv
