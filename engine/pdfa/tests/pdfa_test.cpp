/*
 * Checks the PDF/A conversion at three levels: the bytes of the built-in ICC profile, the XMP
 * packet with its dates, and convert_pdfa run on small documents made in memory. The conversion
 * tests build an Archive, attach objects to it, call convert() and then read the same handles
 * again; a QPDFObjectHandle shares the object it names, so edits made in place show through it.
 * convert() gives an optional list of obstacle names, where an empty list means nothing was left
 * to name and no value at all is a separate outcome. The spot colour and shading cases also write
 * the result to disk and measure a rendered pixel.
 */
#include <gtest/gtest.h>

#include <lcms2.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <set>
#include <string>

#include "fonts/tests/font_folder.hpp"
#include "pdf/document.hpp"
#include "pdfa/convert.hpp"
#include "pdfa/icc_profile.hpp"
#include "pdfa/xmp.hpp"
#include "testing/files.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

TEST(SrgbProfile, LittleCmsTakesItAsAnRgbDisplayProfileAndConvertsWithIt) {
    // The length is checked first and fatally, because the offsets used below reach up to 511.
    const Bytes profile = build_srgb_icc_profile();
    ASSERT_EQ(profile.size(), 512u);
    // An ICC profile opens with its own length as a big-endian 32-bit number: 0, 0, 2, 0 is 2 *
    // 256 = 512, the size of the buffer.
    EXPECT_EQ(Bytes(profile.begin(), profile.begin() + 4), (Bytes{0, 0, 2, 0}));
    // Building twice must give the same bytes, so nothing such as the current time may enter the
    // profile.
    EXPECT_EQ(build_srgb_icc_profile(), profile);
    // Each tag's data opens with a four-letter type signature. The first pair spells out its type
    // so that the element type of the list can be deduced for the braces after it.
    for (const auto& [offset, signature] :
         {std::pair{240, "desc"}, {348, "text"}, {384, "XYZ "}, {464, "curv"}, {480, "curv"}, {496, "curv"}})
        EXPECT_EQ(std::string(profile.begin() + offset, profile.begin() + offset + 4), signature) << offset;
    // These bytes fill the gap up to the next multiple of four. The curve at 464, for example,
    // ends before 478, and 478 and 479 pad it to the next curve at 480.
    for (const int zero : {381, 382, 383, 478, 479, 494, 495, 510, 511}) EXPECT_EQ(profile[zero], 0) << zero;

    // Little CMS hands out profiles and transforms as void pointers, so each owner carries the
    // matching release function. Destruction runs in reverse order of declaration, which frees the
    // transform before the two profiles it was made from.
    std::unique_ptr<void, decltype(&cmsCloseProfile)> opened(
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())), cmsCloseProfile);
    ASSERT_TRUE(opened);
    EXPECT_EQ(cmsGetColorSpace(opened.get()), cmsSigRgbData);
    EXPECT_EQ(cmsGetDeviceClass(opened.get()), cmsSigDisplayClass);
    // A matrix shaper describes its colours by three primaries and three curves instead of lookup
    // tables, matching the three curv entries checked above.
    EXPECT_TRUE(cmsIsMatrixShaper(opened.get()));
    std::unique_ptr<void, decltype(&cmsCloseProfile)> srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
    std::unique_ptr<void, decltype(&cmsDeleteTransform)> transform(
        cmsCreateTransform(opened.get(), TYPE_RGB_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0),
        cmsDeleteTransform);
    ASSERT_TRUE(transform);
    const std::uint8_t in[6] = {255, 255, 255, 200, 30, 30};
    std::uint8_t out[6] = {};
    // The last argument counts pixels, not bytes: two pixels of three channels fill the six bytes
    // of in and out.
    cmsDoTransform(transform.get(), in, out, 2);
    for (int c = 0; c < 3; ++c) EXPECT_GE(out[c], 250) << "white stays white";
    // The second pixel starts at out[3], so this compares its red with its green. The input
    // differs by 200 - 30 = 170, and a margin of 100 leaves room for rounding but not for swapped
    // channels.
    EXPECT_GT(out[3], out[4] + 100) << "red stays red";
}

