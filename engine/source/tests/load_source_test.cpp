/*
 * Feeds load_source with documents built in memory and checks the Source it gives back: page boxes
 * and rotation, facts about the file, or the kind of error. Most documents come from PdfBuilder,
 * the others from hand-written object bodies, an encrypting fixture or raw bytes. Where the
 * identity of a page matters, the kept bytes are opened again and the page's /QvTag is compared
 * with its place in the order of the b.page calls. Several tests load one document under two
 * packings, since the result must not depend on where objects are stored. The last tests cover the
 * JSON form of SourceInfo and source_file_name.
 */
#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "fixtures.hpp"
#include "source/source.hpp"
#include "source/source_json.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

using namespace qv::test;

// A password left out and an empty one are different requests: for a locked file the first must
// end in PasswordProtected, the second in WrongPassword.
Result<Source> load(Bytes bytes, std::optional<std::string> password = std::nullopt) {
    return load_source({"id1", "file.pdf", "/docs/file.pdf", std::move(bytes), std::move(password)});
}

// The /QvTag of the page dictionary that the source's page `index` names, read through a fresh QPDF.
long long tag_of(const Source& source, std::size_t index) {
    // The document stays in a local until the integer has been read, because a QPDF object handle
    // does not keep its document alive.
    std::unique_ptr<QPDF> pdf = source.open_document().value();
    return pdf->getObject(source.pages.at(index).object).getKey("/QvTag").getIntValue();
}

TEST(LoadSource, RecordsGeometryWithInheritedAttributes) {
    PdfBuilder b;
    // Both values sit on the root of the tree, so a page without its own must take them from here.
    b.root().replaceKey("/MediaBox", numbers({0, 0, 600, 800}));
    b.root().replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
    QPDFObjectHandle inherits = b.page(b.root(), std::nullopt);
    // Cut to the media box 0..600 by 0..800, this becomes 0, 100, 500, 800, which is the 500 by
    // 700 size expected of info below.
    inherits.replaceKey("/CropBox", numbers({-50, 100, 500, 900}));  // clipped to the media box
    QPDFObjectHandle turned = b.page(b.root(), std::array<double, 4>{612, 792, 0, 0});  // corners swapped
    // Negative turns are brought into 0..270: -90 + 360 = 270.
    turned.replaceKey("/Rotate", QPDFObjectHandle::newInteger(-90));
    turned.replaceKey("/CropBox", numbers({10, 10, 10.5, 400}));  // under a point wide: the media box
    QPDFObjectHandle odd = b.page(b.root(), std::array<double, 4>{0, 0, 300, 300});
    // A full turn is dropped: 450 - 360 = 90.
    odd.replaceKey("/Rotate", QPDFObjectHandle::newInteger(450));
    QPDFObjectHandle slanted = b.page(b.root(), std::nullopt);
    slanted.replaceKey("/Rotate", QPDFObjectHandle::newInteger(45));  // not a multiple of 90: 0, not 90
    // The page's own unusable box must not fall back to the inherited 600 by 800 one; the expected
    // result is 612 by 792.
    odd.replaceKey("/MediaBox", name("/Broken"));  // unusable: US Letter, as the interface's renderer has it

    // The same builder is written twice, so any difference between the rounds comes from the
    // packing alone.
    for (const Packing packing : {Packing::Plain, Packing::ObjectStreams}) {
        SCOPED_TRACE(static_cast<int>(packing));
        const Source source = load(b.bytes(packing)).value();
        ASSERT_EQ(source.page_count(), 4u);
        EXPECT_EQ(source.pages[0].media_box, (PageBox{0, 0, 600, 800}));
        EXPECT_EQ(source.pages[0].crop_box, (PageBox{0, 100, 500, 800}));
        EXPECT_EQ(source.pages[0].rotate, 90);
        EXPECT_EQ(source.pages[1].media_box, (PageBox{0, 0, 612, 792}));
        EXPECT_EQ(source.pages[1].crop_box, source.pages[1].media_box);
        EXPECT_EQ(source.pages[1].rotate, 270);
        EXPECT_EQ(source.pages[2].media_box, (PageBox{0, 0, 612, 792}));
        EXPECT_EQ(source.pages[2].rotate, 90);
        EXPECT_EQ(source.pages[3].rotate, 0);
        EXPECT_EQ(source.pages[3].media_box, (PageBox{0, 0, 600, 800}));
        // Width and height are those of the crop box before turning: with rotation 90 they stay
        // 500 by 700 and are not swapped.
        EXPECT_EQ(source.info.pages[0].width, 500);
        EXPECT_EQ(source.info.pages[0].height, 700);
        EXPECT_EQ(source.info.pages[0].rotation, 90);
        // Tags start at 1 and indexes at 0, hence i + 1; this ties each entry of pages to the
        // right object and not just to the right geometry.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(tag_of(source, i), static_cast<long long>(i + 1));
    }
}

