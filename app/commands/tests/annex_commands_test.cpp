/*
 * Sends JSON calls for the annex commands through `answer` and compares the replies, shown as
 * text, and the files left in the scratch folder. The fixture holds one AppState and builds the
 * bundle description as JSON text; a document that comes from a PDF must first be put into the
 * state's source registry, under the id its pages name. The export tests follow a two-step
 * protocol: a call without leave to replace may write nothing and answer with the files in its
 * way, and a second call with `replace` then writes. Steps within such a test therefore depend on
 * the files the earlier steps left.
 */
#include "commands/annex_commands.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "commands/tests/test_support.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

using namespace testing_support;

namespace fs = std::filesystem;

// GoogleTest makes a new fixture for each test, so sources registered in one test are not there in
// the next. Files on disk do outlive the fixture, which is why SetUp clears them.
class AnnexCommands : public ::testing::Test {
  protected:
    // The constructor just stores this path and starts opening an empty list of files; it makes no
    // folder.
    AppState state{"/data", {}};

    // What an earlier run left would stand in the way of the replace question.
    void SetUp() override {
        // Removes the entries, subfolders with their content included, and keeps the scratch
        // folder itself.
        for (const auto& entry : fs::directory_iterator(test::scratch_dir())) fs::remove_all(entry.path());
    }

    // An input of `count` one-page documents; heavy ones come from sources of noise.
    std::string input(int count, bool heavy, const std::string& settings = "{}") {
        // The two strings grow side by side and are tied by id: for i = 1, row "r1" names docId
        // "d1", and `docs` gets the key "d1" with the same id inside. The comma goes before each
        // element but the first, so a count of 1 gives no stray comma.
        std::string rows, docs;
        for (int i = 0; i < count; ++i) {
            const std::string id = "d" + std::to_string(i);
            std::string source = R"({"kind":"blank","width":200,"height":200})";
            if (heavy) {
                // The id given here is the `sourceId` written into the page below, so the command
                // can find the source in the registry. The check is an EXPECT because GoogleTest's
                // ASSERT macros return without a value and cannot stand in a function that returns
                // a string.
                auto loaded = load_source({id, id + ".pdf", std::nullopt, test::heavy_page(i), std::nullopt});
                EXPECT_TRUE(loaded);
                source_registry_insert(state.shared()->sources, std::move(*loaded));
                source = R"({"kind":"pdf","sourceId":")" + id + R"(","pageIndex":0})";
            }
            // The title starts with "=" on purpose: spreadsheets take such a cell for a formula,
            // and the index test checks how it is written.
            rows += std::string(i ? "," : "") + R"({"id":"r)" + std::to_string(i) +
                    R"(","kind":"file","title":"=t)" + std::to_string(i) + R"(","docId":")" + id + R"("})";
            docs += std::string(i ? "," : "") + "\"" + id + R"(":{"id":")" + id +
                    R"(","name":"n","pages":[{"id":"p","source":)" + source + "}]}";
        }
        // `settings` is pasted in as raw JSON, so a caller passes a whole object, braces included.
        return R"({"project":{"name":"b","rows":[)" + rows + R"(],"settings":)" + settings + R"(},"docs":{)" +
               docs + "}}";
    }

    // Runs annex_export and returns its parsed reply. `in` and `replace` are raw JSON text; a null
    // `replace` leaves the key out altogether, which is the call that asks before replacing.
    nlohmann::json export_to(const fs::path& target, const std::string& in, bool csv,
                             const char* replace = nullptr) {
        // The object stays open here so that `replace` can be added; the closing brace comes with
        // the call.
        std::string arguments =
            R"({"input":)" + in + R"(,"path":")" + target.string() + R"(","csv":)" + (csv ? "true" : "false");
        if (replace) arguments += std::string(R"(,"replace":)") + replace;
        const std::string shown = show(answer(state, json_call("annex_export", arguments + "}")));
        // Searching backwards from position 0 can match at the very start alone, so this tests for
        // a prefix; the word "error" deeper in a report does no harm.
        EXPECT_EQ(shown.rfind("error", 0), std::string::npos) << shown;
        // An error text is not JSON and would make parse throw, so a null value is returned once
        // the failure is recorded.
        return shown.rfind("error", 0) == 0 ? nlohmann::json() : nlohmann::json::parse(shown);
    }
};