TEST(Xmp, PdfDatesBecomeXmpDates) {
    struct Case {
        const char* pdf;
        std::optional<std::string> xmp;
    };
    // The cases go from a full date to ones cut short. Missing months and days become 01, missing
    // times 00, and an offset without minutes gets 00. In 2024011 the lone 1 after the month is
    // half a day field and is ignored, giving the first of January. Fewer than four leading digits
    // leave no year, hence no date.
    const Case cases[] = {
        {"D:20240115103000+02'00'", "2024-01-15T10:30:00+02:00"},
        {"D:20240115103000Z", "2024-01-15T10:30:00Z"},
        {"D:20240115103000-05", "2024-01-15T10:30:00-05:00"},
        {"D:20240115103000", "2024-01-15T10:30:00"},
        {"D:2024", "2024-01-01T00:00:00"},
        {"2024011", "2024-01-01T00:00:00"},
        {"20240115", "2024-01-15T00:00:00"},
        {"D:123", std::nullopt},
        {"D:", std::nullopt},
        {"D:x2024", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pdf_date_to_xmp(c.pdf), c.xmp) << c.pdf;
}

TEST(Xmp, ThePacketHoldsTheInformationEscapedAndLeavesOutWhatIsEmpty) {
    // Keywords is a number on purpose, to show that a value which is not a string still reaches
    // the packet as its text. The creation date has no leading year, so it must yield no element,
    // while the modification date holds just a year and is filled up.
    QPDFObjectHandle info = QPDFObjectHandle::parse(
        "<< /Title (A&B <x>) /Author (O'Hara) /Subject () /Keywords 5 /ModDate (D:2024) /CreationDate (soon) "
        ">>");
    const std::string packet = build_xmp_packet(info);
    EXPECT_NE(packet.find("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">A&amp;B "
                          "&lt;x&gt;</rdf:li></rdf:Alt></dc:title>"),
              std::string::npos);
    // The apostrophe stays as it is: the value stands between tags, where XML allows it unescaped.
    EXPECT_NE(packet.find("<rdf:li>O'Hara</rdf:li>"), std::string::npos);
    EXPECT_NE(packet.find("<pdf:Keywords>5</pdf:Keywords>"), std::string::npos);
    EXPECT_NE(packet.find("<xmp:ModifyDate>2024-01-01T00:00:00</xmp:ModifyDate>"), std::string::npos);
    EXPECT_EQ(packet.find("dc:description"), std::string::npos);
    EXPECT_EQ(packet.find("xmp:CreateDate"), std::string::npos);
    EXPECT_EQ(packet.find('\r'), std::string::npos);
    // The three bytes are the UTF-8 byte order mark that an XMP packet header carries, and the
    // header must be the very start of the packet.
    EXPECT_TRUE(packet.starts_with("<?xpacket begin=\"\xEF\xBB\xBF\""));
    EXPECT_TRUE(packet.ends_with("<?xpacket end=\"w\"?>"));
    // With no entries in the dictionary, the format element is followed directly by the closing
    // tag, so no empty elements are written.
    EXPECT_NE(build_xmp_packet(QPDFObjectHandle::newDictionary())
                  .find("<dc:format>application/pdf</dc:format>\n</rdf:Description>"),
              std::string::npos);
}

// A document with a catalog, an Info dictionary and one page carrying the annotations.
struct Archive {
    // Declared before the handles, so the document is destroyed after them.
    std::unique_ptr<QPDF> doc = new_document_v17();
    // Public and shared with the document, so a test can add entries before convert() and look at
    // the outcome afterwards through the same members.
    QPDFObjectHandle catalog, info, page;

    explicit Archive(const std::vector<std::string>& annotations) {
        QPDF& d = *doc;
        // Made indirect because convert() identifies the Info dictionary by object number, as it
        // does the catalog.
        info = d.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (Report) >>"));
        page = d.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 10 10] >>"));
        QPDFObjectHandle annots = QPDFObjectHandle::newArray();
        for (const std::string& annotation : annotations)
            annots.appendItem(d.makeIndirectObject(QPDFObjectHandle::parse(annotation)));
        annots.appendItem(QPDFObjectHandle::parse("<< /Subtype /Link >>"));  // direct: dropped
        page.replaceKey("/Annots", annots);
        QPDFObjectHandle pages = d.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Count 1 >>"));
        // The kids array and the parent entry need both objects to exist first, so the two are
        // tied together after creation.
        pages.replaceKey("/Kids", QPDFObjectHandle::newArray({page}));
        page.replaceKey("/Parent", pages);
        // The form dictionary is written directly into the catalog; the metadata test relies on
        // this, as a form held by reference is treated differently.
        catalog = d.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Catalog /AcroForm << /NeedAppearances true /Fields [] >> >>"));
        catalog.replaceKey("/Pages", pages);
        d.getTrailer().replaceKey("/Root", catalog);
        d.getTrailer().replaceKey("/Info", info);
    }
    // Passes object numbers instead of handles, so the catalog and Info must be indirect objects
    // of this document. Meant to be called after the test has attached its objects.
    std::optional<PdfaObstacles> convert() {
        return convert_pdfa(*doc, catalog.getObjGen(), info.getObjGen());
    }
};

