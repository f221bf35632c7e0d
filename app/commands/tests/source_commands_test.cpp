#include <gtest/gtest.h>

#include "commands/tests/test_support.hpp"
#include "source/tests/fixtures.hpp"

namespace qv {
namespace {

using namespace testing_support;
using namespace qv::test;

std::string quoted(const std::string& text) {
    return json::to_json(text);
}

json::Value reply_json(AppState& state, const std::string& name, const std::string& arguments) {
    const Reply reply = answer(state, json_call(name, arguments));
    const auto* ok = std::get_if<JsonReply>(&reply);
    if (ok == nullptr) return json::Value(show(reply));
    return json::parse_json_value(ok->text).value();
}

TEST(OpenPathsCommand, AnswersOneEntryPerPath) {
    AppState state("", {});
    EXPECT_EQ(show(answer(state, json_call("open_paths", R"({"paths":[]})"))), "[]");
    const std::string missing = (tmp_dir() / "gone.pdf").string();
    EXPECT_EQ(show(answer(state, json_call("open_paths", R"({"paths":[)" + quoted(missing) + "]}"))),
              "[{\"path\":" + quoted(missing) +
                  ",\"source\":null,\"error\":\"No such file or directory (os error "
                  "2)\",\"needsPassword\":false}]");

    const std::string good = write_file("one.pdf", one_page_pdf()).string();
    const json::Value opened =
        reply_json(state, "open_paths", R"({"paths":[)" + quoted(good) + "],\"password\":null}");
    ASSERT_TRUE(opened.is_array()) << opened;
    const json::Value& source = opened[0]["source"];
    EXPECT_EQ(source["name"], "one.pdf");
    EXPECT_EQ(source["pageCount"], 1);
    EXPECT_EQ(source["pages"][0], json::Value::parse(R"({"width":612.0,"height":792.0,"rotation":0})"));
    EXPECT_TRUE(opened[0]["error"].is_null());
    // The source is registered: its bytes can be fetched.
    EXPECT_EQ(
        show(answer(state, json_call("source_bytes", R"({"id":)" + source["id"].dump() + "}"))).substr(0, 12),
        "bytes: %PDF-");
}

TEST(OpenPathsCommand, PasswordsNoneWrongAndRight) {
    const std::optional<Bytes> locked = encrypted(one_page_pdf(), "u-pass", "o-pass");
    if (!locked) GTEST_SKIP() << "qpdf's command line is not available";
    const std::string path = quoted(write_file("locked.pdf", *locked).string());
    AppState state("", {});
    const json::Value none = reply_json(state, "open_paths", R"({"paths":[)" + path + "]}");
    EXPECT_EQ(none[0]["error"], "the document is password protected");
    EXPECT_EQ(none[0]["needsPassword"], true);
    const json::Value wrong =
        reply_json(state, "open_paths", R"({"paths":[)" + path + R"(],"password":"x"})");
    EXPECT_EQ(wrong[0]["error"], "wrong password");
    EXPECT_EQ(wrong[0]["needsPassword"], true);
    const json::Value right =
        reply_json(state, "open_paths", R"({"paths":[)" + path + R"(],"password":"u-pass"})");
    EXPECT_EQ(right[0]["source"]["wasEncrypted"], true);
    EXPECT_EQ(right[0]["needsPassword"], false);
}

TEST(OpenPathsCommand, EveryImageFormatOpensAsAOnePageSource) {
    AppState state("", {});
    for (const char* file : {"a.png", "a.jpg", "a.tif", "a.gif", "a.bmp", "a.webp"}) {
        SCOPED_TRACE(file);
        const fs::path out = tmp_dir() / file;
        if (!run("convert -size 64x48 gradient:red-blue '" + out.string() + "'"))
            GTEST_SKIP() << "ImageMagick's convert is not available";
        const json::Value opened =
            reply_json(state, "open_paths", R"({"paths":[)" + quoted(out.string()) + "]}");
        ASSERT_TRUE(opened.is_array()) << opened;
        EXPECT_EQ(opened[0]["source"]["fromImage"], true);
        EXPECT_EQ(opened[0]["source"]["pageCount"], 1);
        EXPECT_EQ(opened[0]["source"]["name"], file);
    }
}

TEST(OpenPathsCommand, DamagedAndTruncatedFilesAnswerAnErrorEach) {
    AppState state("", {});
    const Bytes pdf = one_page_pdf();
    const Bytes png = encode_png(solid(40, 40, PixelFormat::Rgb, {1, 2, 3, 0})).value();
    const std::string cut_pdf = write_file("cut.pdf", ByteView(pdf).first(20)).string();
    const std::string cut_png = write_file("cut.png", ByteView(png).first(png.size() / 2)).string();
    const std::string empty = write_file("empty.pdf", Bytes{}).string();
    const json::Value opened =
        reply_json(state, "open_paths",
                   "{\"paths\":[" + quoted(cut_pdf) + "," + quoted(cut_png) + "," + quoted(empty) + "]}");
    ASSERT_EQ(opened.size(), 3u) << opened;
    EXPECT_TRUE(opened[0]["error"].get<std::string>().starts_with("PDF error: ")) << opened[0];
    EXPECT_TRUE(opened[1]["error"].get<std::string>().starts_with("image error: ")) << opened[1];
    EXPECT_TRUE(opened[2]["error"].get<std::string>().starts_with("PDF error: ")) << opened[2];
    for (const auto& entry : opened) EXPECT_EQ(entry["needsPassword"], false);
}

TEST(SourceCommands, ArgumentErrors) {
    AppState state("", {});
    const struct {
        const char* command;
        const char* arguments;
        const char* error;
    } cases[] = {
        {"open_paths", "{}",
         "invalid args `paths` for command `open_paths`: command open_paths missing required key paths"},
        {"open_paths", R"({"paths":[],"password":5})",
         "invalid args `password` for command `open_paths`: invalid type: integer `5`, expected a string"},
        {"images_to_source", R"({"paths":[]})",
         "invalid args `options` for command `images_to_source`: command images_to_source missing required "
         "key options"},
        {"images_to_source", R"({"paths":[],"options":null})",
         "invalid args `options` for command `images_to_source`: invalid type: null, expected struct "
         "ImagePdfOptions"},
        {"images_to_source", R"({"paths":[],"options":{"perPage":-1}})",
         "invalid args `options` for command `images_to_source`: invalid value: integer `-1`, expected u32"},
        {"images_to_source", R"({"paths":[],"options":{"perPage":1.5}})",
         "invalid args `options` for command `images_to_source`: invalid type: floating point `1.5`, "
         "expected u32"},
        {"images_to_source", R"({"paths":[],"options":{"margin":null}})",
         "invalid args `options` for command `images_to_source`: invalid type: null, expected f32"},
        {"images_to_source", R"({"paths":[],"options":["fitPage",1,1,1,1,true,0]})",
         "invalid args `options` for command `images_to_source`: invalid length 7, expected fewer elements "
         "in array"},
        {"add_asset_from_path", R"({"path":"/x.png"})",
         "invalid args `removeBg` for command `add_asset_from_path`: command add_asset_from_path missing "
         "required key "
         "removeBg"},
        {"reload_source", R"({"id":"a"})",
         "invalid args `path` for command `reload_source`: command reload_source missing required key path"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(answer(state, json_call(c.command, c.arguments))), std::string("error: ") + c.error);
}

TEST(ImagesToSourceCommand, ReadsOptionsInBothFormsAndNamesTheSource) {
    AppState state("", {});
    const std::string image =
        quoted(write_file("photo 1.png", encode_png(solid(300, 200, PixelFormat::Rgb, {0, 0, 0, 0})).value())
                   .string());
    const auto first_page = [&](const std::string& arguments) {
        const json::Value info = reply_json(state, "images_to_source", arguments);
        return info.is_object() ? info["pages"][0] : info;
    };
    const json::Value a4_landscape = json::Value::parse(R"({"width":841.89,"height":595.276,"rotation":0})");
    EXPECT_EQ(first_page(R"({"paths":[)" + image + R"(],"options":{}})"), a4_landscape);
    EXPECT_EQ(first_page(R"({"paths":[)" + image + R"(],"options":[]})"), a4_landscape);
    EXPECT_EQ(first_page(R"({"paths":[)" + image + R"(],"options":["imageSize"]})"),
              json::Value::parse(R"({"width":300.0,"height":200.0,"rotation":0})"));
    EXPECT_EQ(first_page(R"({"paths":[)" + image +
                         R"(],"options":{"pageWidth":600,"pageHeight":400,"quality":1}})"),
              json::Value::parse(R"({"width":600.0,"height":400.0,"rotation":0})"));

    const json::Value unnamed =
        reply_json(state, "images_to_source", R"({"paths":[)" + image + R"(],"options":{}})");
    EXPECT_EQ(unnamed["name"], "photo 1.png");
    EXPECT_TRUE(unnamed["path"].is_null());
    EXPECT_EQ(unnamed["fromImage"], true);
    const json::Value named = reply_json(state, "images_to_source",
                                         R"({"paths":[)" + image + R"(],"options":{},"name":"scan.pdf"})");
    EXPECT_EQ(named["name"], "scan.pdf");
}

TEST(AddAssetFromPathCommand, AnswersIdAndSize) {
    AppState state("", {});
    const std::string image = quoted(
        write_file("logo.png", encode_png(solid(640, 480, PixelFormat::Rgb, {250, 250, 250, 0})).value())
            .string());
    const Reply reply =
        answer(state, json_call("add_asset_from_path", R"({"path":)" + image + R"(,"removeBg":false})"));
    const std::string text = show(reply);
    ASSERT_EQ(text.size(), std::string(R"({"id":"","width":640,"height":480})").size() + 32) << text;
    EXPECT_TRUE(text.starts_with(R"({"id":")"));
    EXPECT_TRUE(text.ends_with(R"(","width":640,"height":480})"));
    const std::string id = text.substr(7, 32);
    EXPECT_TRUE(asset_store_get(state.shared()->assets, id).has_value());

    const std::string text_file = quoted(write_file("notes.txt", to_bytes("hello")).string());
    EXPECT_EQ(show(answer(state, json_call("add_asset_from_path",
                                           R"({"path":)" + text_file + R"(,"removeBg":true})"))),
              "error: image error: unrecognised image format");
}

TEST(ReloadSourceCommand, ReplacesTheSourceUnderItsId) {
    AppState state("", {});
    const std::string path = write_file("doc.pdf", one_page_pdf()).string();
    const json::Value opened = reply_json(state, "open_paths", R"({"paths":[)" + quoted(path) + "]}");
    const std::string id = opened[0]["source"]["id"];
    PdfBuilder two;
    two.page(two.root());
    two.page(two.root());
    write_file("doc.pdf", two.bytes());
    const json::Value reloaded =
        reply_json(state, "reload_source", R"({"id":")" + id + R"(","path":)" + quoted(path) + "}");
    EXPECT_EQ(reloaded["id"], id);
    EXPECT_EQ(reloaded["pageCount"], 2);
    EXPECT_EQ(source_registry_get(state.shared()->sources, id).value()->page_count(), 2u);
    EXPECT_EQ(show(answer(state, json_call("reload_source", R"({"id":"x","path":"/nonexistent/a.pdf"})"))),
              "error: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qv