TEST_F(AnnexCommands, PreflightAnswersItsFindings) {
    // The row is written as an array, id first and then kind, where the next case uses an object;
    // both forms are read. A table of contents alone leaves the bundle without documents, a
    // finding that belongs to no row, hence the null rowId.
    EXPECT_EQ(show(answer(
                  state,
                  json_call("annex_preflight",
                            R"({"input":{"project":{"rows":[["t","toc"]]},"docs":{}},"checkBlank":false})"))),
              R"([{"severity":"error","rowId":null,"code":"noDocuments","detail":""}])");
    const std::string doc =
        R"({"id":"d","name":"","pages":[{"id":"p","source":{"kind":"blank","width":100,"height":100}}]})";
    // One row earns two findings, for its lacking title and for its blank page. The reply is
    // compared as text, so the order of findings and of their keys counts too.
    EXPECT_EQ(
        show(answer(
            state,
            json_call("annex_preflight",
                      R"({"input":{"project":{"rows":[{"id":"r","kind":"file","docId":"d"}]},"docs":{"d":)" +
                          doc + R"(}},"checkBlank":true})"))),
        R"([{"severity":"warning","rowId":"r","code":"noTitle","detail":""},)"
        R"({"severity":"warning","rowId":"r","code":"blankPage","detail":"1"}])");
}

TEST_F(AnnexCommands, MalformedInputIsRefusedBeforeAnyWork) {
    // Kinds are matched with their case, so `File` is refused. In the second case `input` is
    // sound, so the fault named is the next key, `checkBlank`. The third shows that a number in
    // quotes is not converted.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"input":{"project":{"rows":[{"id":"r","kind":"File"}]},"docs":{}},"checkBlank":false})",
         "error: invalid args `input` for command `annex_preflight`: unknown variant `File`, expected one of "
         "`file`, `toc`, `group`"},
        {R"({"input":{"project":{"rows":[]},"docs":{}}})",
         "error: invalid args `checkBlank` for command `annex_preflight`: command annex_preflight missing "
         "required "
         "key checkBlank"},
        {R"({"input":{"project":{"rows":[],"settings":{"splitMb":"5"}},"docs":{}},"checkBlank":false})",
         R"(error: invalid args `input` for command `annex_preflight`: invalid type: string "5", expected f32)"},
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(show(answer(state, json_call("annex_preflight", arguments))), expected) << arguments;
}

TEST_F(AnnexCommands, TextSettingsBeyondTheirBoundsAreRefusedByName) {
    // Unexpanded, this is 700 characters and within the bound. With a 100-letter prefix in every
    // label it grows past 10,000, so the check has to look at the expanded text.
    std::string labels;
    for (int i = 0; i < 100; ++i) labels += "{label}";
    // These 180 characters are refused although the bundle has two pages and real page numbers
    // would take one digit. Passing 1000 with 60 placeholders takes about 17 characters for each,
    // so the check reckons with a far wider number than the real one.
    std::string numbers;
    for (int i = 0; i < 60; ++i) numbers += "{n}";
    const std::string long_prefix(80'000, 'x');
    // The first case breaks two bounds at once, and the answer names the prefix, so its own length
    // is checked before the stamp is expanded. The title of 1001 letters is one past its bound.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"labelPrefix":")" + long_prefix + R"(","stampText":")" + labels + R"(","stamp":true})",
         "the setting `labelPrefix` is longer than 1000 characters"},
        {R"({"labelPrefix":")" + std::string(100, 'x') + R"(","stampText":")" + labels + R"(","stamp":true})",
         "the setting `stampText` expands to more than 1000 characters"},
        {R"({"pageNumberFormat":")" + numbers + R"("})",
         "the setting `pageNumberFormat` expands to more than 1000 characters"},
        {R"({"coverPageText":")" + numbers + R"("})",
         "the setting `coverPageText` expands to more than 1000 characters"},
        {R"({"tocTitle":")" + std::string(1001, 'x') + R"("})",
         "the setting `tocTitle` is longer than 1000 characters"},
    };
    const fs::path target = test::scratch("refused.pdf");
    for (const auto& [settings, expected] : cases) {
        const std::string in = input(1, false, settings);
        // All three commands must refuse the same input with the same words, so a preview cannot
        // accept what the export turns down.
        for (const Call& call :
             {json_call("annex_preflight", R"({"input":)" + in + R"(,"checkBlank":false})"),
              json_call("annex_build_preview", R"({"input":)" + in + "}"),
              json_call("annex_export",
                        R"({"input":)" + in + R"(,"path":")" + target.string() + R"(","csv":false})")})
            EXPECT_EQ(show(answer(state, call)), "error: invalid input: " + expected) << expected;
        EXPECT_FALSE(fs::exists(target));
    }
    // Hebrew counts by characters, not bytes: a 600-letter prefix is within bounds.
    std::string hebrew;
    // Each of these letters takes two bytes in UTF-8: 600 letters are 1200 bytes, which a check by
    // bytes would refuse.
    for (int i = 0; i < 600; ++i) hebrew += "א";
    EXPECT_EQ(
        show(answer(state, json_call("annex_build_preview",
                                     R"({"input":)" +
                                         input(1, false, R"({"labelPrefix":")" + hebrew + R"("})") + "}")))
            .rfind("error", 0),
        std::string::npos);
}

