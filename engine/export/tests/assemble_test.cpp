/*
 * Builds small source PDFs in memory, places their pages in an output document, has
 * assemble_export turn it into bytes, and judges those bytes with outside programs such as qpdf,
 * the poppler tools and Python's zlib. A test first saves its source, then makes an output with
 * its options, places pages and at last hands the output over. That last step moves the output
 * away, so a loop over options builds a new one in every round. Checks of the file's structure go
 * through qpdf's JSON, checks of page order through the extracted text.
 */
#include "export/assemble.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"
#include "writer/tests/fixture_pdf.hpp"

namespace qv {
namespace {

using test::PdfBuilder;

struct AssembleTest : test::OutputTest {
    // Each page carries the text "<id> page <index>", counted from 0, by which later checks
    // recognise it. A caller that passes its own builder can put other entries, such as /Info, in
    // the document, but must do so before this call, because the PDF is saved here.
    static SourceHandle pages(const std::string& id, int count, PdfBuilder* builder = nullptr) {
        PdfBuilder local;
        PdfBuilder& pdf = builder ? *builder : local;
        for (int i = 0; i < count; ++i) pdf.add_page(id + " page " + std::to_string(i));
        return test::make_source(id, pdf.save());
    }

    // Takes the output by value and moves it on, so the caller's object is spent afterwards. A
    // failed assembly is recorded without ending the test, and empty bytes come back.
    static Bytes assembled(OutputDocument out) {
        Result<AssembledExport> result = assemble_export(std::move(out));
        EXPECT_TRUE(result.has_value()) << result.error();
        return result ? std::move(result->bytes) : Bytes{};
    }
};

// In qpdf's JSON the second element of "qpdf" maps names to objects, and a reference is a plain
// string: an /Info of "5 0 R" is looked up as "obj:5 0 R". The trailer must therefore hold /Info
// as a reference, or at() throws. A missing key gives "<absent>", which no real text equals, since
// qpdf marks strings with a prefix such as "u:".
std::string info_entry(const nlohmann::json& file, const std::string& key) {
    const nlohmann::json& objects = file.at("qpdf").at(1);
    const std::string info = objects.at("trailer").at("value").at("/Info");
    const nlohmann::json& dict = objects.at("obj:" + info).at("value");
    return dict.contains(key) ? dict.at(key).get<std::string>() : std::string("<absent>");
}

TEST_F(AssembleTest, OutputWithoutPagesIsRefused) {
    Result<AssembledExport> result = assemble_export(output());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), EngineError::invalid_input("nothing to export"));
}

TEST_F(AssembleTest, StandardSaveUsesObjectStreamsOfAtMostAHundredAndStaysVersion17) {
    // The page dictionaries alone are 150 objects, more than one stream of a hundred can take, so
    // the limit is really put to the test.
    SourceHandle source = pages("S", 150);
    OutputDocument out = output();
    for (int i = 0; i < 150; ++i) test::place_page(out, source, i);
    const Bytes bytes = assembled(std::move(out));
    const std::string text(as_chars(bytes));
    EXPECT_TRUE(text.starts_with("%PDF-1.7"));

    const std::filesystem::path path = test::scratch_file("standard.pdf", bytes);
    EXPECT_EQ(test::run_command("qpdf --check '" + path.string() + "'").status, 0);
    const std::string xref = test::run_command("qpdf --show-xref '" + path.string() + "'").out;
    // Counts the objects in each object stream, keyed by the stream's object number as qpdf prints
    // it for every compressed entry.
    std::map<std::string, int> per_stream;
    const std::regex compressed("compressed; stream = ([0-9]+)");
    for (auto it = std::sregex_iterator(xref.begin(), xref.end(), compressed); it != std::sregex_iterator();
         ++it)
        ++per_stream[(*it)[1]];
    // Without this, an output with no object streams would pass the loop below, which would have
    // nothing to compare.
    ASSERT_GE(per_stream.size(), 2u);
    for (const auto& [stream, count] : per_stream) EXPECT_LE(count, 100) << stream;
    EXPECT_NE(text.find("/XRef"), std::string::npos);
    EXPECT_EQ(test::run_command("pdfinfo '" + path.string() + "' | grep -c '^Pages: *150$'").out, "1\n");
}

