/*
 * Builds small source PDFs with form fields, places chosen pages of them in an output document,
 * assembles it and reads the written file back. FormBuilder makes the sources, the fixture holds
 * the registry and assets that the output is begun with, and field_names and acroform look into
 * qpdf's JSON of the result. Marker texts made from a prefix and a page number show which source
 * and page a surviving piece came from.
 */
#include "export/interactive_form.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "export/assemble.hpp"
#include "writer/tests/fixture_pdf.hpp"

namespace qv {
namespace {

using test::PdfBuilder;

// A form of `pages` pages, each page with one text field "<prefix><page>" of value "<prefix>value<page>",
// and a radio group whose one button on every page shares the group's value.
class FormBuilder {
  public:
    FormBuilder(const std::string& prefix, int pages) {
        // The pages come first, because the fields below refer to them and are added to their
        // annotations.
        for (int i = 0; i < pages; ++i) pdf_.add_page(prefix + " page " + std::to_string(i));
        QPDFObjectHandle fields = QPDFObjectHandle::newArray();
        for (int i = 0; i < pages; ++i) {
            // Field and widget are one dictionary here, so the same object is listed both in the
            // page's annotations and in the form's /Fields.
            QPDFObjectHandle field = pdf_.indirect("<< /FT /Tx /Subtype /Widget /Rect [0 0 100 20] >>");
            field.replaceKey("/T", QPDFObjectHandle::newString(prefix + std::to_string(i)));
            field.replaceKey("/V", QPDFObjectHandle::newString(prefix + "value" + std::to_string(i)));
            field.replaceKey("/P", pdf_.page(i));
            pdf_.add_annotation(i, field);
            fields.appendItem(field);
        }
        QPDFObjectHandle group = pdf_.indirect("<< /FT /Btn /Ff 49152 /V /On >>");
        group.replaceKey("/T", QPDFObjectHandle::newString(prefix + "choice"));
        QPDFObjectHandle kids = QPDFObjectHandle::newArray();
        for (int i = 0; i < pages; ++i) {
            QPDFObjectHandle button = pdf_.indirect("<< /Subtype /Widget /Rect [0 0 10 10] /AS /On >>");
            // The button has no /T or /FT of its own and takes them from the group, so /Parent
            // here and /Kids below must both be set.
            button.replaceKey("/Parent", group);
            // A text unique to each button, so that a test can search the file for the button of a
            // dropped page.
            button.replaceKey("/TU", QPDFObjectHandle::newString(prefix + "button" + std::to_string(i)));
            pdf_.add_annotation(i, button);
            kids.appendItem(button);
        }
        group.replaceKey("/Kids", kids);
        fields.appendItem(group);
        QPDFObjectHandle form =
            QPDFObjectHandle::parse("<< /DA (/Helv 0 Tf 0 g) /XFA [ (datasets) null ] >>");
        // A stream has to be an indirect object and cannot be written inside the parsed text, so
        // the null holds its place until now.
        form.getKey("/XFA").setArrayItem(1, pdf_.pdf().newStream("<data>" + prefix + "xfavalue</data>"));
        // The prefix makes each form's /DA different, which shows whose entry a merged form kept.
        form.replaceKey("/DA", QPDFObjectHandle::newString("/" + prefix + "Helv 0 Tf 0 g"));
        form.replaceKey("/Fields", fields);
        form.replaceKey("/CO", QPDFObjectHandle::newArray(std::vector{fields.getArrayItem(0)}));
        // Unparsing writes the indirect fields as references by number, so the text must be parsed
        // again into the same document for them to resolve.
        pdf_.pdf().getRoot().replaceKey("/AcroForm", pdf_.indirect(form.unparse()));
    }

    SourceHandle source(const std::string& id) { return test::make_source(id, pdf_.save()); }

  private:
    PdfBuilder pdf_;
};

struct InteractiveFormTest : testing::Test {
    SourceRegistry registry;
    AssetStore assets;

    OutputDocument output(ExportOptions options = {}) {
        return begin_output(registry, assets, std::move(options));
    }

