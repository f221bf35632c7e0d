// PDF/A exports checked by an archival validator that is not ours: PDFBox's Preflight, run once over
// a few exports. Preflight checks PDF/A-1b, which is stricter than the PDF/A-2b we write in a few
// rules; the findings of those rules are left out, each with the reason it does not hold for 2b.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "export/export_document.hpp"
#include "export/tests/support.hpp"

namespace qv {
namespace {

using namespace qv::testing;

namespace fs = std::filesystem;

constexpr const char* preflight_jars[] = {"preflight",       "pdfbox2",          "fontbox2", "xmpbox",
                                          "commons-logging", "javax.activation", "jaxb-api"};

// The class path of Preflight as Debian installs it; empty when Java or a jar is missing.
std::string preflight_class_path() {
    if (run("command -v java").empty()) return {};
    std::string path;
    for (const char* jar : preflight_jars) {
        const fs::path file = fs::path("/usr/share/java") / (std::string(jar) + ".jar");
        if (!fs::exists(file)) return {};
        path += (path.empty() ? "" : ":") + file.string();
    }
    return path;
}

struct Finding {
    std::string code;
    std::string details;
};

// The rules of PDF/A-1b that PDF/A-2b relaxes, as a finding's code and the start of its details.
struct Relaxed {
    const char* code;
    const char* details;  // empty: every finding of the code
};
constexpr Relaxed relaxed_in_2b[] = {
    // PDF/A-2 is based on PDF 1.7: cross-reference streams and object streams are allowed.
    {"1.4", "Trailer Syntax error, /XRef cross reference streams"},
    // PDF 1.7's filters (JPXDecode among them) and its wider ranges of numbers.
    {"1.2.12", ""},
    {"1.0.6", ""},
    // Transparency, soft masks and blend modes are allowed.
    {"2.2", ""},
    {"2.2.", ""},
    // Font subsets need no CIDSet or CharSet.
    {"3.1.11", ""},
    {"3.1.4", ""},
    // Annotations may set an opacity; pop-ups need no flags; Watermark annotations are allowed.
    {"5.3.2", ""},
    {"5.2.1", "Forbidden field in an annotation definition, The subtype isn't authorized : Watermark"},
    {"5.1", "Missing field in an annotation definition, A mandatory field for the Popup"},
    // Soft masks, constant opacity and blend modes in graphics states are allowed.
    {"4.1", ""},
    {"4.1.", ""},
    // The metadata names part 2, which a part-1 validator refuses.
    {"7.11.2", "Error on MetaData, part must be"},
};

bool relaxed(const Finding& finding) {
    for (const Relaxed& rule : relaxed_in_2b) {
        const std::string code = rule.code;
        const bool code_matches = code.ends_with('.') ? finding.code.starts_with(code) : finding.code == code;
        if (code_matches && finding.details.starts_with(rule.details)) return true;
    }
    return false;
}

std::string unescaped(std::string text) {
    for (const auto& [entity, plain] :
         {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string_view(entity).size(), plain);
    return text;
}

// Preflight's findings for each file, by the file's name, from one run of the validator over all of
// them (its start-up takes seconds); a file it has no verdict on has no entry.
std::map<std::string, std::vector<Finding>> preflight(const std::string& class_path,
                                                      const std::vector<fs::path>& files) {
    const fs::path list = scratch("preflight-files.txt");
    {
        std::ofstream out(list);
        for (const fs::path& file : files) out << file.string() << "\n";
    }
    const fs::path report = list.string() + ".preflight.xml";
    fs::remove(report);
    run("java -cp " + quoted(fs::path(class_path)) + " org.apache.pdfbox.preflight.Validator_A1b xml group " +
        quoted(list) + " 2>&1");
    const std::string xml = run("cat " + quoted(report));
    std::map<std::string, std::vector<Finding>> found;
    static const std::regex file(R"re(<preflight name="([^"]*)">([\s\S]*?)</preflight>)re");
    static const std::regex error(R"re(<code>([^<]*)</code>\s*<details>([^<]*)</details>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), file); it != std::sregex_iterator(); ++it) {
        std::vector<Finding>& findings = found[unescaped((*it)[1])];
        const std::string body = (*it)[2];
        for (auto e = std::sregex_iterator(body.begin(), body.end(), error); e != std::sregex_iterator(); ++e)
            findings.push_back({(*e)[1], unescaped((*e)[2])});
    }
    return found;
}

std::string page_file(const std::string& resources, const std::string& content,
                      std::vector<std::string> more = {}, const std::string& page_extra = "") {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources " + resources + " /Contents 4 0 R " +
            page_extra + " >>",
        fixture::stream("", content),
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return std::string(as_chars(fixture::pdf_file(objects)));
}

// Standard fonts named without a program, in StandardEncoding, in WinAnsiEncoding and with
// differences of their own, a TrueType font whose widths are not its face's, and fonts no standard
// name covers: a simple one with its widths and a CID font whose codes read through its ToUnicode.
std::string unembedded_fonts_page() {
    std::string widths;
    for (int code = 32; code <= 126; ++code) widths += " " + std::to_string(400 + code);
    return page_file(
        "<< /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 8 0 R /F5 9 0 R >> >>",
        "BT /F1 14 Tf 10 150 Td (Times, it's `quoted') Tj /F2 14 Tf 0 -30 Td (Helvetica bold \\351) Tj "
        "/F3 14 Tf 0 -30 Td (Courier \\001) Tj /F4 14 Tf 0 -30 Td (Calibri, as wide as it says) Tj "
        "/F5 14 Tf 0 -30 Td <000100020003> Tj ET",
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
         "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding /FirstChar 32 "
         "/LastChar 34 /Widths [100 100 100] >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding << /Type /Encoding /Differences [1 "
         "/bullet] >> >>",
         "<< /Type /Font /Subtype /TrueType /BaseFont /Calibri /Encoding /WinAnsiEncoding /FirstChar 32 "
         "/LastChar 126 /Widths [" +
             widths +
             "] /FontDescriptor << /Type /FontDescriptor /FontName /Calibri "
             "/Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 750 /Descent -250 /CapHeight 650 "
             "/StemV 80 >> >>",
         "<< /Type /Font /Subtype /Type0 /BaseFont /Cambria /Encoding /Identity-H /DescendantFonts [10 0 R] "
         "/ToUnicode 11 0 R >>",
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cambria /CIDSystemInfo << /Registry (Adobe) "
         "/Ordering (Identity) /Supplement 0 >> /DW 500 /W [1 [610 480 270]] /FontDescriptor << /Type "
         "/FontDescriptor /FontName /Cambria /Flags 6 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 750 "
         "/Descent -250 /CapHeight 650 /StemV 80 >> >>",
         fixture::stream("",
                         "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                         "1 begincodespacerange <0000> <FFFF> endcodespacerange 3 beginbfchar <0001> <0043> "
                         "<0002> <0061> <0003> <006C> endbfchar endcmap end end")});
}

// CMYK painting everywhere it can be given: operators, a named space, a palette and image samples.
std::string cmyk_page() {
    std::string samples;
    for (int i = 0; i < 16; ++i) samples += std::string{char(i * 16), char(200), char(0), char(i * 8)};
    return page_file(
        "<< /ColorSpace << /CS0 /DeviceCMYK /CS1 [/Indexed /DeviceCMYK 1 <00000000FF00FF00>] >> "
        "/XObject << /Im1 5 0 R /Fm1 6 0 R >> >>",
        "0 0 0 1 k 10 10 50 50 re f 1 0 0 0 K 4 w 70 10 50 50 re S /CS0 cs 0 1 1 0 sc 130 10 50 50 re f "
        "/CS1 cs 1 sc 190 10 50 50 re f /DeviceCMYK CS 0 0 1 0 SC 10 70 m 290 70 l S "
        "q 80 0 0 80 10 100 cm /Im1 Do Q /Fm1 Do",
        {fixture::stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceCMYK "
                         "/BitsPerComponent 8",
                         samples),
         fixture::stream("/Type /XObject /Subtype /Form /BBox [0 0 300 200]",
                         "0.2 0.3 0.4 0 k 200 100 80 80 re f")});
}

// A form: a text field and a check box with their appearances, whose fonts the form's resources
// name without programs, and a Helvetica in an encoding of its own (as form writers give it).
std::string form_page() {
    return page_file(
        "<< >>", "",
        {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Dana) /Rect [10 150 200 180] /DA (/Helv 12 "
         "Tf 0 g) "
         "/AP << /N 8 0 R >> /F 4 >>",
         "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [10 100 30 120] "
         "/AP << /N << /Yes 9 0 R /Off 10 0 R >> /D << /Yes 9 0 R /Off 10 0 R >> >> /F 4 >>",
         "<< /Fields [5 0 R 6 0 R] /DR << /Font << /Helv 11 0 R >> >> /DA (/Helv 0 Tf 0 g) /NeedAppearances "
         "true >>",
         fixture::stream(
             "/Type /XObject /Subtype /Form /BBox [0 0 190 30] /Resources << /Font << /Helv 11 0 R >> >>",
             "/Tx BMC BT /Helv 12 Tf 0 g 2 10 Td (Dana \\351) Tj ET EMC"),
         fixture::stream(
             "/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /Font << /Helv 11 0 R >> >>",
             "BT /Helv 14 Tf 0 g 4 4 Td (X) Tj ET"),
         fixture::stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", ""),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 12 0 R >>",
         "<< /Type /Encoding /Differences [24 /breve /caron /circumflex /dotaccent /hungarumlaut /ogonek "
         "/ring "
         "/tilde 39 /quotesingle 96 /grave 128 /bullet /dagger] >>"},
        "/Annots [5 0 R 6 0 R]");
}

class ArchiveValidation : public ExportTest {};

TEST_F(ArchiveValidation, PreflightFindsNoFaultOfAPdfA2bRuleInOurExports) {
    const std::string class_path = preflight_class_path();
    if (class_path.empty())
        GTEST_SKIP() << "Java or PDFBox's Preflight is not installed (tools/install-deps installs them)";

    struct Case {
        const char* name;
        std::string pdf;  // empty: a blank page with text of ours
    };
    const Case cases[] = {
        {"plain", ""},
        {"form", form_page()},
        {"cmyk", cmyk_page()},
        {"unembedded", unembedded_fonts_page()},
    };
    ExportOptions archive;
    archive.pdfa = true;
    std::vector<fs::path> written;
    for (const Case& c : cases) {
        DocumentModel document;
        if (c.pdf.empty()) {
            PageModel page = blank_page(300, 200);
            TextObject text;
            text.props.text = "Plain page, our own font: \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";
            text.props.style.font_id = "liberationsans-regular.ttf#0";
            text.props.style.font_size = 14;
            Obj object;
            object.id = "t";
            object.box = Rect{10, 10, 280, 60};
            object.body = text;
            page.objects.push_back(object);
            document = document_of({page});
        } else {
            const std::string id = add_source(registry, Bytes(c.pdf.begin(), c.pdf.end()), c.name);
            document = document_of({source_page(id, 0)});
        }
        const fs::path path = scratch(std::string("archive-") + c.name + ".pdf");
        fs::remove(path);
        const auto result = export_document_file(document, archive, path, {registry, assets});
        ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error();
        EXPECT_TRUE(result->report.warnings.empty()) << c.name << ": " << result->report.warnings.front();
        EXPECT_TRUE(result->report.issues.empty()) << c.name << ": " << result->report.issues.front().detail;
        EXPECT_TRUE(qpdf_accepts(path)) << c.name;
        written.push_back(path);
    }

    const auto found = preflight(class_path, written);
    for (const fs::path& file : written) {
        const auto verdict = found.find(file.filename().string());
        ASSERT_NE(verdict, found.end()) << "Preflight gave no verdict on " << file.filename();
        for (const Finding& finding : verdict->second)
            EXPECT_TRUE(relaxed(finding))
                << file.filename() << ": " << finding.code << " " << finding.details;
    }
}

}  // namespace
}  // namespace qv