// A reader finds page k by counting kids down from the root: with every page under the root, a long
// document cost it a walk along all of them for each page.
TEST_F(AssembleTest, ALongDocumentsPagesHangInATreeOfShortNodesInTheirOrder) {
    SourceHandle source = pages("S", 3);
    OutputDocument out = output();
    constexpr int count = 1100;  // more than one node of nodes, the last ones not full
    for (int i = 0; i < count; ++i) test::place_page(out, source, i % 3);
    const Bytes bytes = assembled(std::move(out));
    const std::filesystem::path path = test::scratch_file("long.pdf", bytes);
    EXPECT_EQ(test::run_command("qpdf --check '" + path.string() + "' >/dev/null").status, 0);

    const nlohmann::json file = test::qpdf_json(bytes);
    const nlohmann::json& objects = file.at("qpdf").at(1);
    // Follows a reference string to the object's value. It returns a reference into the parsed
    // file, which has to outlive every use.
    const auto value = [&](const std::string& ref) -> const nlohmann::json& {
        return objects.at("obj:" + ref).at("value");
    };
    const std::string root = value(objects.at("trailer").at("value").at("/Root")).at("/Pages");
    int depth = 0;
    std::vector<std::string> in_order;
    // Returns the number of pages under a node and notes the deepest level reached, the root being
    // level 0. It is a std::function so that the lambda can call itself by name.
    const std::function<long long(const std::string&, int)> walk = [&](const std::string& node, int level) {
        depth = std::max(depth, level);
        const nlohmann::json& dict = value(node);
        if (dict.at("/Type") == "/Page") {
            in_order.push_back(node);
            return 1LL;
        }
        EXPECT_LE(dict.at("/Kids").size(), 32u) << node;
        long long below = 0;
        for (const std::string kid : dict.at("/Kids")) {
            // The link upwards must match the link downwards, since readers climb /Parent to find
            // inherited attributes.
            EXPECT_EQ(value(kid).at("/Parent"), node) << kid;
            below += walk(kid, level + 1);
        }
        // /Count is the number of pages at any depth below, not of direct kids: the root has to
        // say 1100 though it holds far fewer kids.
        EXPECT_EQ(dict.at("/Count").get<long long>(), below) << node;
        return below;
    };
    EXPECT_EQ(walk(root, 0), count);
    // At 32 kids a node, 1100 pages need 35 lowest nodes, those need 2 nodes above them, and the
    // root holds these 2, which puts the pages at level 3. Up to 32 * 32 = 1024 pages would fit at
    // level 2.
    EXPECT_EQ(depth, 3);
    EXPECT_EQ(test::run_command("pdfinfo '" + path.string() + "' | grep -c '^Pages: *1100$'").out, "1\n");
    // With full nodes, 33 is the first page of the second lowest node and 1025 the first one past
    // the 1024 pages under the first upper node. The source's three pages repeat, so page 1025
    // must read "S page 1", as 1024 % 3 is 1.
    for (const int page : {1, 33, 1025, 1100})
        EXPECT_EQ(test::run_command("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                    " '" + path.string() + "' -")
                      .out.substr(0, 8),
                  "S page " + std::to_string((page - 1) % 3))
            << page;
}

TEST_F(AssembleTest, NoCompressionWritesAClassicTableAndLeavesStreamsAlone) {
    SourceHandle source = pages("S", 2);
    ExportOptions options;
    options.compression.level = CompressionLevel::None;
    OutputDocument out = output(options);
    test::place_page(out, source, 0);
    test::place_page(out, source, 1);
    const Bytes bytes = assembled(std::move(out));
    const std::string text(as_chars(bytes));
    EXPECT_TRUE(text.starts_with("%PDF-1.7"));
    // The newline in front matters: "startxref" also ends in "xref" and stands in files without a
    // classic table.
    EXPECT_NE(text.find("\nxref\n"), std::string::npos);
    EXPECT_EQ(text.find("/ObjStm"), std::string::npos);
    EXPECT_NE(text.find("(S page 1) Tj"), std::string::npos);  // the content was not compressed
    EXPECT_EQ(
        test::run_command("qpdf --check '" + test::scratch_file("none.pdf", bytes).string() + "'").status, 0);
}

// A page with nothing to draw, and one whose source wrote its empty content as a /FlateDecode
// stream of no bytes: readers take a compressed stream without its zlib data for a damaged one.
TEST_F(AssembleTest, EveryCompressedStreamIsWholeEvenWhereItHoldsNothing) {
    // Objects are numbered from 1 by their place in the list: 4 is empty content without a filter,
    // 6 is empty content that claims /FlateDecode, and 7 is an empty form that the first page
    // names.
    const Bytes pdf = test::pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /XObject << /X 7 "
        "0 R >> >> >>",
        test::stream_body("", ""),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>",
        test::stream_body("/Filter /FlateDecode", ""),
        test::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", ""),
    });
    for (const CompressionLevel level : {CompressionLevel::Standard, CompressionLevel::Strong}) {
        SourceHandle source = test::make_source("E", pdf);
        ExportOptions options;
        options.compression.level = level;
        OutputDocument out = output(options);
        test::place_page(out, source, 0);
        test::place_page(out, source, 1);
        const std::filesystem::path path = test::scratch_file("empty.pdf", assembled(std::move(out)));
        const nlohmann::json objects = test::qpdf_json(path).at("qpdf").at(1);
        int checked = 0;
        for (const auto& [key, object] : objects.items()) {
            if (!object.contains("stream")) continue;
            const nlohmann::json& dict = object.at("stream").at("dict");
            // Streams without a filter hold no zlib data, and a filter given as an array is not
            // equal to the name, so both are passed over.
            if (!dict.contains("/Filter") || dict.at("/Filter") != "/FlateDecode") continue;
            // Cuts the object number out of the key: "obj:12 0 R" has its first space at 6, so two
            // characters from position 4 give "12".
            const std::string number = key.substr(4, key.find(' ') - 4);
            // Python's zlib, not the reader that wrote the file, tells whether the data end as zlib data do.
            EXPECT_EQ(test::run_command("qpdf --show-object=" + number + " --raw-stream-data " +
                                        test::quoted(path) +
                                        " | python3 -c 'import sys, zlib; d = zlib.decompressobj(); "
                                        "d.decompress(sys.stdin.buffer.read()); sys.exit(not d.eof)'")
                          .status,
                      0)
                << key;
            ++checked;
        }
        EXPECT_GT(checked, 0);  // the page tree and the catalog are in compressed object streams
    }
}