TEST(ConvertPdfa, OnlyShownAnnotationsWithAppearancesStayAndAllPrint) {
    Archive archive({
        "<< /Subtype /Link >>",                    // kept without an appearance
        "<< /Subtype /Text >>",                    // dropped: no appearance
        "<< /Subtype /Square /AP << >> >>",        // kept, F 4
        "<< /Subtype /Square /AP << >> /F 2 >>",   // hidden
        "<< /Subtype /Square /AP << >> /F 1 >>",   // invisible
        "<< /Subtype /Square /AP << >> /F 32 >>",  // no view
        "<< /Subtype /Square /AP << >> /F 264 >>", "<< /Subtype /Square /AP << >> /F 4.0 >>",
        "<< /Subtype /Text /AP << >> >>",  // a note's icon: no zoom, no rotation
    });
    // Keeps hold of the array as built, whose indices match the list above. The array on the page
    // after conversion is shorter, so positions differ: the note is item 8 here and item 4 there.
    QPDFObjectHandle given = archive.page.getKey("/Annots");
    given.getArrayItem(8).replaceKey("/Popup", given.getArrayItem(3));
    archive.convert();
    // Each kept annotation is reduced to its subtype and flags, so one comparison covers which
    // stay, their order and their flag values.
    std::vector<std::string> flags;
    for (QPDFObjectHandle kept : archive.page.getKey("/Annots").getArrayAsVector())
        flags.push_back(kept.getKey("/Subtype").getName() + " " + kept.getKey("/F").unparse());
    // Flag 4 means print and is added to whatever is kept. 264 is 256 + 8; the 256 toggles viewing
    // and is cleared, the 8 stays, and 8 + 4 gives 12. The real number 4.0 comes out as the
    // integer 4. The note gets 4 + 8 + 16 = 28. The direct link that Archive appends is absent.
    EXPECT_EQ(flags,
              (std::vector<std::string>{"/Link 4", "/Square 4", "/Square 12", "/Square 4", "/Text 28"}));
    // Its pop-up is the hidden square: left out, and no longer reached through the note.
    EXPECT_FALSE(archive.page.getKey("/Annots").getArrayItem(4).hasKey("/Popup"));

    // Neither its one note, which lacks an appearance, nor the direct link survives, so the whole
    // /Annots entry must go instead of staying as an empty array.
    Archive bare({"<< /Subtype /Text >>"});
    bare.convert();
    EXPECT_FALSE(bare.page.hasKey("/Annots"));
}

TEST(ConvertPdfa, TheCatalogGainsMetadataAndOutputIntentAndTheFileAnId) {
    Archive archive({});
    archive.convert();
    QPDFObjectHandle catalog = archive.catalog;
    // The form dictionary itself stays; just the request to regenerate appearances is taken out.
    EXPECT_FALSE(catalog.getKey("/AcroForm").hasKey("/NeedAppearances"));
    QPDFObjectHandle metadata = catalog.getKey("/Metadata");
    ASSERT_TRUE(metadata.isStream());
    const auto packet = metadata.getStreamData();
    // The title from Archive's Info dictionary must turn up between tags in the metadata stream.
    EXPECT_NE(std::string(packet->getBuffer(), packet->getBuffer() + packet->getSize()).find(">Report<"),
              std::string::npos);
    QPDFObjectHandle intent = catalog.getKey("/OutputIntents").getArrayItem(0);
    EXPECT_EQ(intent.getKey("/S").getName(), "/GTS_PDFA1");
    QPDFObjectHandle profile = intent.getKey("/DestOutputProfile");
    // getStreamData decodes the stream, so 512 is the size of the profile itself and not of its
    // compressed form.
    EXPECT_EQ(profile.getDict().getKey("/Filter").getName(), "/FlateDecode");
    EXPECT_EQ(profile.getStreamData()->getSize(), 512u);
    QPDFObjectHandle id = archive.doc->getTrailer().getKey("/ID");
    // Fatal, because the next checks index both entries. A newly made file has two equal
    // identifiers of 16 bytes.
    ASSERT_EQ(id.getArrayNItems(), 2);
    EXPECT_EQ(id.getArrayItem(0).getStringValue().size(), 16u);
    EXPECT_EQ(id.getArrayItem(0).getStringValue(), id.getArrayItem(1).getStringValue());

    // The same input converted again must get another identifier, so the identifier cannot depend
    // on the document's content alone.
    Archive later({});
    later.convert();
    EXPECT_NE(later.doc->getTrailer().getKey("/ID").getArrayItem(0).getStringValue(),
              id.getArrayItem(0).getStringValue());

    // A form held by reference is not followed.
    Archive shared({});
    shared.catalog.replaceKey(
        "/AcroForm", shared.doc->makeIndirectObject(QPDFObjectHandle::parse("<< /NeedAppearances true >>")));
    shared.convert();
    EXPECT_TRUE(shared.catalog.getKey("/AcroForm").hasKey("/NeedAppearances"));
}