TEST_F(AnnexCommands, PreviewFramesTheReportBeforeThePdf) {
    const Reply reply =
        answer(state, json_call("annex_build_preview", R"({"input":)" + input(2, false) + "}"));
    const auto* bytes = std::get_if<BytesReply>(&reply);
    // An error reply is another alternative of the variant and gives a null pointer; the assertion
    // stops the test before it is followed and prints the reply.
    ASSERT_NE(bytes, nullptr) << show(reply);
    const Bytes& b = bytes->bytes;
    ASSERT_GT(b.size(), 4U);
    // The length comes first as four bytes, lowest first. Bytes 2C 01 00 00 would mean 300: the
    // report then fills bytes 4 to 303 and the PDF starts at 304.
    const std::uint32_t n = b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24;
    const nlohmann::json report = nlohmann::json::parse(std::string(b.begin() + 4, b.begin() + 4 + n));
    // Two documents of one page, each behind a cover, make four pages. Placements count from 0:
    // the first exhibit has pages 0 and 1, the second its cover on 2 and its own page on 3.
    EXPECT_EQ(report["pageCount"], 4);
    EXPECT_EQ(report["placements"][1]["coverPage"], 2);
    EXPECT_EQ(report["placements"][1]["firstPage"], 3);
    EXPECT_EQ(report["parts"], nlohmann::json::array());
    EXPECT_EQ(std::string(b.begin() + 4 + n, b.begin() + 4 + n + 5), "%PDF-");
}

