/*
 * Checks how signatures are saved, listed and deleted, comparing both the replies and the files in
 * the signatures folder. Every stored signature is a JSON record, and an image signature has a PNG
 * beside it whose bytes are served as an asset. File names are derived from ids by escaping, which
 * keeps different ids apart, and the list is ordered by name. Records are also planted by hand to
 * show which files the list passes over.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.hpp"
#include "base/test_disk.hpp"
#include "commands/tests/test_support.hpp"
#include "source/tests/fixtures.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

class SignatureCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::remove_all(data_dir);
        create_data_dir(data_dir);
    }

    std::string call(const std::string& name, const std::string& arguments) {
        return show(answer(state, json_call(name, arguments)));
    }

    std::string stored(const std::string& name) const {
        auto bytes = read_whole_file(folder / name);
        return bytes ? std::string(as_chars(*bytes)) : "<none>";
    }

    // Writes past the command, so malformed records can be planted. An ofstream does not create
    // directories; the folder must exist by then.
    void put(const std::string& name, std::string_view text) const {
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    fs::path data_dir =
        test::tmp_dir() /
        ("signatures-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::path folder = data_dir / "signatures";
    AppState state{data_dir, {}};
};

TEST_F(SignatureCommands, AnInkSignatureIsStoredInThePrettyFormAndListed) {
    EXPECT_EQ(call("list_signatures", "{}"), "[]");
    // The reply repeats the `assetId` it was given, but the record stores null, since an ink
    // signature has no image. The whole number 2 is written as 2.0.
    EXPECT_EQ(
        call("save_signature",
             R"({"signature":{"id":"s1","name":"n","kind":"ink","aspect":2,"assetId":"z"}})"),
        R"({"id":"s1","name":"n","kind":"ink","strokes":null,"color":null,"strokeWidth":null,"aspect":2.0,)"
        R"("assetId":"z"})");
    EXPECT_EQ(stored("s1.json"),
              "{\n  \"id\": \"s1\",\n  \"name\": \"n\",\n  \"kind\": \"ink\",\n  \"strokes\": null,\n"
              "  \"color\": null,\n  \"strokeWidth\": null,\n  \"aspect\": 2.0,\n  \"assetId\": null\n}");
    EXPECT_EQ(stored("s1.png"), "<none>");

    // A signature may also come as an array, its fields in the order of the record. Seven are
    // given here, so the eighth, `assetId`, is null.
    EXPECT_EQ(
        call("save_signature", R"({"signature":["s2","m","ink",[[[0,0.5],[1,1]]],"#000",1.5,0.5]})"),
        R"({"id":"s2","name":"m","kind":"ink","strokes":[[[0,0.5],[1,1]]],"color":"#000","strokeWidth":1.5,)"
        R"("aspect":0.5,"assetId":null})");
    // Ordered by name, not by time of saving: "m" comes before "n" though it was saved second.
    EXPECT_EQ(
        call("list_signatures", "{}"),
        R"([{"id":"s2","name":"m","kind":"ink","strokes":[[[0,0.5],[1,1]]],"color":"#000","strokeWidth":1.5,)"
        R"("aspect":0.5,"assetId":null},{"id":"s1","name":"n","kind":"ink","strokes":null,"color":null,)"
        R"("strokeWidth":null,"aspect":2.0,"assetId":null}])");
    EXPECT_EQ(call("delete_signature", R"({"id":"s1"})"), "null");
    EXPECT_EQ(call("delete_signature", R"({"id":"never"})"), "null");
    EXPECT_EQ(stored("s1.json"), "<none>");
}

TEST_F(SignatureCommands, AnImageSignatureKeepsItsImageAsAnAssetOfItsOwn) {
    // An image signature needs an asset that exists. Both refusals come before any record is
    // written, as the check for s2.json shows.
    EXPECT_EQ(call("save_signature", R"({"signature":{"id":"s2","name":"n","kind":"image","aspect":1}})"),
              "error: missing image");
    EXPECT_EQ(call("save_signature",
                   R"({"signature":{"id":"s2","name":"n","kind":"image","aspect":1,"assetId":"gone"}})"),
              "error: unknown asset: gone");
    EXPECT_FALSE(fs::exists(folder / "s2.json"));

    asset_store_insert(state.shared()->assets, "upload", to_bytes("PNG image"));
    // Characters unfit for a file name become "~" and their hexadecimal code: "/" is 2f and ":" is
    // 3a, so a/b:c is stored as a~2fb~3ac. The reply names a new asset, "sig-" and the unescaped
    // id, in place of the upload.
    EXPECT_EQ(call("save_signature",
                   R"({"signature":{"id":"a/b:c","name":"n","kind":"image","aspect":1,"assetId":"upload"}})"),
              R"({"id":"a/b:c","name":"n","kind":"image","strokes":null,"color":null,"strokeWidth":null,)"
              R"("aspect":1.0,"assetId":"sig-a/b:c"})");
    EXPECT_EQ(stored("a~2fb~3ac.png"), "PNG image");
    // The record does not store the asset's id, which follows from the signature's own.
    EXPECT_NE(stored("a~2fb~3ac.json").find("\"assetId\": null"), std::string::npos);
    EXPECT_EQ(call("asset_bytes", R"({"id":"sig-a/b:c"})"), "bytes: PNG image");

    // A second state over the same directory has none of the first one's assets in memory, so the
    // image it serves must come from the stored PNG.
    AppState restarted{data_dir, {}};
    EXPECT_EQ(show(answer(restarted, json_call("list_signatures", "{}"))),
              R"([{"id":"a/b:c","name":"n","kind":"image","strokes":null,"color":null,"strokeWidth":null,)"
              R"("aspect":1.0,"assetId":"sig-a/b:c"}])");
    EXPECT_EQ(show(answer(restarted, json_call("asset_bytes", R"({"id":"sig-a/b:c"})"))), "bytes: PNG image");
    // Without its PNG the signature is still listed, but with a null `assetId`, so a caller is not
    // sent after an image that is gone.
    fs::remove(folder / "a~2fb~3ac.png");
    EXPECT_NE(call("list_signatures", "{}").find(R"("assetId":null)"), std::string::npos);
}

TEST_F(SignatureCommands, TheListLeavesOutWhatIsNoRecordAndSortsByName) {
    call("list_signatures", "{}");
    const auto record = [](const std::string& id, const std::string& name) {
        return R"({"id":")" + id + R"(","name":")" + name + R"(","kind":"ink","aspect":1})";
    };
    // The names sort by byte value, capitals first, giving B, a, b. The ids differ from the file
    // names, so the list takes them from the record.
    put("1.json", record("one", "b"));
    put("2.json", record("two", "B"));
    put("3.json", record("three", "a"));
    // The files from here on are left out: a wrong or capitalised extension, a name that is
    // nothing but ".json", broken JSON, an `aspect` that is missing or null, and a repeated key.
    // The last differs from the settings, where the later of two equal keys wins.
    put("notes.txt", record("x", "x"));
    put("x.JSON", record("x", "x"));
    put(".json", record("x", "x"));
    put("bad.json", "{");
    put("no-aspect.json", R"({"id":"x","name":"x","kind":"ink"})");
    put("null-aspect.json", R"({"id":"x","name":"x","kind":"ink","aspect":null})");
    put("twice.json", R"({"id":"x","id":"y","name":"x","kind":"ink","aspect":1})");
    const json::Value listed = json::parse_json_value(call("list_signatures", "{}")).value();
    std::vector<std::string> names;
    for (const json::Value& signature : listed) names.push_back(signature["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b"}));

    // Strokes, colour and stroke width may be absent, but `aspect` may not. It is the seventh
    // field, index 6, which is the length the message reports.
    EXPECT_EQ(
        call("save_signature", R"({"signature":["s","n","ink"]})"),
        "error: invalid args `signature` for command `save_signature`: invalid length 6, expected struct "
        "Signature with 8 elements");
}

// Ids that cleaned to the same name, or to none, replaced one another's signature.
TEST_F(SignatureCommands, DistinctIdsKeepDistinctSignatures) {
    // Each id doubles as the name, so the sorted list shows the ids in byte order: "/" before ":"
    // before "b".
    for (const char* id : {"a/b", "a:b", "ab", "", "!!"})
        call("save_signature",
             json::Value{{"signature", {{"id", id}, {"name", id}, {"kind", "ink"}, {"aspect", 1}}}}.dump());
    const json::Value listed = json::parse_json_value(call("list_signatures", "{}")).value();
    std::vector<std::string> ids;
    for (const json::Value& signature : listed) ids.push_back(signature["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"", "!!", "a/b", "a:b", "ab"}));

    // Four must remain: deleting a/b may not take a:b or ab with it.
    call("delete_signature", R"({"id":"a/b"})");
    EXPECT_EQ(json::parse_json_value(call("list_signatures", "{}")).value().size(), 4u);
    // The limit concerns the escaped name: 100 slashes at three characters each make 300, more
    // than the 255 bytes common file systems allow, though the id itself would fit.
    EXPECT_EQ(
        call("save_signature",
             json::Value{{"signature",
                          {{"id", std::string(100, '/')}, {"name", "n"}, {"kind", "ink"}, {"aspect", 1}}}}
                 .dump()),
        "error: invalid input: the signature id " + std::string(100, '/') +
            " is longer than a file name may be");
}

// A write that fails part of the way through, at a file-size limit, as on a full disk.
TEST_F(SignatureCommands, AFailedSaveLeavesTheStoredSignatureWhole) {
    // Stored before the limit applies. The second save uses the same id, so it would replace this
    // record, and its indented form with all eight fields exceeds 64 bytes.
    call("save_signature", R"({"signature":{"id":"s1","name":"kept","kind":"ink","aspect":1}})");
    const std::string before = stored("s1.json");
    const std::string answer = with_file_size_limit(64, [&] {
        return call("save_signature", R"({"signature":{"id":"s1","name":"new","kind":"ink","aspect":1}})");
    });
    EXPECT_EQ(answer,
              "error: cannot write " + (folder / "s1.json").string() + ": File too large (os error 27)");
    EXPECT_EQ(stored("s1.json"), before);
    // The earlier record is the folder's one entry, so the failed write left no partial file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace qv