TEST(ConvertPdfa, InfoTextsAndDatesAreWrittenAsTheMetadataRepeatsThem) {
    Archive archive({});
    for (const auto& [key, value] : {std::pair{"/Title", "(Scan\r\001 of May)"},
                                     {"/CreationDate", "(D:20090401233925Z00'00')"},
                                     {"/ModDate", "(D:20240115103000-05)"},
                                     {"/Author", "(Dana)"}})
        archive.info.replaceKey(key, QPDFObjectHandle::parse(value));
    // Set again from bytes, because the PDF parser reads a bare carriage return inside a literal
    // string as a line feed. Here the \r itself reaches the conversion.
    archive.info.replaceKey("/Title", QPDFObjectHandle::newString("Scan\r\x01 of May"));
    archive.convert();
    QPDFObjectHandle info = archive.info;
    // Both control characters disappear without a space in their place: "Scan" and " of May" join
    // up with the one space already there.
    EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Scan of May");
    EXPECT_EQ(info.getKey("/Author").getUTF8Value(), "Dana");
    // Z00'00' mixes two ways of writing the zone and becomes a plain zero offset; -05 below gains
    // its missing minutes.
    EXPECT_EQ(info.getKey("/CreationDate").getUTF8Value(), "D:20090401233925+00'00'");
    EXPECT_EQ(info.getKey("/ModDate").getUTF8Value(), "D:20240115103000-05'00'");
    const auto data = archive.catalog.getKey("/Metadata").getStreamData();
    const std::string packet(data->getBuffer(), data->getBuffer() + data->getSize());
    EXPECT_NE(packet.find(">Scan of May<"), std::string::npos);
    // pdf_date_to_xmp turns a date with Z into one ending in Z, so the +00:00 here shows that the
    // metadata follows the rewritten Info entry and not the one given.
    EXPECT_NE(packet.find("<xmp:CreateDate>2009-04-01T23:39:25+00:00</xmp:CreateDate>"), std::string::npos);
    EXPECT_NE(packet.find("<xmp:ModifyDate>2024-01-15T10:30:00-05:00</xmp:ModifyDate>"), std::string::npos);

    // A date that does not read is in neither.
    Archive unreadable({});
    unreadable.info.replaceKey("/CreationDate", QPDFObjectHandle::parse("(yesterday)"));
    unreadable.convert();
    EXPECT_FALSE(unreadable.info.hasKey("/CreationDate"));
}