// A tree whose values are objects of their own, in object streams or not: each is read through its
// reference, and a key set to a missing object counts as absent, so the inherited value holds.
TEST(LoadSource, ValuesStoredAsObjectsOfTheirOwnAreRead) {
    PdfBuilder b;
    QPDF& pdf = b.pdf();
    // The width is a reference inside an array that is itself a reference, so reading the box
    // takes two steps of resolving.
    QPDFObjectHandle width = pdf.makeIndirectObject(QPDFObjectHandle::newInteger(500));
    b.root().replaceKey("/MediaBox", pdf.makeIndirectObject(QPDFObjectHandle::newArray(
                                         {QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
                                          width, QPDFObjectHandle::newInteger(700)})));
    b.root().replaceKey("/CropBox", numbers({0, 0, 400, 600}));
    QPDFObjectHandle node = b.node(b.root());
    // /Kids becomes a reference before any page is added, so the pages below are appended to the
    // shared array object, and the loader has to follow the reference to find them.
    node.replaceKey("/Kids", pdf.makeIndirectObject(node.getKey("/Kids")));
    QPDFObjectHandle turned = b.page(node, std::nullopt);
    turned.replaceKey("/Rotate", pdf.makeIndirectObject(QPDFObjectHandle::newInteger(180)));
    // This page has no /Rotate and neither has any ancestor, so 0 is expected, and the 180 of its
    // sibling must not leak into it.
    b.page(node, std::nullopt);
    for (const Packing packing : {Packing::Plain, Packing::ObjectStreams}) {
        SCOPED_TRACE(static_cast<int>(packing));
        const Source source = load(b.bytes(packing)).value();
        ASSERT_EQ(source.page_count(), 2u);
        EXPECT_EQ(source.pages[0].media_box, (PageBox{0, 0, 500, 700}));
        EXPECT_EQ(source.pages[0].crop_box, (PageBox{0, 0, 400, 600}));
        EXPECT_EQ(source.pages[0].rotate, 180);
        EXPECT_EQ(source.pages[1].rotate, 0);
        EXPECT_EQ(tag_of(source, 0), 1);
        EXPECT_EQ(tag_of(source, 1), 2);
    }
    // The bodies are objects 1 to 3 in order, so 8 0 R and 9 0 R point at nothing. /CropBox then
    // comes from the parent, while /Rotate has no inherited value and ends as 0.
    const Bytes missing = test::pdf_file(
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 500 700] /CropBox [0 0 400 600] >>",
         "<< /Type /Page /Parent 2 0 R /CropBox 9 0 R /Rotate 8 0 R >>"});
    const Source source = load(missing).value();
    EXPECT_EQ(source.pages.at(0).crop_box, (PageBox{0, 0, 400, 600}));
    EXPECT_EQ(source.pages.at(0).rotate, 0);
}

