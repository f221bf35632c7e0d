// Files made to hurt a reader: cycles, deep and self-drawing forms, huge claims. The report, page text
// and content bounds each end, answer something sane and hold no more than the file gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.hpp"
#include "inspect/content_bounds.hpp"
#include "inspect/page_text.hpp"
#include "inspect/report.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

// An entry without a surrounding dictionary, so that it can be set among other entries of a
// /Resources.
constexpr const char* kFont = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";

// Gives objects 1 to 4: catalog, page tree, page and content. The first three arguments are pasted
// as raw entries into the dictionaries, and whatever a caller pushes next becomes object 5, 6 and
// so on, which is what the references in the cases count on.
std::vector<std::string> page_with(std::string catalog, std::string page, std::string resources,
                                   std::string content) {
    return {"<< /Type /Catalog /Pages 2 0 R " + catalog + " >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + std::string(kFont) + " " +
                resources + " >> /Contents 4 0 R " + page + " >>",
            test::stream_body("", content)};
}

struct Hostile {
    const char* what;
    std::vector<std::string> bodies;
};

// A form that draws itself twice: walked naively, 2^depth forms.
std::vector<std::string> doubling_form() {
    auto bodies = page_with("", "", "/XObject << /X 5 0 R >>", "/X Do");
    bodies.push_back(test::stream_body(
        "/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /X 5 0 R >> " +
            std::string(kFont) + " >>",
        "BT /F1 9 Tf (a) Tj ET /X Do /X Do"));
    return bodies;
}

// Forms nested 300 deep, each drawing the next, the last with invisible text.
std::vector<std::string> deep_forms() {
    auto bodies = page_with("", "", "/XObject << /X 5 0 R >>", "/X Do");
    // The form pushed in step i is object 5 + i and draws object 6 + i: step 0 makes 5, which
    // draws 6, and step 299 makes 304, which draws 305, the body pushed after the loop.
    for (int i = 0; i < 300; ++i)
        bodies.push_back(
            test::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /X " +
                                  std::to_string(6 + i) + " 0 R >> " + kFont + " >>",
                              "/X Do"));
    bodies.push_back(
        test::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 9 9]", "BT /F1 9 Tf 3 Tr (a) Tj ET"));
    return bodies;
}

// Objects 5 to 8 each lead back to themselves: a name tree node and a field that are their own
// kids twice over, an action that follows itself, and an annotation whose /Contents is the
// annotation. The page lists that annotation twice, and its content saves the graphics state three
// times but restores it once.
std::vector<std::string> cycles() {
    auto bodies = page_with(
        "/Names << /JavaScript 5 0 R /EmbeddedFiles 5 0 R >> /AcroForm << /Fields [6 0 R] >> "
        "/OpenAction 7 0 R /Outlines << /Count -9223372036854775807 >>",
        "/Annots [8 0 R 8 0 R]", "", "q q q Q");
    bodies.push_back("<< /Kids [5 0 R 5 0 R] /Names [(n) 1 (m)] >>");
    bodies.push_back("<< /T (f) /Kids [6 0 R 6 0 R] /V (v) >>");
    bodies.push_back("<< /S /URI /Next [7 0 R 7 0 R] >>");
    bodies.push_back("<< /Subtype /Link /A 7 0 R /AA << /E 7 0 R >> /Contents 8 0 R >>");
    return bodies;
}

const Hostile hostile[] = {
    {"form drawing itself twice", doubling_form()},
    {"forms nested 300 deep", deep_forms()},
    {"cycles in every tree and chain", cycles()},
    {"wrong kinds everywhere",
     page_with("/Names 5 /OCProperties << /OCGs 7 /D [1] >> /AcroForm << /Fields << >> >> /Metadata 3 0 R",
               "/Annots 4 0 R /Thumb", "/XObject << /X 4 0 R >> /Properties 9",
               "/OC /Q BDC /X Do EMC EMC EMC")},
};

class HostileFile : public ::testing::TestWithParam<Hostile> {};

void PrintTo(const Hostile& file, std::ostream* out) {
    *out << file.what;
}

TEST_P(HostileFile, EndsWithASaneAnswer) {
    Result<Source> source =
        load_source({"h", "h.pdf", std::nullopt, test::pdf_file(GetParam().bodies), std::nullopt});
    ASSERT_TRUE(source) << source.error();
    const InspectionReport report = build_inspection_report(*source);
    EXPECT_EQ(report.page_count, 1u);
    // These figures are ceilings, not expected counts, so one test serves files that have little
    // in common but their single page.
    EXPECT_LE(report.form_fields.size(), 5000u);
    EXPECT_LE(report.embedded_files.size(), 2000u);
    EXPECT_LE(report.javascript.size(), 2000u);
    // The local string does not hide the namespace: before :: the lookup passes over variables.
    std::string json;
    json::append_json(json, report);
    EXPECT_LE(json.size(), 65536u) << json.substr(0, 2000);

    auto doc = source->open_document();
    ASSERT_TRUE(doc);
    EXPECT_LE(extract_page_text(**doc, source->pages[0].object).size(), 100'000u);
    (void)page_content_box(*source, 0);
}

// googletest takes letters, digits and underscores in a test name and wants no name twice, so two
// cases may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Files, HostileFile, ::testing::ValuesIn(hostile), [](const auto& test_case) {
    std::string name = test_case.param.what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// The field names itself twice as its kid; one entry called f, and not f.f, shows that the walk
// did not enter it again.
TEST(HostileFile, FieldThatIsItsOwnKidIsListedOnce) {
    Result<Source> source = load_source({"h", "h.pdf", std::nullopt, test::pdf_file(cycles()), std::nullopt});
    ASSERT_TRUE(source);
    const InspectionReport report = build_inspection_report(*source);
    ASSERT_EQ(report.form_fields.size(), 1u);
    EXPECT_EQ(report.form_fields[0].first, "f");
}

TEST(HostileFile, InvisibleTextAsDeepAsTheWalkGoesIsFound) {
    // Past the walk's depth the text is not looked for; within it, it is.
    auto shallow = page_with("", "", "/XObject << /X 5 0 R >>", "/X Do");
    // Steps 0 to 9 make objects 5 to 14, so the text lies in object 15, the eleventh form down
    // from the page.
    for (int i = 0; i < 10; ++i)
        shallow.push_back(
            test::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /X " +
                                  std::to_string(6 + i) + " 0 R >> " + kFont + " >>",
                              "/X Do"));
    shallow.push_back(
        test::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 9 9]", "BT /F1 9 Tf 3 Tr (a) Tj ET"));
    Result<Source> source = load_source({"h", "h.pdf", std::nullopt, test::pdf_file(shallow), std::nullopt});
    ASSERT_TRUE(source);
    EXPECT_EQ(build_inspection_report(*source).hidden_text_pages, std::vector<std::uint64_t>{1});
}

}  // namespace
}  // namespace qv