// What archival readers refuse in what pages bring with them, each mended where it stands.
TEST(ConvertPdfa, SourceObjectsAreMendedWhereArchivalReadersRefuseThem) {
    // The normal appearance /N is the one that may stay. The pressed and rollover appearances, the
    // action and the additional actions are all expected to go.
    Archive archive(
        {"<< /Subtype /Square /Rect [0 0 1 1] /AP << /N << >> /D << >> /R << >> >> "
         "/A << /S /JavaScript /JS (x) >> /AA << /E << /S /JavaScript >> >> >>"});
    QPDF& doc = *archive.doc;
    // An embedded TrueType CID font without a /CIDToGIDMap, with a descriptor that lacks most of
    // its entries. Like several objects below it is never attached to the page, so it is mended
    // only if the conversion goes through the document's objects and not just what the page
    // reaches. Passing the document to parse is what lets 1 0 R be read as a reference.
    QPDFObjectHandle cid =
        doc.makeIndirectObject(QPDFObjectHandle::parse(&doc,
                                                       "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X "
                                                       "/FontDescriptor << /FontName /X /FontFile2 1 0 R >> "
                                                       ">>"));
    // The counterpart to cid: its descendant font already has a map, which must survive.
    QPDFObjectHandle type0 = doc.makeIndirectObject(QPDFObjectHandle::parse(
        &doc,
        "<< /Type /Font /Subtype /Type0 /BaseFont /Y /Encoding /Identity-H /DescendantFonts [<< /Type /Font "
        "/Subtype /CIDFontType2 /BaseFont /Y /CIDToGIDMap 1 0 R >>] >>"));
    QPDFObjectHandle state = doc.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /ExtGState /TR /Identity /TR2 /Identity >>"));
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&doc, std::string(3, '\0'));
    image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    image.getDict().replaceKey("/Interpolate", QPDFObjectHandle::newBool(true));
    // A bare ICC header: 128 bytes with the colour space at offset 16 and the acsp signature at
    // offset 36. It says RGB while /N says 1 component, so /N has to become 3.
    std::string icc(128, '\0');
    icc.replace(16, 4, "RGB ");
    icc.replace(36, 4, "acsp");
    QPDFObjectHandle profile = QPDFObjectHandle::newStream(&doc, icc);
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(1));
    archive.page.replaceKey("/AA", QPDFObjectHandle::parse("<< /O << /S /Launch >> >>"));
    std::string icc43 = icc;
    // The version sits at offset 8, the major number in the first byte and the minor in the upper
    // half of the second: 0x04 0x30 is 4.3.
    icc43.replace(8, 2, "\x04\x30");
    QPDFObjectHandle newer_profile = QPDFObjectHandle::newStream(&doc, icc43);
    newer_profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    // A gray alternate no longer fits once the three-component profile is replaced, so it must
    // change along with the data.
    newer_profile.getDict().replaceKey("/Alternate", QPDFObjectHandle::newName("/DeviceGray"));
    QPDFObjectHandle postscript = QPDFObjectHandle::newStream(&doc, "showpage");
    postscript.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/PS"));
    // Lacks /Type and names an encoding that does not exist; both are to be put right on the
    // object itself.
    QPDFObjectHandle untyped = doc.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /NULL >>"));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", QPDFObjectHandle::newDictionary({{"/F1", untyped}}));
    resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/P", postscript}}));
    archive.page.replaceKey("/Resources", resources);
    // The action leads into a file attached to this one. The link may stay but its action may not.
    QPDFObjectHandle link = doc.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /GoToE /D (x) /T << /R /C /N (a.pdf) >> >> >>"));
    archive.page.getKey("/Annots").appendItem(link);
    // The program inside the stream and the dictionary around it disagree: another name, and a
    // vertical writing mode the dictionary leaves out. The dictionary must follow the program.
    QPDFObjectHandle cmap =
        QPDFObjectHandle::newStream(&doc,
                                    "begincmap /CMapName /Named-Inside def /WMode 1 def 1 "
                                    "begincodespacerange <00> <FF> endcodespacerange endcmap");
    cmap.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/CMap"));
    cmap.getDict().replaceKey("/CMapName", QPDFObjectHandle::newName("/Named-Outside"));
    QPDFObjectHandle procedure = QPDFObjectHandle::newStream(&doc, "0 0 d0");
    QPDFObjectHandle type3 = doc.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /Encoding << "
        "/BaseEncoding /WinAnsiEncoding /Differences [18 /g1] >> >>"));
    // The procedure /a has no entry in /Differences. It gets code 97, the code of the letter a in
    // the base encoding, and once both procedures are listed the base is dropped.
    type3.replaceKey("/CharProcs", QPDFObjectHandle::newDictionary({{"/g1", procedure}, {"/a", procedure}}));
    // The percent sign starts a comment that runs to the end of the line, directly after an
    // operator, so removing it must not take re along.
    QPDFObjectHandle content = QPDFObjectHandle::newStream(&doc, "0 0 1 1 re% a note\nf");
    archive.page.replaceKey("/Contents", content);

    ASSERT_TRUE(archive.convert().has_value());
    // Read through the handle made above, so the rewritten drawing must be in the same stream
    // object.
    const std::shared_ptr<Buffer> drawn = content.getStreamData();
    const std::string drawing(reinterpret_cast<const char*>(drawn->getBuffer()), drawn->getSize());
    EXPECT_EQ(drawing.find('%'), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("re"), std::string::npos) << drawing;
    EXPECT_EQ(newer_profile.getStreamData()->getSize(), 512u) << "a profile newer than 4.2 became sRGB";
    EXPECT_EQ(newer_profile.getDict().getKey("/Alternate").unparse(), "/DeviceRGB");
    EXPECT_EQ(postscript.getDict().getKey("/Subtype").unparse(), "/Form");
    EXPECT_EQ(postscript.getStreamData()->getSize(), 0u);
    EXPECT_EQ(untyped.getKey("/Type").unparse(), "/Font");
    // A missing key reads as null, so this holds whether the entry was removed or replaced.
    EXPECT_NE(untyped.getKey("/Encoding").unparse(), "/NULL");
    EXPECT_FALSE(link.hasKey("/A")) << "the attachment it opened is not exported";
    EXPECT_EQ(type3.getKey("/Encoding").unparse(), "<< /Differences [ 18 /g1 97 /a ] >>")
        << "the codes its procedures are named by, listed without a base";
    EXPECT_EQ(cmap.getDict().getKey("/CMapName").unparse(), "/Named-Inside");
    EXPECT_EQ(cmap.getDict().getKey("/WMode").unparse(), "1");
    EXPECT_EQ(cid.getKey("/CIDToGIDMap").unparse(), "/Identity");
    EXPECT_EQ(type0.getKey("/DescendantFonts").getArrayItem(0).getKey("/CIDToGIDMap").unparse(), "1 0 R")
        << "a map of the font's own stays";
    QPDFObjectHandle descriptor = cid.getKey("/FontDescriptor");
    EXPECT_EQ(descriptor.getKey("/Type").unparse(), "/FontDescriptor");
    // The descriptor began with just a name and a font file; these entries have to be filled in.
    for (const char* key :
         {"/Flags", "/FontBBox", "/ItalicAngle", "/Ascent", "/Descent", "/CapHeight", "/StemV"})
        EXPECT_TRUE(descriptor.hasKey(key)) << key;
    EXPECT_FALSE(state.hasKey("/TR"));
    EXPECT_FALSE(state.hasKey("/TR2"));
    EXPECT_FALSE(image.getDict().hasKey("/Interpolate"));
    EXPECT_EQ(profile.getDict().getKey("/N").getIntValue(), 3);
    EXPECT_FALSE(archive.page.hasKey("/AA"));
    QPDFObjectHandle square = archive.page.getKey("/Annots").getArrayItem(0);
    EXPECT_EQ(square.getKey("/AP").getKeys(), (std::set<std::string>{"/N"}));
    EXPECT_FALSE(square.hasKey("/A"));
    EXPECT_FALSE(square.hasKey("/AA"));
}

