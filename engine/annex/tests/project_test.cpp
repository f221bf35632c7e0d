/*
 * Pins down how annex input is read from JSON and how the report is written back. Texts go through
 * one helper that parses and then reads them as a row, a project or a whole input. Good texts are
 * compared field by field, bad ones by their exact message, so rewording a reader error breaks
 * these tests. The last test goes the other way: it writes a report as JSON, then takes a preview
 * frame apart again to check its length, text and PDF bytes.
 */
#include <gtest/gtest.h>

#include <utility>

#include "annex/project.hpp"
#include "annex/report.hpp"

namespace qv {
namespace {

template <typename T>
json::Read<T> read(std::string_view text) {
    // The text must be well-formed JSON: a parse failure stops at this value() and never comes
    // back as a Read error, so the messages compared below come from the reading step alone.
    return json::read_json<T>(json::parse_json_value(text).value());
}

TEST(AnnexInput, ShortFormsTakeTheDefaults) {
    // The array form fills fields by position. Two elements give id and kind, and the other nine
    // of the eleven keep their defaults.
    const AnnexRow row = read<AnnexRow>(R"(["r1","file"])").value();
    EXPECT_EQ(row.id, "r1");
    EXPECT_EQ(row.kind, AnnexRowKind::File);
    EXPECT_TRUE(row.include && row.in_toc && row.numbered);
    EXPECT_FALSE(row.doc_id || row.cover || row.stamp);
    EXPECT_TRUE(row.title.empty() && row.page_ranges.empty() && row.label_override.empty());

    // An enum may also be written as a map with one key and null content. A null docId is
    // accepted, and the unknown key "x" is skipped.
    const AnnexRow group =
        read<AnnexRow>(R"({"id":"g","kind":{"group":null},"docId":null,"cover":false,"x":[]})").value();
    EXPECT_EQ(group.kind, AnnexRowKind::Group);
    EXPECT_TRUE(group.numbered);
    // An optional tests true once it holds a value, even false, so the comparison is with a filled
    // optional: a cover set to false must stay distinct from one left out.
    EXPECT_EQ(group.cover, std::optional<bool>(false));

    const AnnexProject project = read<AnnexProject>(R"({"rows":[]})").value();
    EXPECT_TRUE(project.name.empty());
    EXPECT_EQ(project.settings, default_annex_settings());
    EXPECT_EQ(read<AnnexProject>(R"(["n",[],{"stamp":true}])").value().settings.stamp, true);

    const AnnexInput input = read<AnnexInput>(R"({"project":{"rows":[["a","toc"]]},"docs":{}})").value();
    ASSERT_EQ(input.project.rows.size(), 1U);
    EXPECT_EQ(input.project.rows[0].kind, AnnexRowKind::Toc);
    EXPECT_TRUE(input.docs.empty());
}

TEST(AnnexInput, AnswersTheReadersTexts) {
    // Null is refused for include and title, unlike docId above, and an enum name must match in
    // case.
    const std::pair<std::string_view, std::string_view> rows[] = {
        {R"({"id":"r","kind":"file","include":null})", "invalid type: null, expected a boolean"},
        {R"({"id":"r","kind":"file","title":null})", "invalid type: null, expected a string"},
        {R"({"id":"r","kind":"File"})", "unknown variant `File`, expected one of `file`, `toc`, `group`"},
        {R"({"id":"r","kind":{"toc":null,"file":null}})",
         "invalid value: map, expected map with a single key"},
        {R"({"id":"r","kind":7})", "invalid type: integer `7`, expected string or map"},
        {R"({"kind":"file"})", "missing field `id`"},
        {R"({"id":"r"})", "missing field `kind`"},
        {"[]", "invalid length 0, expected struct AnnexRow with 11 elements"},
        {R"(["r"])", "invalid length 1, expected struct AnnexRow with 11 elements"},
        {R"(["r","file","",true,true,true,null,"","",null,null,1])",
         "invalid length 12, expected fewer elements in array"},
        {"true", "invalid type: boolean `true`, expected struct AnnexRow"},
    };
    for (const auto& [text, expected] : rows) {
        // The assertion after this ends the test before error() could be asked of a successful
        // read, and prints the text that was wrongly accepted.
        auto result = read<AnnexRow>(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().message, expected) << text;
    }
    // The reported length is the position of the first required element that is absent. The name
    // has a default, so both [] and ["name"] get past position 0 and fail at rows, with length 1.
    const std::pair<std::string_view, std::string_view> projects[] = {
        {"{}", "missing field `rows`"},
        {"[]", "invalid length 1, expected struct AnnexProject with 3 elements"},
        {R"(["name"])", "invalid length 1, expected struct AnnexProject with 3 elements"},
        {R"(["n",[],{},1])", "invalid length 4, expected fewer elements in array"},
        {R"({"rows":{}})", "invalid type: map, expected a sequence"},
        {R"({"rows":[],"settings":null})", "invalid type: null, expected struct AnnexSettings"},
    };
    for (const auto& [text, expected] : projects) {
        auto result = read<AnnexProject>(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().message, expected) << text;
    }
    const std::pair<std::string_view, std::string_view> inputs[] = {
        {"{}", "missing field `project`"},
        {R"({"project":{"rows":[]}})", "missing field `docs`"},
        // Keys are read in byte order, so `docs` is found wrong before `project`.
        {R"({"project":3,"docs":[]})", "invalid type: sequence, expected a map"},
        {R"({"project":{"rows":[]},"docs":{"d":{}}})", "missing field `id`"},
        {R"([{"rows":[]}])", "invalid length 1, expected struct AnnexInput with 2 elements"},
        {"null", "invalid type: null, expected struct AnnexInput"},
    };
    for (const auto& [text, expected] : inputs) {
        auto result = read<AnnexInput>(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().message, expected) << text;
    }
}

TEST(AnnexReport, WritesTheKeysInOrderAndFramesThePreview) {
    AnnexReport report;
    report.page_count = 3;
    report.byte_size = 10;
    // The two empty optionals are the cover page and the displayed first page; they must appear as
    // null keys, not be dropped.
    report.placements.push_back({"r1", "1", "נספח 1", "a", std::nullopt, 0, 3, std::nullopt});
    report.issues.push_back({std::nullopt, "font", "x"});
    const std::string text = json::to_json(report);
    EXPECT_EQ(
        text,
        R"({"pageCount":3,"byteSize":10,"placements":[{"rowId":"r1","label":"1","fullLabel":"נספח 1",)"
        R"("title":"a","coverPage":null,"firstPage":0,"pageCount":3,"displayFirst":null}],"tocPages":0,)"
        R"("parts":[],"warnings":[],"redactedPages":[],"verify":[],"issues":[{"page":null,"code":"font",)"
        R"("detail":"x"}],"crossLinks":0})");
    EXPECT_EQ(json::to_json(PreflightIssue{PreflightSeverity::Warning, std::nullopt, "blankPage", ""}),
              R"({"severity":"warning","rowId":null,"code":"blankPage","detail":""})");

    const Bytes pdf = {'%', 'P', 'D', 'F'};
    const Bytes framed = frame_preview(report, pdf);
    // The frame is four length bytes, the JSON, then the PDF. Stopping on a wrong size keeps the
    // reads below within the buffer.
    ASSERT_EQ(framed.size(), 4 + text.size() + pdf.size());
    // The length is little-endian: 300 would be stored as 44, 1, 0, 0. It counts bytes, not
    // characters, so each Hebrew letter in the label adds two.
    const std::uint32_t length = framed[0] | framed[1] << 8 | framed[2] << 16 | framed[3] << 24;
    EXPECT_EQ(length, text.size());
    EXPECT_EQ(std::string(framed.begin() + 4, framed.begin() + 4 + length), text);
    EXPECT_EQ(Bytes(framed.begin() + 4 + length, framed.end()), pdf);
}

}  // namespace
}  // namespace qv