TEST_F(AnnexCommands, ExportWritesTheBundleAndItsIndex) {
    const fs::path target = test::scratch("bundle.pdf");
    const nlohmann::json reply = export_to(target, input(2, false), true);
    EXPECT_EQ(reply["files"], nlohmann::json::array({target.string(), test::scratch("bundle.csv").string()}));
    EXPECT_EQ(reply["report"]["pageCount"], 4);
    const Bytes csv = test::read_bytes(test::scratch("bundle.csv"));
    const std::string text(as_chars(csv));
    // The title "=t0" comes out with an apostrophe before it, so a spreadsheet shows it as text
    // and does not run it as a formula.
    EXPECT_NE(text.find(R"("נספח 1","'=t0","1",1)"), std::string::npos) << text;

    // Exported again: the target was confirmed, the index was not, so the window is asked first.
    const auto before = fs::last_write_time(target);
    // This input has one document where the first had two, so the page count can later tell the
    // new bundle from the old.
    const nlohmann::json asked = export_to(target, input(1, false), true);
    EXPECT_EQ(asked["files"], nlohmann::json::array());
    EXPECT_EQ(asked["replace"], nlohmann::json::array({test::scratch("bundle.csv").string()}));
    // The bundle is left alone as well while the question is open, so bundle and index cannot fall
    // out of step.
    EXPECT_EQ(fs::last_write_time(target), before);
    const nlohmann::json replaced = export_to(target, input(1, false), true, "true");
    EXPECT_EQ(replaced["files"].size(), 2U);
    EXPECT_EQ(replaced["report"]["pageCount"], 2);

    // An index never takes the bundle's place.
    const std::string refused = show(
        answer(state, json_call("annex_export", R"({"input":)" + input(1, false) + R"(,"path":")" +
                                                    test::scratch("x.csv").string() + R"(","csv":true})")));
    // The index takes the bundle's name with the ending .csv, which for this target is the target
    // itself.
    EXPECT_EQ(refused.rfind("error: the index cannot take the bundle's own name", 0), 0U) << refused;
    EXPECT_FALSE(fs::exists(test::scratch("x.csv")));
}

TEST_F(AnnexCommands, ASplitExportWritesItsPartsAndNotTheWhole) {
    const fs::path target = test::scratch("split/out.pdf");
    fs::create_directories(target.parent_path());
    const nlohmann::json reply = export_to(target, input(3, true, R"({"splitMb":0.5})"), false);
    const std::string dir = target.parent_path().string();
    // Three exhibits of noise do not fit into one file of 0.5 MB and land in two. The assertion
    // stops the test here, as the checks below go through these files.
    ASSERT_EQ(reply["files"], nlohmann::json::array({dir + "/out_part1.pdf", dir + "/out_part2.pdf"}))
        << reply;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(reply["report"]["parts"].size(), 2U);
    // 524288 is 0.5 × 1024 × 1024: the setting counts in units of 1,048,576 bytes, and the
    // finished file must stay within it.
    for (const auto& file : reply["files"]) EXPECT_LE(fs::file_size(file.get<std::string>()), 524288U);
    // Again, without leave to replace the parts: nothing is written and the window is told which.
    const nlohmann::json asked = export_to(target, input(3, true, R"({"splitMb":0.5})"), false);
    EXPECT_EQ(asked["replace"], reply["files"]);
}

// An earlier split into more parts left _part3 and _part4 beside the name: the question names them,
// and with leave to replace they go, so no old part is sent on with the new ones. A folder of such a
// name is no part, and a whole bundle written over the name clears every old part.
TEST_F(AnnexCommands, PartsAnEarlierSplitLeftAreAskedAboutAndRemoved) {
    const fs::path target = test::scratch("split/out.pdf");
    fs::create_directories(target.parent_path());
    const std::string dir = target.parent_path().string();
    // The content is no PDF, so old parts are known by their names and not by what is in them.
    for (const char* old : {"/out_part1.pdf", "/out_part2.pdf", "/out_part3.pdf", "/out_part4.pdf"})
        std::ofstream(dir + old) << "old";
    fs::create_directories(dir + "/out_part6.pdf");
    std::ofstream(dir + "/out_part5.pdf") << "old";
    const std::string split = input(3, true, R"({"splitMb":0.5})");
    // The new split writes two parts, yet the question lists all five old files, since the three
    // beyond it would be removed. The folder out_part6.pdf is not among them.
    const nlohmann::json asked = export_to(target, split, false);
    EXPECT_EQ(asked["replace"],
              nlohmann::json::array({dir + "/out_part1.pdf", dir + "/out_part2.pdf", dir + "/out_part3.pdf",
                                     dir + "/out_part4.pdf", dir + "/out_part5.pdf"}));
    EXPECT_TRUE(fs::exists(dir + "/out_part3.pdf"));
    const nlohmann::json replaced = export_to(target, split, false, "true");
    EXPECT_EQ(replaced["files"], nlohmann::json::array({dir + "/out_part1.pdf", dir + "/out_part2.pdf"}));
    for (const char* gone : {"/out_part3.pdf", "/out_part4.pdf", "/out_part5.pdf"})
        EXPECT_FALSE(fs::exists(dir + gone)) << gone;
    EXPECT_TRUE(fs::is_directory(dir + "/out_part6.pdf"));

    // Nothing stands at out.pdf itself yet; the two parts from the split just made are enough to
    // raise the question.
    const nlohmann::json whole = export_to(target, input(1, false), false);
    EXPECT_EQ(whole["replace"], nlohmann::json::array({dir + "/out_part1.pdf", dir + "/out_part2.pdf"}));
    export_to(target, input(1, false), false, "true");
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(fs::exists(dir + "/out_part1.pdf"));
}

// A font the bundle does not embed is said once, naming the exhibit where the check first met it,
// however many parts the bundle is split into.
TEST_F(AnnexCommands, AFontNotEmbeddedIsSaidOnceWithItsExhibits) {
    // The font has no descriptor and so no embedded font file, which is what the check reports.
    const std::string font =
        "<< /Font << /F1 << /Type /Font /Subtype /TrueType /BaseFont /CourierNewPSMT >> >> >>";
    std::string rows, docs;
    for (int i = 0; i < 5; ++i) {
        const std::string id = "d" + std::to_string(i);
        // Documents 0 and 4 use the font and the three between them are noise, heavy enough to
        // push the two into different parts. A check made part by part would then meet the font
        // twice.
        const Bytes pdf = i > 0 && i < 4
                              ? test::heavy_page(i)
                              : test::pdf_file(test::one_page("BT /F1 12 Tf 20 100 Td (typed) Tj ET", font));
        auto loaded = load_source({id, id + ".pdf", std::nullopt, pdf, std::nullopt});
        ASSERT_TRUE(loaded);
        source_registry_insert(state.shared()->sources, std::move(*loaded));
        rows += std::string(i ? "," : "") + R"({"id":"r)" + std::to_string(i) +
                R"(","kind":"file","title":"t","docId":")" + id + R"("})";
        docs += std::string(i ? "," : "") + "\"" + id + R"(":{"id":")" + id +
                R"(","name":"n","pages":[{"id":"p","source":{"kind":"pdf","sourceId":")" + id +
                R"(","pageIndex":0}}]})";
    }
    const std::string in = R"({"project":{"name":"b","rows":[)" + rows +
                           R"(],"settings":{"splitMb":0.5}},"docs":{)" + docs + "}}";
    const nlohmann::json reply = export_to(test::scratch("fonts.pdf"), in, false);
    // With a single file the test would prove nothing about parts, so it stops here.
    ASSERT_GE(reply["files"].size(), 2U) << reply;
    std::vector<std::string> fonts;
    for (const auto& issue : reply["report"]["issues"])
        if (issue["code"] == "font") fonts.push_back(issue["detail"]);
    // The whole list is compared, so a second entry for document 4 would fail as well; the exhibit
    // named is the first one.
    EXPECT_EQ(fonts, (std::vector<std::string>{"CourierNewPSMT (נספח 1)"})) << reply["report"]["issues"];
}