TEST(LoadSource, DescribesTheGivenBytes) {
    PdfBuilder b;
    b.page(b.root());
    QPDFObjectHandle info = b.pdf().makeIndirectObject(QPDFObjectHandle::newDictionary());
    // Hebrew letters do not fit PDFDocEncoding, so the title is stored as UTF-16 and has to come
    // back as UTF-8.
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("תיק 12 – Exhibits"));
    b.pdf().getTrailer().replaceKey("/Info", info);
    const Bytes bytes = b.bytes();
    const Source source = load(bytes).value();
    EXPECT_EQ(source.info.id, "id1");
    EXPECT_EQ(source.info.name, "file.pdf");
    EXPECT_EQ(source.info.path, "/docs/file.pdf");
    // Hash and size are compared with the input itself, computed here independently of the loader.
    EXPECT_EQ(source.info.sha256, sha256_hex(bytes));
    EXPECT_EQ(source.info.file_size, bytes.size());
    EXPECT_EQ(source.info.title, "תיק 12 – Exhibits");
    EXPECT_EQ(*source.bytes, bytes);  // a plain PDF is kept as it was given
    EXPECT_FALSE(source.info.was_encrypted || source.info.from_image || source.info.has_forms);
}

// A form whose one field is a signature field; signed when it holds a signature value.
Bytes form_pdf(bool signed_field) {
    // The tree is one parent, which carries /FT, and one kid, which carries the value. Finding a
    // signature therefore needs both the walk down through /Kids and the inherited type.
    PdfBuilder b;
    QPDFObjectHandle page = b.page(b.root());
    QPDFObjectHandle field = QPDFObjectHandle::newDictionary();
    field.replaceKey("/T", QPDFObjectHandle::newString("Signature1"));
    QPDFObjectHandle parent = QPDFObjectHandle::newDictionary();
    parent.replaceKey("/FT", name("/Sig"));  // the type is inherited by the kid
    parent.replaceKey("/T", QPDFObjectHandle::newString("Group"));
    // The parent has to be an indirect object before the kid is finished, since /Parent and /Kids
    // refer to each other.
    QPDFObjectHandle parent_ref = b.pdf().makeIndirectObject(parent);
    field.replaceKey("/Parent", parent_ref);
    if (signed_field) {
        // The signature dictionary holds nothing but its type: a value being there is enough to
        // count as signed, and no cryptographic check is involved.
        QPDFObjectHandle value = QPDFObjectHandle::newDictionary();
        value.replaceKey("/Type", name("/Sig"));
        field.replaceKey("/V", b.pdf().makeIndirectObject(value));
    }
    QPDFObjectHandle field_ref = b.pdf().makeIndirectObject(field);
    parent_ref.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector{field_ref}));
    parent_ref.replaceKey("/Parent", parent_ref);  // a loop in the field tree must not hang
    QPDFObjectHandle form = QPDFObjectHandle::newDictionary();
    form.replaceKey("/Fields", QPDFObjectHandle::newArray(std::vector{parent_ref}));
    b.pdf().getRoot().replaceKey("/AcroForm", form);
    (void)page;
    return b.bytes();
}

// The two documents differ in the kid's /V alone. has_forms must hold for both, so has_signatures
// cannot simply follow from the presence of a signature field.
TEST(LoadSource, TellsSignedDocumentsFromUnsignedForms) {
    const Source unsigned_form = load(form_pdf(false)).value();
    EXPECT_TRUE(unsigned_form.info.has_forms);
    EXPECT_FALSE(unsigned_form.info.has_signatures);
    const Source signed_form = load(form_pdf(true)).value();
    EXPECT_TRUE(signed_form.info.has_forms);
    EXPECT_TRUE(signed_form.info.has_signatures);
}