TEST(ConvertPdfa, CmykPaintingItCannotTurnIsNamed) {
    Archive archive({});
    QPDF& doc = *archive.doc;
    // The inline image is one pixel of four 8-bit inks, so its data is the four bytes abcd.
    QPDFObjectHandle content =
        QPDFObjectHandle::newStream(&doc, "/Sh0 sh BI /W 1 /H 1 /CS /CMYK /BPC 8 ID abcd EI");
    archive.page.replaceKey("/Contents", content);
    // Neither function gives /C0 or /C1, whose defaults are single numbers, so they do not yield
    // four inks. In the spot colour test below the functions yield four, and nothing is left to
    // name.
    archive.page.replaceKey(
        "/Resources", QPDFObjectHandle::parse(
                          "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 1 1] "
                          "/Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> >> /ColorSpace << /Spot "
                          "[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 >>] >> >>"));
    const std::optional<PdfaObstacles> left = archive.convert();
    // Obstacles are a result and not a failure: the conversion still returns a value.
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(*left, (PdfaObstacles{"pdfa.cmykAlternate", "pdfa.cmykInlineImage", "pdfa.cmykShading"}));

    Archive clean({});
    EXPECT_EQ(clean.convert(), PdfaObstacles{});
}

// A sampled function from no ink to orange (0 0.5 1 0 in CMYK).
QPDFObjectHandle sampled_orange(QPDF& doc) {
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end. Two samples of four 8-bit inks make eight bytes; 0x80 is 128 / 255, about 0.5, and 0xff
    // is 1.
    QPDFObjectHandle samples = QPDFObjectHandle::newStream(&doc, std::string("\0\0\0\0\0\x80\xff\0", 8));
    samples.getDict().replaceKey("/FunctionType", QPDFObjectHandle::newInteger(0));
    samples.getDict().replaceKey("/Domain", QPDFObjectHandle::parse("[0 1]"));
    samples.getDict().replaceKey("/Range", QPDFObjectHandle::parse("[0 1 0 1 0 1 0 1]"));
    samples.getDict().replaceKey("/Size", QPDFObjectHandle::parse("[2]"));
    samples.getDict().replaceKey("/BitsPerSample", QPDFObjectHandle::newInteger(8));
    return samples;
}

