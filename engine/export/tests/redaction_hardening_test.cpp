// The assembly of a redacted output: resources only removed drawing used, and active content, left
// out of the file.
#include <gtest/gtest.h>

#include <string>

#include "export/assemble.hpp"
#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

using test::stream_body;

// Page 0 draws Im1 and two forms: Fm1 has no resources of its own and sets G1 from the page's, Fm2
// has resources of its own that list Im2 but draws nothing. Page 1 draws only Im1. So Im2 is drawn by
// nothing: the drawing of it was removed. Page 0 carries a link whose URI action chains a script, a
// link with a script action by reference, a widget with automatic actions and an attached file.
// Page 1 also shows a glyph of a Type 3 font without resources, which sets G3 from the page's.
std::vector<std::string> source_objects() {
    const std::string shared =
        "<< /XObject << /Im1 8 0 R /Im2 9 0 R /Fm1 10 0 R /Fm2 11 0 R >> "
        "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /T3 19 0 R >> "
        "/ExtGState << /G1 << /CA 1 >> /G2 << /CA 0.5 >> /G3 << /CA 0.25 >> >> >>";
    const std::string image =
        "/Type /XObject /Subtype /Image /Width 7 /Height 1 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8";
    return {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 5 0 R /Contents 6 0 R /Annots ["
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (http://kept.example) "
        "/Next [<< /S /JavaScript /JS (app.alert\\(1\\)) >> 13 0 R] >> >> 12 0 R 14 0 R 15 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 5 0 R /Contents 7 0 R >>",
        shared,
        stream_body("", "q 7 0 0 1 0 0 cm /Im1 Do Q /Fm1 Do /Fm2 Do"),
        stream_body("", "q 7 0 0 1 0 0 cm /Im1 Do Q BT /T3 1 Tf (a) Tj ET"),
        stream_body(image + " /Metadata 16 0 R", "Im1Data"),
        stream_body(image, "Im2Data"),
        stream_body("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "/G1 gs"),
        stream_body(
            "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Im2 9 0 R >> >>",
            "0 0 m"),
        "<< /Type /Annot /Subtype /Link /Rect [20 0 30 10] /A 17 0 R >>",
        "<< /S /JavaScript /JS (app.alert\\(2\\)) >>",
        "<< /Type /Annot /Subtype /Text /Rect [40 0 50 10] /Contents (note) /AA << /PO 13 0 R >> >>",
        "<< /Type /Annot /Subtype /FileAttachment /Rect [60 0 70 10] /FS << /Type /Filespec /F (a.txt) "
        "/EF << /F 18 0 R >> >> >>",
        stream_body("/Type /Metadata /Subtype /XML", "XmpOfTheImage"),
        "<< /S /JavaScript /JS (app.alert\\(3\\)) >>",
        stream_body("/Type /EmbeddedFile", "AttachedBytes"),
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << /a 20 0 "
        "R >> "
        "/Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1] >>",
        stream_body("", "1 0 d0 /G3 gs 0 0 1 1 re f"),
    };
}

struct RedactionHardening : test::OutputTest {
    // The file as written, every stream decoded, from both pages of the source.
    std::string written(bool redacted) {
        SourceHandle source = test::make_source("S", test::pdf_file(source_objects()));
        OutputDocument out = output();
        test::place_page(out, source, 0);
        test::place_page(out, source, 1);
        if (redacted) out.redaction_areas.push_back({0, {{100, 100, 150, 150}}, {}});
        Result<AssembledExport> result = assemble_export(std::move(out));
        EXPECT_TRUE(result.has_value()) << result.error();
        return result ? test::uncompressed_text(result->bytes) : std::string();
    }
};

TEST_F(RedactionHardening, WhatOnlyRemovedDrawingUsedAndActiveContentAreGone) {
    const std::string file = written(true);
    EXPECT_NE(file.find("Im1Data"), std::string::npos);
    // Listed by a form's own resources, drawn by nothing.
    EXPECT_EQ(file.find("Im2Data"), std::string::npos);
    EXPECT_EQ(file.find("/G2"), std::string::npos);
    // Entries of a resource dictionary, not the content that names them.
    EXPECT_NE(file.find("/G1 <<"), std::string::npos);      // used inside the form that has no resources
    EXPECT_NE(file.find("/G3 <<"), std::string::npos);      // and by a glyph of a font without resources
    EXPECT_NE(file.find("/Helvetica"), std::string::npos);  // fonts stay, named or not
    EXPECT_NE(file.find("http://kept.example"), std::string::npos);
    for (const char* gone : {"app.alert", "/JavaScript", "/AA", "AttachedBytes", "XmpOfTheImage"})
        EXPECT_EQ(file.find(gone), std::string::npos) << gone;
}

TEST_F(RedactionHardening, AnOutputWithoutRedactionKeepsEverything) {
    const std::string file = written(false);
    EXPECT_NE(file.find("Im2Data"), std::string::npos);
    EXPECT_NE(file.find("/G2"), std::string::npos);
}

}  // namespace
}  // namespace qv