TEST(LoadSource, EncryptedDocumentsNeedTheirPasswordAndAreKeptDecrypted) {
    const std::optional<Bytes> locked = encrypted(one_page_pdf(), "user-pw", "owner-pw", true);
    // The fixture gives no bytes when the tool cannot be run; the test is then skipped instead of
    // failing on machines without it.
    if (!locked) GTEST_SKIP() << "qpdf's command line is not available";
    // No password at all asks for one, while a wrong one, the empty string included, is reported
    // as wrong. A caller can tell a first prompt from a repeated one by this.
    EXPECT_EQ(load(*locked).error().kind, ErrorKind::PasswordProtected);
    EXPECT_EQ(load(*locked, "nope").error().kind, ErrorKind::WrongPassword);
    EXPECT_EQ(load(*locked, "").error().kind, ErrorKind::WrongPassword);

    // Either password opens the file, and the editing restriction is reported for the owner's as
    // well as the user's.
    for (const char* password : {"user-pw", "owner-pw"}) {
        const Source source = load(*locked, password).value();
        EXPECT_TRUE(source.info.was_encrypted);
        EXPECT_TRUE(source.info.editing_restricted);
        // Hash and size describe the locked file as it was given, although the bytes kept in the
        // source are the decrypted ones.
        EXPECT_EQ(source.info.sha256, sha256_hex(*locked));
        EXPECT_EQ(source.info.file_size, locked->size());
        EXPECT_EQ(tag_of(source, 0), 1);
        // The bytes kept open again without any password.
        const Source again = load(*source.bytes).value();
        EXPECT_FALSE(again.info.was_encrypted);
    }
}

TEST(LoadSource, AnEmptyUserPasswordOpensWithoutAsking) {
    const std::optional<Bytes> locked = encrypted(one_page_pdf(), "", "owner-pw");
    if (!locked) GTEST_SKIP() << "qpdf's command line is not available";
    const Source source = load(*locked).value();
    // Opening without a password does not hide the encryption: the flag is set even though the
    // caller never supplied anything.
    EXPECT_TRUE(source.info.was_encrypted);
    EXPECT_FALSE(source.info.editing_restricted);
}

TEST(LoadSource, RefusesDocumentsItCannotUse) {
    PdfBuilder empty;
    // The builder has a page tree root but no b.page call was made, so the document parses and is
    // refused for its page count, with InvalidInput and not Pdf.
    const Result<Source> no_pages = load(empty.bytes());
    EXPECT_EQ(no_pages.error(), EngineError::invalid_input("the PDF has no pages"));

    // A valid header line is not enough; with no objects to recover, the failure is of kind Pdf,
    // the same as for text without a header.
    const Result<Source> garbage = load(to_bytes("%PDF-1.7\nthis is not a document\n"));
    EXPECT_EQ(garbage.error().kind, ErrorKind::Pdf);
    EXPECT_EQ(load(to_bytes("plain text")).error().kind, ErrorKind::Pdf);
    EXPECT_EQ(load(Bytes{}).error(), EngineError::empty_file());  // nothing to call damaged
    // The PNG signature decides which reader reports the failure, so the broken rest is an Image
    // error.
    EXPECT_EQ(load(to_bytes("\x89PNG\r\n\x1a\n broken")).error().kind, ErrorKind::Image);
}