TEST_F(AnnexCommands, ARedactedExhibitIsVerifiedAndItsWordIsGone) {
    const Bytes letter =
        test::pdf_file(test::one_page("BT /F1 12 Tf 20 100 Td (LEFT SECRET RIGHT) Tj ET",
                                      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                      "/Encoding /WinAnsiEncoding >> >> >>"));
    auto loaded = load_source({"letter", "letter.pdf", std::nullopt, letter, std::nullopt});
    ASSERT_TRUE(loaded);
    source_registry_insert(state.shared()->sources, std::move(*loaded));
    // SECRET spans x 52.7 to 101.3 of the page, its line y 89 to 103 from the top.
    const std::string in =
        R"({"project":{"name":"b","rows":[{"id":"r","kind":"file","title":"letter","docId":"d"}]},)"
        R"("docs":{"d":{"id":"d","name":"d","pages":[{"id":"p","source":{"kind":"pdf","sourceId":"letter",)"
        R"("pageIndex":0},"objects":[{"id":"x","type":"redaction","x":54,"y":88,"w":46,"h":16}]}]}}})";
    const fs::path target = test::scratch("redacted.pdf");
    const nlohmann::json reply = export_to(target, in, false);
    // The cover is page 0; the letter, page 1, was redacted and nothing was found under its area.
    EXPECT_EQ(reply["report"]["redactedPages"], nlohmann::json::array({1}));
    EXPECT_EQ(reply["report"]["verify"], nlohmann::json::array());
    // PDF streams are usually compressed, so a search of the raw bytes could miss a word that is
    // still there; the text is unpacked first.
    EXPECT_EQ(test::uncompressed_text(test::read_bytes(target)).find("SECRET"), std::string::npos);
    // The page became a picture; the words beside the area were read from it and are found again.
    EXPECT_NE(test::page_text(target, 1).find("RIGHT"), std::string::npos) << test::page_text(target, 1);
}

}  // namespace
}  // namespace qv