// A spot colour falling back on CMYK falls back on RGB, its tint turned as the CMYK one was: an
// exponential transform and a calculator one, each drawn by Poppler in the colour the CMYK gave.
TEST(ConvertPdfa, SpotColoursFallBackOnRgbWithTheirTintsTurned) {
    struct Case {
        const char* name;
        std::string space;
    };
    // The same orange in three function types: exponential (2), sampled (0) and calculator (4).
    // The object numbers in the last two are exchanged for real ones in the loop, as they are not
    // known until the streams exist.
    const Case cases[] = {
        {"separation",
         "[/Separation /Orange /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0 0 0] "
         "/C1 [0 0.5 1 0] >>]"},
        {"sampled", "[/Separation /Orange /DeviceCMYK 8 0 R]"},
        {"devicen",
         "[/DeviceN [/Orange] /DeviceCMYK 9 0 R << /Process << /ColorSpace /DeviceCMYK /Components "
         "[/Cyan /Magenta /Yellow /Black] >> >>]"},
    };
    for (const Case& c : cases) {
        Archive archive({});
        QPDF& doc = *archive.doc;
        // Follow a tint t on the stack: 0 exch gives 0 t, dup 0.5 mul gives 0 t 0.5t, exch 0 gives
        // 0 0.5t t 0. At t = 1 that is 0 0.5 1 0, the orange of the other cases.
        QPDFObjectHandle calculator = QPDFObjectHandle::newStream(&doc, "{ 0 exch dup 0.5 mul exch 0 }");
        calculator.getDict().replaceKey("/FunctionType", QPDFObjectHandle::newInteger(4));
        calculator.getDict().replaceKey("/Domain", QPDFObjectHandle::parse("[0 1]"));
        calculator.getDict().replaceKey("/Range", QPDFObjectHandle::parse("[0 1 0 1 0 1 0 1]"));
        QPDFObjectHandle samples = sampled_orange(doc);
        std::string space = c.space;
        if (const std::size_t at = space.find("9 0 R"); at != std::string::npos)
            space.replace(at, 5, std::to_string(calculator.getObjectID()) + " 0 R");
        if (const std::size_t at = space.find("8 0 R"); at != std::string::npos)
            space.replace(at, 5, std::to_string(samples.getObjectID()) + " 0 R");
        // Kept as a handle so the colour space can be read again after the conversion has changed
        // it in place.
        QPDFObjectHandle spaces = QPDFObjectHandle::newDictionary();
        spaces.replaceKey("/Spot", QPDFObjectHandle::parse(&doc, space));
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/ColorSpace", spaces);
        archive.page.replaceKey("/Resources", resources);
        // The page's blending group is in CMYK too, so the empty list expected below covers it as
        // well as the spot colour.
        archive.page.replaceKey("/Group", QPDFObjectHandle::parse("<< /S /Transparency /CS /DeviceCMYK >>"));
        // Full tint over the entire 10 by 10 page, so the pixel measured in the middle is plain
        // orange.
        archive.page.replaceKey("/Contents",
                                QPDFObjectHandle::newStream(&doc, "/Spot cs 1 scn 0 0 10 10 re f"));
        const std::optional<PdfaObstacles> left = archive.convert();
        ASSERT_TRUE(left.has_value()) << c.name;
        EXPECT_EQ(*left, PdfaObstacles{}) << c.name;
        EXPECT_EQ(spaces.getKey("/Spot").getArrayItem(2).unparse(), "/DeviceRGB") << c.name;
        const std::filesystem::path path =
            test::scratch_file(std::string("spot-") + c.name + ".pdf", Bytes{});
        QPDFWriter writer(doc, path.c_str());
        // The file must be complete before the picture is drawn from it.
        writer.write();
        // Orange, (1, 0.5, 0), whose gray is near 150 as Poppler weighs the channels.
        EXPECT_NEAR(test::picture(path, 0, 72).at(5, 5), 150, 12) << c.name;
    }

    // A shading in CMYK, its sampled function turned: halfway along, half the orange's inks.
    Archive shaded({});
    QPDF& doc = *shaded.doc;
    QPDFObjectHandle shading = QPDFObjectHandle::parse(
        "<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 10 0] /Extend [true true] >>");
    shading.replaceKey("/Function", sampled_orange(doc));
    shaded.page.replaceKey("/Resources",
                           QPDFObjectHandle::newDictionary(
                               {{"/Shading", QPDFObjectHandle::newDictionary({{"/Sh0", shading}})}}));
    shaded.page.replaceKey("/Contents", QPDFObjectHandle::newStream(&doc, "/Sh0 sh"));
    EXPECT_EQ(shaded.convert(), PdfaObstacles{});
    EXPECT_EQ(shading.getKey("/ColorSpace").unparse(), "/DeviceRGB");
    const std::filesystem::path path = test::scratch_file("shading.pdf", Bytes{});
    QPDFWriter writer(doc, path.c_str());
    writer.write();
    // Halfway the inks are 0 0.25 0.5 0, which is RGB (1, 0.75, 0.5). With common gray weights of
    // 0.3, 0.59 and 0.11 that is about 0.8 * 255, a little above 200; the tolerance covers the
    // pixel lying slightly past the middle.
    EXPECT_NEAR(test::picture(path, 0, 72).at(5, 5), 200, 15);

    // CMYK that no step turns is named all the same.
    Archive patterned({});
    patterned.page.replaceKey("/Resources",
                              QPDFObjectHandle::parse("<< /ColorSpace << /P [/Pattern /DeviceCMYK] >> >>"));
    EXPECT_EQ(patterned.convert(), PdfaObstacles{"pdfa.cmykSpace"});
}