TEST(LoadSource, TruncatedAndDamagedFilesFailCleanlyOrOpenRepaired) {
    PdfBuilder b;
    for (int i = 0; i < 5; ++i) b.page(b.root());
    const Bytes whole = b.bytes();
    // Cuts the file at about forty evenly spaced lengths, starting with nothing. For 2000 bytes
    // the step is 50; the max keeps the step at 1 for files under 40 bytes, where a step of 0
    // would loop forever.
    for (std::size_t keep = 0; keep < whole.size(); keep += std::max<std::size_t>(1, whole.size() / 40)) {
        const Result<Source> source =
            load(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
        // A truncated file may still be repaired, but then the source has to be usable: at least
        // one page, and bytes that open again.
        if (source) {
            EXPECT_GE(source->page_count(), 1u);
            EXPECT_TRUE(source->open_document().has_value());
        } else {
            // InvalidInput is allowed because a repair can leave a document without pages.
            // EmptyFile is accepted for the zero-length prefix alone.
            EXPECT_TRUE(source.error().kind == ErrorKind::Pdf ||
                        source.error().kind == ErrorKind::InvalidInput ||
                        (keep == 0 && source.error().kind == ErrorKind::EmptyFile))
                << source.error();
        }
    }
    Bytes flipped = whole;
    // Starts after the nine bytes of a header line such as "%PDF-1.7" and its newline, so the file
    // still looks like a PDF. Flipping bit 0x20 changes the case of letters, as in R to r, and
    // turns a space into a zero byte, which damages keywords and separators alike.
    for (std::size_t i = 9; i < flipped.size(); i += 7)
        flipped[i] = static_cast<std::uint8_t>(flipped[i] ^ 0x20);
    (void)load(flipped);  // either answer is fine; it must not crash or hang
}

// Numbers past 64 bits are reals to other readers: the page stays, its box clamped, and digits in
// strings and streams are not numbers at all.
TEST(LoadSource, APageWithAnIntegerBeyond64BitsStays) {
    // Well past the largest signed 64-bit integer, about 9.2e18, so an integer parser overflows on
    // it.
    const std::string digits = "99999999999999999999999";
    // Object 4 is the content stream, so the two pages are objects 3 and 5. The digits appear as a
    // box's upper edge, as a negative left edge, in a content string and in the document
    // information.
    const Bytes file = test::pdf_file(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 " + digits + "] /Contents 4 0 R >>",
         test::stream_body("", "BT (" + digits + ") Tj ET"),
         "<< /Type /Page /Parent 2 0 R /MediaBox [-" + digits + " 0 612 792] >>",
         "<< /Title (" + digits + ") /Subject (" + digits + ") >>"},
        "/Info 6 0 R");
    const Source source = load(file).value();
    ASSERT_EQ(source.page_count(), 2u);
    // The clamp is symmetric: the oversized coordinate becomes 1e22, the negative one -1e22.
    EXPECT_FLOAT_EQ(source.pages[0].media_box.y1, 1e22f);
    EXPECT_FLOAT_EQ(source.pages[1].media_box.x0, -1e22f);
    EXPECT_EQ(source.info.title, digits);
    // Whatever is done to the numbers in dictionaries must leave the stream's own digits as they
    // were.
    EXPECT_NE(as_chars(*source.bytes).find("BT (" + digits + ") Tj ET"), std::string_view::npos);
}

TEST(LoadSource, APageTreeThatLoopsEnds) {
    PdfBuilder b;
    b.page(b.root());
    // The root becomes its own kid, so a walk that does not remember visited nodes would never
    // finish. The page is met once and must be counted once.
    b.root().getKey("/Kids").appendItem(b.root());
    const Source source = load(b.bytes()).value();
    EXPECT_EQ(source.page_count(), 1u);
}