TEST_F(AssembleTest, ReportCountsPagesAndBytesAndKeepsThePageExportFindings) {
    SourceHandle source = pages("S", 3);
    OutputDocument out = output();
    // Placed in reverse, so that the text order at the end shows that the output follows the
    // placing and not the source.
    test::place_page(out, source, 2);
    test::place_page(out, source, 0);
    out.export_report.issues.push_back({std::nullopt, "outside", "obj-1"});
    Result<AssembledExport> result = assemble_export(std::move(out));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->report.pageCount, 2u);
    EXPECT_EQ(result->report.byteSize, result->bytes.size());
    ASSERT_EQ(result->report.issues.size(), 1u);
    const std::string text =
        test::run_command("pdftotext '" + test::scratch_file("order.pdf", result->bytes).string() + "' -")
            .out;
    EXPECT_LT(text.find("S page 2"), text.find("S page 0"));
}

TEST_F(AssembleTest, InformationTakesTheFirstSourceThenTheEditThenProducerAndDates) {
    PdfBuilder first;
    QPDFObjectHandle info = first.indirect("<< /Title (Contract A) /Author () /Custom (x) >>");
    first.pdf().getTrailer().replaceKey("/Info", info);
    SourceHandle a = pages("A", 1, &first);
    SourceHandle b = pages("B", 1);

    ExportOptions options;
    // A nullopt keeps what the source has, so the title stays "Contract A", while "Lawyer B" takes
    // the place of the source's empty author.
    options.metadata = MetadataEdit{std::nullopt, "Lawyer B", "", std::nullopt};
    OutputDocument out = output(options);
    test::place_page(out, a, 0);
    test::place_page(out, b, 0);
    const nlohmann::json file = test::qpdf_json(assembled(std::move(out)));
    EXPECT_EQ(info_entry(file, "/Title"), "u:Contract A");
    EXPECT_EQ(info_entry(file, "/Author"), "u:Lawyer B");
    EXPECT_EQ(info_entry(file, "/Subject"), "<absent>");
    // An entry of the source's own making is not carried over.
    EXPECT_EQ(info_entry(file, "/Custom"), "<absent>");
    EXPECT_EQ(info_entry(file, "/Producer"), "u:Quirevale");
    // The whole string must match: "D:" and fourteen digits, year to second, with no time zone
    // after them.
    EXPECT_TRUE(std::regex_match(info_entry(file, "/ModDate"), std::regex("u:D:[0-9]{14}")));
    // Neither source has a creation date, so the time of writing serves for both entries.
    EXPECT_EQ(info_entry(file, "/CreationDate"), info_entry(file, "/ModDate"));
}