// What a reader of archives would refuse in the text, named by the conversion; a width a rounding
// off its glyph's is mended instead.
TEST(ConvertPdfa, TextThatArchivalReadersWouldRefuseIsNamed) {
    const Bytes sans = test::read_bytes(test::liberation_sans);
    struct Case {
        const char* name;
        std::string font;  // the /F1 font dictionary, its program as FONTFILE
        std::string content;
        // The exact list expected. Obstacles that concern a font carry its base name after a
        // colon.
        PdfaObstacles named;
    };
    // Stops just before the widths, so each case adds its own array for codes 65 and 66, the
    // letters A and B, and closes the dictionary.
    const std::string truetype =
        "<< /Type /Font /Subtype /TrueType /BaseFont /Sans /Encoding /WinAnsiEncoding /FirstChar 65 "
        "/LastChar "
        "66 /FontDescriptor << /Type /FontDescriptor /FontName /Sans /Flags 32 /FontBBox [0 -200 1000 900] "
        "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 FONTFILE >> /Widths ";
    // The font's A and B are both 667 wide. 668.5 is 1.5 off and is mended, while 1000 is named,
    // but only when the text shows that code: with just A drawn, a wrong width for B passes. Code
    // 1 has no glyph, and the type 3 font has a procedure but no encoding to lead code 65 to it.
    // Text shown before any Tf and an unknown operator are faults of the content, so those names
    // carry no font.
    const Case cases[] = {
        {"widths as drawn", truetype + "[667 667] >>", "BT /F1 12 Tf (AB) Tj ET", {}},
        {"a rounding off", truetype + "[668.5 667] >>", "BT /F1 12 Tf (AB) Tj ET", {}},
        {"wider than drawn", truetype + "[1000 667] >>", "BT /F1 12 Tf (AB) Tj ET", {"pdfa.fontWidths:Sans"}},
        {"unshown code wider", truetype + "[667 1000] >>", "BT /F1 12 Tf (A) Tj ET", {}},
        {"no glyph", truetype + "[667 667] >>", "BT /F1 12 Tf (\\001) Tj ET", {"pdfa.fontGlyph:Sans"}},
        {"damaged program", truetype + "[667 667] >>", "BT /F1 12 Tf (A) Tj ET", {"pdfa.fontProgram:Sans"}},
        {"type 3 without encoding",
         "<< /Type /Font /Subtype /Type3 /BaseFont /Three /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
         "/FirstChar 65 /LastChar 65 /Widths [1] /CharProcs << /a FONTFILE >> >>",
         "BT /F1 12 Tf (A) Tj ET",
         {"pdfa.fontGlyph:Three"}},
        {"text before a font",
         truetype + "[667 667] >>",
         "BT (A) Tj /F1 12 Tf (A) Tj ET",
         {"pdfa.textWithoutFont"}},
        {"no such operator",
         truetype + "[667 667] >>",
         "1 2 frobnicate 0 0 1 1 re f",
         {"pdfa.contentOperator"}},
        {"a form that draws itself", truetype + "[667 667] >>", "/X1 Do", {"pdfa.formRecursion"}},
        {"no font below",
         "<< /Type /Font /Subtype /Type0 /BaseFont /Zero /Encoding /Identity-H /DescendantFonts [null] >>",
         "BT /F1 12 Tf <0001> Tj ET",
         {"pdfa.fontProgram:Zero"}},
    };
    for (const Case& c : cases) {
        Archive archive({});
        QPDF& doc = *archive.doc;
        // Compared as a string_view because name is a pointer, and == on two pointers would
        // compare addresses.
        const bool damaged = std::string_view(c.name) == "damaged program";
        QPDFObjectHandle file = QPDFObjectHandle::newStream(
            &doc, damaged ? std::string("not a font at all") : std::string(as_chars(sans)));
        std::string font = c.font;
        // One case has no font file at all, so the search may find nothing; 8 is the length of the
        // word replaced.
        if (const std::size_t at = font.find("FONTFILE"); at != std::string::npos)
            font.replace(at, 8, std::to_string(file.getObjectID()) + " 0 R");
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font",
                             QPDFObjectHandle::newDictionary(
                                 {{"/F1", doc.makeIndirectObject(QPDFObjectHandle::parse(&doc, font))}}));
        // A form whose resources name the form itself. It exists in the document in each case but
        // is linked from the page in just one, and the other cases expect no mention of it.
        QPDFObjectHandle form = QPDFObjectHandle::newStream(&doc, "/X1 Do");
        form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 1 1]"));
        QPDFObjectHandle form_resources = QPDFObjectHandle::newDictionary();
        form_resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/X1", form}}));
        form.getDict().replaceKey("/Resources", form_resources);
        if (std::string_view(c.name) == "a form that draws itself")
            resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/X1", form}}));
        archive.page.replaceKey("/Resources", resources);
        archive.page.replaceKey("/Contents", QPDFObjectHandle::newStream(&doc, c.content));
        const std::optional<PdfaObstacles> left = archive.convert();
        ASSERT_TRUE(left.has_value()) << c.name;
        EXPECT_EQ(*left, c.named) << c.name;
        // The program's length as its stream gives it is the program's own.
        if (!damaged && file.getDict().hasKey("/Length1")) {
            // The stream was created without /Length1, so a value found here was written by the
            // conversion.
            EXPECT_EQ(file.getDict().getKey("/Length1").getIntValue(), static_cast<long long>(sans.size()))
                << c.name;
        }
        if (std::string_view(c.name) == "a rounding off") {
            // The width 668.5 must have moved to the glyph's own 667, not merely been let through.
            EXPECT_NEAR(
                resources.getKey("/Font").getKey("/F1").getKey("/Widths").getArrayItem(0).getNumericValue(),
                667.0, 0.5);
        }
    }
}

}  // namespace
}  // namespace qv