// The page tree is read from object streams without qpdf's resolving, so a damaged stream header
// must still give the pages qpdf gives: the object each entry places, none for a number placed past
// the stream's end, the later entry for a number listed twice.
TEST(LoadSource, DamagedObjectStreamHeadersReadAsQpdfReadsThem) {
    PdfBuilder b;
    // Page n is 100 * n wide, so the width tells which object a box was read from, independently
    // of the tag.
    for (int i = 1; i <= 3; ++i) b.page(b.root(), std::array<double, 4>{0, 0, 100.0 * i, 100});
    // This packing leaves the object stream readable as text, so its header of number and offset
    // pairs can be found and edited in place.
    const Bytes packed = b.bytes(Packing::ObjectStreamsAsText);
    const std::string text(as_chars(packed));
    // The header's entries for the three pages, objects 4 to 6 of qpdf's numbering.
    const std::size_t first = text.find("\n4 ");
    const std::size_t second = text.find("\n5 ");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    // Skips the newline, the digit and the space, then takes everything up to the line's end. For
    // "\n4 120\n" found at 50, the next newline is at 56 and the length is 56 - 50 - 3 = 3.
    const std::string first_offset = text.substr(first + 3, text.find('\n', first + 1) - first - 3);
    const std::string second_offset = text.substr(second + 3, text.find('\n', second + 1) - second - 3);
    // Entries are overwritten in place, so both offsets need the same number of digits; otherwise
    // the file's length would change and the later positions in it would no longer hold.
    ASSERT_EQ(first_offset.size(), second_offset.size());
    // One edit of the header: entry is written over the text at position at, and tags lists the
    // pages expected afterwards, in order.
    struct Case {
        const char* what;
        std::size_t at;
        std::string entry;
        std::vector<long long> tags;
    };
    // The tree still asks for objects 4, 5 and 6. With the offsets swapped, 4 yields page 2 and 5
    // yields page 1. With 4 listed twice, the later entry gives page 2 and nothing is left for 5,
    // so that page drops out. An offset of all nines lies past the end and drops 5 in the same
    // way.
    const Case cases[] = {
        {"intact", second, "\n5 " + second_offset, {1, 2, 3}},
        {"swapped offsets", first, "\n4 " + second_offset + "\n5 " + first_offset, {2, 1, 3}},
        {"listed twice", second, "\n4 " + second_offset, {2, 3}},
        {"past the stream", second, "\n5 " + std::string(second_offset.size(), '9'), {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = text;
        damaged.replace(c.at, c.entry.size(), c.entry);
        const Source source = load(Bytes(damaged.begin(), damaged.end())).value();
        std::vector<long long> tags;
        for (std::size_t i = 0; i < source.page_count(); ++i) {
            tags.push_back(tag_of(source, i));
            // Box and tag must come from the same object: the tag is read through qpdf, the box by
            // the loader, so a disagreement between the two readings shows here.
            EXPECT_EQ(source.pages[i].media_box.width(), 100.0f * static_cast<float>(tags.back()));
        }
        EXPECT_EQ(tags, c.tags);
    }
}

// The order and the inherited values of a large tree, its objects packed in streams or not.
TEST(LoadSource, LargeNestedTreeKeepsPageOrderAndInheritance) {
    // Builds 7 groups of 5 parts of 12 pages, 420 in all. Rotation is set on the outer nodes and
    // the box on the inner ones, so a page collects its values from two levels.
    PdfBuilder b;
    std::vector<double> widths;
    for (int group = 0; group < 7; ++group) {
        QPDFObjectHandle outer = b.node(b.root());
        outer.replaceKey("/Rotate", QPDFObjectHandle::newInteger(group % 2 == 0 ? 0 : 180));
        for (int part = 0; part < 5; ++part) {
            QPDFObjectHandle inner = b.node(outer);
            inner.replaceKey("/MediaBox", numbers({0, 0, 400.0 + group, 500.0 + part}));
            for (int i = 0; i < 12; ++i) {
                // Pages 0, 3, 6 and 9 of each part have a box of their own, which must win over
                // the inner node's without affecting the siblings that follow.
                const bool own = i % 3 == 0;
                b.page(inner,
                       own ? std::optional(std::array<double, 4>{0, 0, 100.0 + i, 200}) : std::nullopt);
                widths.push_back(own ? 100.0 + i : 400.0 + group);
            }
        }
    }
    for (const Packing packing : {Packing::Plain, Packing::ObjectStreams}) {
        SCOPED_TRACE(static_cast<int>(packing));
        const Source source = load(b.bytes(packing)).value();
        ASSERT_EQ(source.page_count(), widths.size());
        // Opened once for the whole loop, where tag_of would open the document again for every
        // page.
        std::unique_ptr<QPDF> pdf = source.open_document().value();
        for (std::size_t i = 0; i < widths.size(); ++i) {
            ASSERT_EQ(pdf->getObject(source.pages[i].object).getKey("/QvTag").getIntValue(),
                      static_cast<long long>(i + 1));
            EXPECT_FLOAT_EQ(source.pages[i].media_box.width(), static_cast<float>(widths[i])) << i;
            // A group holds 5 * 12 = 60 pages, so i / 60 is the group: page 59 is in group 0 with
            // 0, page 60 in group 1 with 180.
            EXPECT_EQ(source.pages[i].rotate, (i / 60) % 2 == 0 ? 0 : 180) << i;
        }
    }
}

TEST(LoadSource, PagesThatAreNotIndirectObjectsAreRepaired) {
    // Runs with a short and a long list of kids, so the repair is checked at both sizes.
    for (int pages : {2, 300}) {
        PdfBuilder b;
        for (int i = 0; i < pages; ++i) b.page(b.root());
        // Put straight into /Kids without makeIndirectObject, so the page has no object number,
        // yet each entry of pages must name one.
        QPDFObjectHandle direct = QPDFObjectHandle::newDictionary();
        direct.replaceKey("/Type", name("/Page"));
        direct.replaceKey("/MediaBox", numbers({0, 0, 100, 100}));
        b.root().getKey("/Kids").appendItem(direct);
        // Appending by hand bypasses the builder's page call, so the count is set here to include
        // the extra page.
        b.root().replaceKey("/Count", QPDFObjectHandle::newInteger(pages + 1));
        const Source source = load(b.bytes()).value();
        ASSERT_EQ(source.page_count(), static_cast<std::size_t>(pages + 1));
        std::unique_ptr<QPDF> pdf = source.open_document().value();
        // The number recorded for the repaired page must exist in the kept bytes, not just in the
        // document that was open during loading.
        QPDFObjectHandle last = pdf->getObject(source.pages.back().object);
        EXPECT_TRUE(last.isDictionary());
        EXPECT_EQ(source.pages.back().media_box, (PageBox{0, 0, 100, 100}));
    }
}

TEST(LoadSource, ImagesBecomeOnePageSources) {
    const Bytes png = encode_png(solid(300, 200, PixelFormat::Rgb, {0, 0, 255, 0})).value();
    const Source source = load(png).value();
    EXPECT_TRUE(source.info.from_image);
    ASSERT_EQ(source.page_count(), 1u);
    // A landscape image on a landscape A4 page.
    EXPECT_NEAR(source.info.pages[0].width, 841.89, 0.01);
    EXPECT_NEAR(source.info.pages[0].height, 595.276, 0.01);
    // The hash is that of the image as given, not of the PDF page made from it.
    EXPECT_EQ(source.info.sha256, sha256_hex(png));
}

TEST(SourceInfo, SerializesEveryMemberInOrder) {
    // Fields left unset show their defaults in the output: path becomes null and the untouched
    // flags false.
    SourceInfo info;
    info.id = "ab";
    info.name = "a \"b\".pdf";
    // Sizes are floats: 595.276 must print in its short form without widening digits, and a whole
    // 612 as 612.0. The rotation is an integer and gets no fraction.
    info.pages = {{595.276F, 841.89F, 90}, {612, 792, 0}};
    info.sha256 = "00ff";
    info.file_size = 1234;
    info.has_forms = true;
    info.title = "T";
    // Starts with text already in the string, because the serializer has to append to it and not
    // replace it.
    std::string out = "[";
    serialize_source_info(info, out);
    EXPECT_EQ(out,
              "[{\"id\":\"ab\",\"name\":\"a "
              "\\\"b\\\".pdf\",\"path\":null,\"pageCount\":2,\"pages\":[{\"width\":595.276,"
              "\"height\":841.89,\"rotation\":90},{\"width\":612.0,\"height\":792.0,\"rotation\":0}],"
              "\"sha256\":\"00ff\","
              "\"fileSize\":1234,\"wasEncrypted\":false,\"editingRestricted\":false,\"hasSignatures\":false,"
              "\"hasForms\":true,\"fromImage\":false,\"title\":\"T\"}");
}

TEST(SourceFileName, IsTheLastComponent) {
    EXPECT_EQ(source_file_name("/home/u/תיק/a.pdf"), "a.pdf");
    EXPECT_EQ(source_file_name("a.pdf"), "a.pdf");
    // Nothing follows the last slash, so the name is empty and not "dir".
    EXPECT_EQ(source_file_name("/dir/"), "");
}

}  // namespace
}  // namespace qv