TEST_F(AssembleTest, SourceCreationDateIsKeptUnlessMetadataIsRemoved) {
    PdfBuilder first;
    first.pdf().getTrailer().replaceKey("/Info",
                                        first.indirect("<< /CreationDate (D:20200101000000) /Title (T) >>"));
    SourceHandle source = pages("S", 1, &first);
    for (bool remove_metadata : {false, true}) {
        ExportOptions options;
        options.sanitize.metadata = remove_metadata;
        OutputDocument out = output(options);
        test::place_page(out, source, 0);
        const nlohmann::json file = test::qpdf_json(assembled(std::move(out)));
        // Each comparison is checked against the flag, so one line covers both rounds: the entry
        // must be there when metadata is kept and must differ or be absent when it is removed.
        EXPECT_EQ(info_entry(file, "/CreationDate") == "u:D:20200101000000", !remove_metadata);
        EXPECT_EQ(info_entry(file, "/Title") == "u:T", !remove_metadata);
        EXPECT_EQ(info_entry(file, "/Producer") == "u:Quirevale", !remove_metadata);
    }
}

// A clean copy must not tell the inspector, or anyone, which program wrote it and when.
TEST_F(AssembleTest, RemovedMetadataLeavesOnlyTheEditedTexts) {
    PdfBuilder first;
    first.pdf().getTrailer().replaceKey("/Info", first.indirect("<< /Author (A) /Producer (P) >>"));
    SourceHandle source = pages("S", 1, &first);
    for (const bool edited : {false, true}) {
        ExportOptions options;
        options.sanitize.metadata = true;
        if (edited) options.metadata = MetadataEdit{"Filed", std::nullopt, std::nullopt, std::nullopt};
        OutputDocument out = output(options);
        test::place_page(out, source, 0);
        const nlohmann::json file = test::qpdf_json(assembled(std::move(out)));
        const nlohmann::json& objects = file.at("qpdf").at(1);
        const nlohmann::json& dict =
            objects.at("obj:" + objects.at("trailer").at("value").at("/Info").get<std::string>()).at("value");
        // Counting the entries catches any key left behind, whatever its name. /Info itself is
        // still expected, as an empty dictionary when nothing was edited.
        EXPECT_EQ(dict.size(), edited ? 1u : 0u);
        EXPECT_EQ(info_entry(file, "/Title") == "u:Filed", edited);
    }
}

TEST_F(AssembleTest, BlankOnlyOutputCopiesNoInformation) {
    OutputDocument out = output();
    // The page is made in the output document itself and not placed from a source, so there is no
    // first source whose information could be taken.
    QPDFObjectHandle page = out.document->makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 100 100] /Resources << >> >>"));
    out.output_pages.push_back({page.getObjGen(), {}, 100, 100, {}});
    const nlohmann::json file = test::qpdf_json(assembled(std::move(out)));
    const nlohmann::json& objects = file.at("qpdf").at(1);
    const nlohmann::json& dict =
        objects.at("obj:" + objects.at("trailer").at("value").at("/Info").get<std::string>()).at("value");
    EXPECT_EQ(dict.size(), 3u);  // Producer, ModDate, CreationDate
}

}  // namespace
}  // namespace qv