    // Uses up the output document. A failure is recorded and gives empty bytes instead of reading
    // a missing value, so the caller goes on with an empty file.
    static Bytes assembled(OutputDocument out) {
        Result<AssembledExport> result = assemble_export(std::move(out));
        EXPECT_TRUE(result.has_value()) << result.error();
        return result ? std::move(result->bytes) : Bytes{};
    }
};

// Sorted, so that expectations do not depend on field order. Duplicates stay: a radio group is
// listed once for each of its buttons.
std::vector<std::string> field_names(const nlohmann::json& file) {
    std::vector<std::string> names;
    for (const nlohmann::json& field : file.at("acroform").at("fields"))
        names.push_back(field.at("fullname"));
    std::ranges::sort(names);
    return names;
}

// Returns a reference into the given JSON, or to a static null when the catalog has no form. The
// caller must keep the parsed file in a variable; a temporary would leave the reference dangling.
const nlohmann::json& acroform(const nlohmann::json& file) {
    const nlohmann::json& objects = file.at("qpdf").at(1);
    const nlohmann::json& catalog =
        objects.at("obj:" + objects.at("trailer").at("value").at("/Root").get<std::string>()).at("value");
    // A const json's operator[] on a missing key reads past the end of its map: look it up.
    static const nlohmann::json none;
    const auto form = catalog.find("/AcroForm");
    return form == catalog.end() ? none : *form;
}

TEST_F(InteractiveFormTest, FieldOfDroppedPageIsNotInTheFile) {
    SourceHandle source = FormBuilder("f", 3).source("S");
    OutputDocument out = output();
    test::place_page(out, source, 0);
    test::place_page(out, source, 2);
    const Bytes bytes = assembled(std::move(out));
    const nlohmann::json file = test::qpdf_json(bytes);
    // Three buttons were made and two pages placed, so the group's name is listed twice.
    EXPECT_EQ(field_names(file), (std::vector<std::string>{"f0", "f2", "fchoice", "fchoice"}));
    const std::string text = test::uncompressed_text(bytes);
    EXPECT_NE(text.find("fvalue0"), std::string::npos);
    EXPECT_NE(text.find("fvalue2"), std::string::npos);
    EXPECT_EQ(text.find("fvalue1"), std::string::npos);
    EXPECT_EQ(text.find("fbutton1"), std::string::npos);   // the radio button of the dropped page
    EXPECT_EQ(text.find("fxfavalue"), std::string::npos);  // XFA holds every page's data
    // qpdf exits with 0 only if it found neither errors nor warnings, so leftover damage from the
    // dropped field would fail here.
    EXPECT_EQ(
        test::run_command("qpdf --check '" + test::scratch_file("form.pdf", bytes).string() + "'").status, 0);
}

TEST_F(InteractiveFormTest, FormsOfTwoSourcesMergeUnderTheFirstOnesEntries) {
    SourceHandle a = FormBuilder("a", 1).source("A"), b = FormBuilder("b", 1).source("B");
    OutputDocument out = output();
    test::place_page(out, a, 0);
    test::place_page(out, b, 0);
    const nlohmann::json file = test::qpdf_json(assembled(std::move(out)));
    EXPECT_EQ(field_names(file), (std::vector<std::string>{"a0", "achoice", "b0", "bchoice"}));
    const nlohmann::json& form = acroform(file);
    // "u:" is the mark qpdf's JSON puts before a text string; the rest is the /DA of source a,
    // whose page was placed first.
    EXPECT_EQ(form.at("/DA"), "u:/aHelv 0 Tf 0 g");
    EXPECT_TRUE(form.contains("/XFA"));  // every page of the first form is here and nothing was redacted
    // Each source form has a /CO of one entry, so a size of 1 shows that the two lists were not
    // joined.
    EXPECT_EQ(form.at("/CO").size(), 1u);
}

TEST_F(InteractiveFormTest, NoFormWhenFormsAreRemovedOrFlattened) {
    SourceHandle source = FormBuilder("f", 1).source("S");
    // Round 0 removes the forms by sanitizing, round 1 by flattening; both must leave the catalog
    // without a form.
    for (int which = 0; which < 2; ++which) {
        ExportOptions options;
        (which == 0 ? options.sanitize.forms : options.flatten_forms) = true;
        OutputDocument out = output(options);
        test::place_page(out, source, 0);
        // qpdf's own reading of forms stumbles on widgets without a form, which the page export
        // would have removed; the objects are enough here.
        const nlohmann::json file = test::qpdf_json(assembled(std::move(out)), "qpdf");
        EXPECT_FALSE(acroform(file).is_object()) << which;
    }
}

TEST_F(InteractiveFormTest, CalculationOrderGoesWithScripts) {
    SourceHandle source = FormBuilder("f", 1).source("S");
    ExportOptions options;
    options.sanitize.javascript = true;
    OutputDocument out = output(options);
    test::place_page(out, source, 0);
    const nlohmann::json file = test::qpdf_json(assembled(std::move(out)));
    EXPECT_FALSE(acroform(file).contains("/CO"));
    // The text field and the radio button are still listed. This shows that the form itself was
    // kept, since /CO would be missing from an absent form too.
    EXPECT_EQ(field_names(file).size(), 2u);
}

}  // namespace
}  // namespace qv
