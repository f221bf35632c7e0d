/*
 * Exercises the commands that open files, compose images into a source, reload a source, and store
 * or fetch assets. Suites whose names end in Command or Commands send JSON arguments through
 * dispatch and look at the reply; the others call the C++ functions directly on a SharedState.
 * Both then look into the source registry or the asset store to see that an answered id leads to
 * something stored. Input files are written under fixed names, and several tests write the same
 * name twice to change a file behind the program's back. Checks that need qpdf or ImageMagick are
 * left out where the tool is missing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "commands/error_text.hpp"
#include "commands/source_commands.hpp"
#include "commands/tests/test_support.hpp"
#include "imgcodec/decode.hpp"
#include "imgcodec/format.hpp"
#include "source/tests/fixtures.hpp"

namespace qv {
namespace {

using namespace testing_support;
using namespace qv::test;

// The result carries its own quotation marks and escapes, so it is pasted into argument text
// without adding quotes around it.
std::string quoted(const std::string& text) {
    return json::to_json(text);
}

// A success gives a marker in place of an error text, so a comparison with an expected error fails
// readably instead of reading an error that is not there.
template <typename T>
std::string text_of(const Result<T>& result) {
    return result ? std::string("<no error>") : error_text(result.error());
}

// EXPECT_TRUE records a failure without leaving the function, so a failed reply still needs a
// return value: null JSON, after its error text has been reported.
json::Value json_of(const Result<JsonText>& reply) {
    EXPECT_TRUE(reply.has_value()) << text_of(reply);
    return reply ? json::parse_json_value(reply->text).value() : json::Value();
}

// A reply that is not JSON comes back as a JSON string of its shown text. Callers that check
// is_array or is_object first, or stream the value, then print the actual error instead of an
// unhelpful index failure.
json::Value reply_json(AppState& state, const std::string& name, const std::string& arguments) {
    const Reply reply = answer(state, json_call(name, arguments));
    const auto* ok = std::get_if<JsonReply>(&reply);
    if (ok == nullptr) return json::Value(show(reply));
    return json::parse_json_value(ok->text).value();
}

// A path that cannot be opened is reported inside its own entry while the command itself succeeds.
// The full text compared here also pins the order of the members and that an absent source is
// written as null.
TEST(OpenPathsCommand, AnswersOneEntryPerPath) {
    AppState state("", {});
    EXPECT_EQ(show(answer(state, json_call("open_paths", R"({"paths":[]})"))), "[]");
    const std::string missing = (tmp_dir() / "gone.pdf").string();
    EXPECT_EQ(show(answer(state, json_call("open_paths", R"({"paths":[)" + quoted(missing) + "]}"))),
              "[{\"path\":" + quoted(missing) +
                  ",\"source\":null,\"error\":\"No such file or directory (os error "
                  "2)\",\"needsPassword\":false,\"errorKind\":\"notFound\"}]");
    // Each failure says its kind, for the interface to put in the user's language.
    const std::string damaged = write_file("damaged.pdf", to_bytes("%PDF-1.7 nothing here")).string();
    // Both paths exist, unlike the one above: a directory, and a file with a PDF header but no
    // document behind it.
    const std::pair<std::string, std::string> kinds[] = {{tmp_dir().string(), "notAFile"},
                                                         {damaged, "notReadable"}};
    for (const auto& [path, kind] : kinds)
        EXPECT_EQ(reply_json(state, "open_paths", R"({"paths":[)" + quoted(path) + "]}")[0]["errorKind"],
                  kind)
            << path;

    const std::string good = write_file("one.pdf", one_page_pdf()).string();
    // An explicit null password is accepted like one left out; a number is refused, as
    // ArgumentErrors checks.
    const json::Value opened =
        reply_json(state, "open_paths", R"({"paths":[)" + quoted(good) + "],\"password\":null}");
    ASSERT_TRUE(opened.is_array()) << opened;
    const json::Value& source = opened[0]["source"];
    EXPECT_EQ(source["name"], "one.pdf");
    EXPECT_EQ(source["pageCount"], 1);
    EXPECT_EQ(source["pages"][0], json::Value::parse(R"({"width":612.0,"height":792.0,"rotation":0})"));
    EXPECT_TRUE(opened[0]["error"].is_null());
    EXPECT_TRUE(opened[0]["errorKind"].is_null());
    // The source is registered: its bytes can be fetched.
    EXPECT_EQ(
        show(answer(state, json_call("source_bytes", R"({"id":)" + source["id"].dump() + "}"))).substr(0, 12),
        "bytes: %PDF-");
}

// A missing and a wrong password both set needsPassword, so the interface can ask again, and only
// the error text and errorKind tell them apart. Once open, the source still says that it was
// encrypted.
TEST(OpenPathsCommand, PasswordsNoneWrongAndRight) {
    const std::optional<Bytes> locked = encrypted(one_page_pdf(), "u-pass", "o-pass");
    if (!locked) GTEST_SKIP() << "qpdf's command line is not available";
    const std::string path = quoted(write_file("locked.pdf", *locked).string());
    AppState state("", {});
    const json::Value none = reply_json(state, "open_paths", R"({"paths":[)" + path + "]}");
    EXPECT_EQ(none[0]["error"], "the document is password protected");
    EXPECT_EQ(none[0]["needsPassword"], true);
    EXPECT_EQ(none[0]["errorKind"], "passwordProtected");
    const json::Value wrong =
        reply_json(state, "open_paths", R"({"paths":[)" + path + R"(],"password":"x"})");
    EXPECT_EQ(wrong[0]["error"], "wrong password");
    EXPECT_EQ(wrong[0]["needsPassword"], true);
    EXPECT_EQ(wrong[0]["errorKind"], "wrongPassword");
    const json::Value right =
        reply_json(state, "open_paths", R"({"paths":[)" + path + R"(],"password":"u-pass"})");
    EXPECT_EQ(right[0]["source"]["wasEncrypted"], true);
    EXPECT_EQ(right[0]["needsPassword"], false);
}

// The page count serves as a version mark: tests rewrite a file with another count and read
// pageCount to tell which content was opened.
Bytes pdf_of_pages(int count) {
    PdfBuilder builder;
    for (int i = 0; i < count; ++i) builder.page(builder.root());
    return builder.bytes();
}

// A start-up PDF is opened while the window starts; the interface's first opening of it gets that
// work under a fresh id, a later one reads the file again.
TEST(OpenPathsCommand, StartUpFilesOpenedAheadAreTakenOnceAsTheyAre) {
    const std::string path = write_file("ahead.pdf", pdf_of_pages(2)).string();
    const std::string args = R"({"paths":[)" + quoted(path) + "]}";
    // The file has to be on disk before the state is built, since the paths given here are the
    // ones opened ahead.
    AppState state("", {path});
    const json::Value first = reply_json(state, "open_paths", args);
    EXPECT_EQ(first[0]["source"]["pageCount"], 2) << first;
    EXPECT_EQ(first[0]["source"]["name"], "ahead.pdf");
    // With three pages in the file now, a second answer of 2 would mean that outdated content was
    // handed out.
    write_file("ahead.pdf", pdf_of_pages(3));
    const json::Value second = reply_json(state, "open_paths", args);
    EXPECT_EQ(second[0]["source"]["pageCount"], 3) << second;
    EXPECT_NE(first[0]["source"]["id"], second[0]["source"]["id"]);
    // Both ids must still lead to a source: the second opening adds one and leaves the first
    // registered.
    for (const json::Value* opened : {&first, &second})
        EXPECT_TRUE(
            source_registry_get(state.shared()->sources, (*opened)[0]["source"]["id"].get<std::string>()));
}

// Whether the opening ahead had read the file before it changed or not, what is shown is the file
// as it is when the interface asks.
TEST(OpenPathsCommand, AStartUpFileChangedSinceItWasOpenedAheadIsReadAgain) {
    const std::string path = write_file("changing.pdf", pdf_of_pages(1)).string();
    // A missing path and one that does not end in .pdf are listed as well; neither may keep the
    // state from starting or the first file from opening.
    AppState state("", {path, (tmp_dir() / "missing.pdf").string(), path + ".txt"});
    // Nothing waits for the opening ahead before this write, so which content it saw can vary from
    // run to run. An answer of 1 page would be the outdated one.
    write_file("changing.pdf", pdf_of_pages(4));
    const json::Value opened = reply_json(state, "open_paths", R"({"paths":[)" + quoted(path) + "]}");
    EXPECT_EQ(opened[0]["source"]["pageCount"], 4) << opened;
    // Having failed ahead changes nothing for a missing file: asked for later, it gives the same
    // error as any other missing path.
    const json::Value missing = reply_json(
        state, "open_paths", R"({"paths":[)" + quoted((tmp_dir() / "missing.pdf").string()) + "]}");
    EXPECT_EQ(missing[0]["error"], "No such file or directory (os error 2)");
}

// The opening ahead has no password to offer. Its failure must reach the interface as a request
// for one, and must not stand in the way of the later call that brings the right password.
TEST(OpenPathsCommand, AStartUpFileThatNeedsAPasswordAsksForIt) {
    const std::optional<Bytes> locked = encrypted(one_page_pdf(), "u-pass", "o-pass");
    if (!locked) GTEST_SKIP() << "qpdf's command line is not available";
    const std::string path = write_file("locked-ahead.pdf", *locked).string();
    AppState state("", {path});
    const json::Value none = reply_json(state, "open_paths", R"({"paths":[)" + quoted(path) + "]}");
    EXPECT_EQ(none[0]["needsPassword"], true);
    const json::Value right =
        reply_json(state, "open_paths", R"({"paths":[)" + quoted(path) + R"(],"password":"u-pass"})");
    EXPECT_EQ(right[0]["source"]["wasEncrypted"], true) << right;
}

// No options are passed: open_paths itself turns an image into a source of one page, marked
// fromImage, that keeps the image's file name with its extension.
TEST(OpenPathsCommand, EveryImageFormatOpensAsAOnePageSource) {
    AppState state("", {});
    for (const char* file : {"a.png", "a.jpg", "a.tif", "a.gif", "a.bmp", "a.webp"}) {
        SCOPED_TRACE(file);
        const fs::path out = tmp_dir() / file;
        // GTEST_SKIP returns from the whole test, so the formats listed after one that convert
        // cannot write go unchecked.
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
    // The cuts keep the leading bytes, so the first file still begins like a PDF and the second
    // like a PNG. Each is therefore expected to fail with the prefix of its own kind, "PDF error:
    // " or "image error: ".
    const std::string cut_pdf = write_file("cut.pdf", ByteView(pdf).first(20)).string();
    const std::string cut_png = write_file("cut.png", ByteView(png).first(png.size() / 2)).string();
    const std::string empty = write_file("empty.pdf", Bytes{}).string();
    // All three go in one call, so the order of the entries is checked along with their texts.
    const json::Value opened =
        reply_json(state, "open_paths",
                   "{\"paths\":[" + quoted(cut_pdf) + "," + quoted(cut_png) + "," + quoted(empty) + "]}");
    ASSERT_EQ(opened.size(), 3u) << opened;
    EXPECT_TRUE(opened[0]["error"].get<std::string>().starts_with("PDF error: ")) << opened[0];
    EXPECT_TRUE(opened[1]["error"].get<std::string>().starts_with("image error: ")) << opened[1];
    // No byte at all is no damage: the file is said to be empty, not "not a valid PDF".
    EXPECT_EQ(opened[2]["error"], "the file is empty") << opened[2];
    // Damage must not be taken for a lock, or the interface would ask for a password that cannot
    // help.
    for (const auto& entry : opened) EXPECT_EQ(entry["needsPassword"], false);
}

// The argument check has to come before the work: the paths here are empty lists or files nobody
// wrote, and still the answer is about the argument and not about a file.
TEST(SourceCommands, ArgumentErrors) {
    AppState state("", {});
    // Left out and null are different faults for options: the first is a missing required key, the
    // second a wrong type. Each message names the argument and the command before the reason, and
    // the whole wording is compared.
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
    // A reply that is no object is handed back whole, so a mismatch prints the error text instead
    // of failing on the lookup of pages.
    const auto first_page = [&](const std::string& arguments) {
        const json::Value info = reply_json(state, "images_to_source", arguments);
        return info.is_object() ? info["pages"][0] : info;
    };
    // The default page is upright, 595.276 by 841.89, but the image of 300 by 200 is wider than it
    // is high. With autoOrient on by default the page is turned, which swaps the two: 841.89 by
    // 595.276.
    const json::Value a4_landscape = json::Value::parse(R"({"width":841.89,"height":595.276,"rotation":0})");
    EXPECT_EQ(first_page(R"({"paths":[)" + image + R"(],"options":{}})"), a4_landscape);
    EXPECT_EQ(first_page(R"({"paths":[)" + image + R"(],"options":[]})"), a4_landscape);
    // In this mode the page takes the image's measures and not the default page size, so 300 by
    // 200 pixels give a page of 300 by 200.
    EXPECT_EQ(first_page(R"({"paths":[)" + image + R"(],"options":["imageSize"]})"),
              json::Value::parse(R"({"width":300.0,"height":200.0,"rotation":0})"));
    // The page asked for is already wider than high, like the image, so it stays 600 by 400. The
    // unknown key quality does no harm on this way in either.
    EXPECT_EQ(first_page(R"({"paths":[)" + image +
                         R"(],"options":{"pageWidth":600,"pageHeight":400,"quality":1}})"),
              json::Value::parse(R"({"width":600.0,"height":400.0,"rotation":0})"));

    // Left unnamed, the source is called after its image, yet path is null, because the composed
    // PDF has no file of its own.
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
    // The pattern has an empty id, so the length leaves exactly 32 characters for it. Together
    // with the checks of both ends, nothing else fits into the reply.
    ASSERT_EQ(text.size(), std::string(R"({"id":"","width":640,"height":480})").size() + 32) << text;
    EXPECT_TRUE(text.starts_with(R"({"id":")"));
    EXPECT_TRUE(text.ends_with(R"(","width":640,"height":480})"));
    // The id starts at 7 because {"id":" is seven characters long.
    const std::string id = text.substr(7, 32);
    EXPECT_TRUE(asset_store_get(state.shared()->assets, id).has_value());

    const std::string text_file = quoted(write_file("notes.txt", to_bytes("hello")).string());
    EXPECT_EQ(show(answer(state, json_call("add_asset_from_path",
                                           R"({"path":)" + text_file + R"(,"removeBg":true})"))),
              "error: image error: unrecognised image format");
}

// The interface goes on using the id it got at the first opening, so a reload has to answer with
// that same id while the content behind it changes.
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
    // The registry is asked as well as the reply, since a reply of two pages alone would not show
    // that the stored source was replaced.
    EXPECT_EQ(source_registry_get(state.shared()->sources, id).value()->page_count(), 2u);
    // The id x was not registered here, yet the answer is about the file: a path that cannot be
    // read decides the outcome.
    EXPECT_EQ(show(answer(state, json_call("reload_source", R"({"id":"x","path":"/nonexistent/a.pdf"})"))),
              "error: No such file or directory (os error 2)");
}

TEST(OpenPaths, AnswersEachPathInOrderAndKeepsWhatOpened) {
    const auto state = std::make_shared<SharedState>();
    const std::string good = write_file("good.pdf", one_page_pdf()).string();
    const std::string bad = write_file("bad.pdf", to_bytes("%PDF-1.4 nothing")).string();
    const std::string missing = (tmp_dir() / "missing.pdf").string();
    // The two failures stand between two good paths, so the last entry shows that neither a
    // missing nor a damaged file stops the ones after it.
    const auto results = open_paths(state, {good, missing, bad, good}, std::nullopt);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].path, good);
    ASSERT_TRUE(results[0].source.has_value());
    EXPECT_EQ(results[0].source->name, "good.pdf");
    EXPECT_EQ(results[0].source->path, good);
    EXPECT_EQ(results[0].source->id.size(), 32u);
    EXPECT_EQ(results[1].error, "No such file or directory (os error 2)");
    EXPECT_FALSE(results[1].needs_password);
    EXPECT_FALSE(results[1].source.has_value());
    EXPECT_TRUE(results[2].error->starts_with("PDF error: "));
    EXPECT_FALSE(results[2].needs_password);
    // The same file twice gives two sources.
    EXPECT_NE(results[3].source->id, results[0].source->id);
    EXPECT_TRUE(source_registry_get(state->sources, results[0].source->id).has_value());
    EXPECT_TRUE(source_registry_get(state->sources, results[3].source->id).has_value());
}

// The same three cases as in the command test, seen in the C++ result: needs_password covers both
// failures and is cleared once the file opens.
TEST(OpenPaths, PasswordsNoneWrongAndRight) {
    const std::optional<Bytes> locked = encrypted(one_page_pdf(), "secret", "owner");
    if (!locked) GTEST_SKIP() << "qpdf's command line is not available";
    const std::string path = write_file("locked.pdf", *locked).string();
    const auto state = std::make_shared<SharedState>();
    const auto none = open_paths(state, {path}, std::nullopt);
    EXPECT_EQ(none[0].error, "the document is password protected");
    EXPECT_TRUE(none[0].needs_password);
    const auto wrong = open_paths(state, {path}, "guess");
    EXPECT_EQ(wrong[0].error, "wrong password");
    EXPECT_TRUE(wrong[0].needs_password);
    const auto right = open_paths(state, {path}, "secret");
    ASSERT_TRUE(right[0].source.has_value());
    EXPECT_TRUE(right[0].source->was_encrypted);
    EXPECT_FALSE(right[0].needs_password);
    // One whole entry is compared as text, which ties the members to their JSON names,
    // needs_password to needsPassword for example, and shows the error kind written as a word.
    EXPECT_EQ(json::to_json(none),
              "[{\"path\":" + json::to_json(path) +
                  ",\"source\":null,\"error\":\"the document is password "
                  "protected\",\"needsPassword\":true,\"errorKind\":\"passwordProtected\"}]");
}

TEST(ReloadSource, ReplacesTheSourceUnderItsId) {
    const auto state = std::make_shared<SharedState>();
    const std::string path = write_file("reload.pdf", one_page_pdf()).string();
    // Registered directly, under a chosen id and with another name than the file on disk, so the
    // reload can be seen to replace the name too: a.pdf becomes reload.pdf.
    const SourceHandle old = source_registry_insert(
        state->sources, load_source({"keep", "a.pdf", std::nullopt, one_page_pdf(), std::nullopt}).value());
    PdfBuilder two;
    two.page(two.root());
    two.page(two.root());
    write_file("reload.pdf", two.bytes());
    const json::Value info = json_of(reload_source(state, "keep", path));
    EXPECT_EQ(info["id"], "keep");
    EXPECT_EQ(info["name"], "reload.pdf");
    EXPECT_EQ(source_registry_get(state->sources, "keep").value()->page_count(), 2u);
    // The handle taken before the reload still reads one page. Replacing the entry must not change
    // a source that somebody is still using.
    EXPECT_EQ(old->page_count(), 1u);

    EXPECT_EQ(text_of(reload_source(state, "keep", (tmp_dir() / "gone.pdf").string())),
              "No such file or directory (os error 2)");
    const std::optional<Bytes> locked = encrypted(one_page_pdf(), "pw", "pw2");
    // A plain return and not GTEST_SKIP, which would report the test as skipped although the
    // checks above have run.
    if (!locked) return;
    write_file("reload.pdf", *locked);
    // The reload is given no password, so a file that has been locked in the meantime cannot take
    // the place of the source.
    EXPECT_EQ(text_of(reload_source(state, "keep", path)), "the document is password protected");
    EXPECT_EQ(source_registry_get(state->sources, "keep").value()->page_count(), 2u);  // left as it was
}

TEST(ImagesToSource, NamesAndFlagsTheComposedSource) {
    const auto state = std::make_shared<SharedState>();
    const std::string a =
        write_file("scan one.png", encode_png(solid(10, 20, PixelFormat::Rgb, {1, 1, 1, 0})).value())
            .string();
    const std::string b =
        write_file("b.jpg", encode_jpeg(solid(20, 10, PixelFormat::Rgb, {1, 1, 1, 0}), 80).value()).string();
    // Two images at the default of one per page make two pages. The name comes from the first
    // image, so it is "scan one.png" and not "b.jpg".
    const json::Value unnamed = json_of(images_to_source(state, {a, b}, {}, std::nullopt));
    EXPECT_EQ(unnamed["name"], "scan one.png");
    EXPECT_TRUE(unnamed["path"].is_null());
    EXPECT_EQ(unnamed["fromImage"], true);
    EXPECT_EQ(unnamed["pages"].size(), 2u);
    EXPECT_TRUE(source_registry_get(state->sources, unnamed["id"].get<std::string>()).has_value());

    EXPECT_EQ(json_of(images_to_source(state, {a}, {}, "Exhibit A.pdf"))["name"], "Exhibit A.pdf");
    // An empty list is an error; no source without pages comes out of it.
    EXPECT_EQ(text_of(images_to_source(state, {}, {}, std::nullopt)), "invalid input: the PDF has no pages");

    const std::string text = write_file("notes.txt", to_bytes("hello")).string();
    // One bad image fails the whole call, even after a good one. This differs from open_paths,
    // which keeps what opened and reports an error per path, because here all the images make up a
    // single source.
    EXPECT_EQ(text_of(images_to_source(state, {a, text}, {}, std::nullopt)),
              "image error: unrecognised image format");
    EXPECT_EQ(text_of(images_to_source(state, {a, (tmp_dir() / "none.png").string()}, {}, std::nullopt)),
              "No such file or directory (os error 2)");
}

TEST(AddAssetFromPath, StoresJpegWithoutAlphaAndPngWithIt) {
    const auto state = std::make_shared<SharedState>();
    const std::string photo =
        write_file("photo.png", encode_png(solid(64, 48, PixelFormat::Rgb, {9, 99, 199, 0})).value())
            .string();
    // The photo is a PNG on disk but is stored as a JPEG: the choice follows from whether the
    // image has alpha, not from the format it came in.
    const auto plain = add_asset_from_path(state, photo, false).value();
    EXPECT_EQ(plain.id.size(), 32u);
    EXPECT_EQ(plain.width, 64u);
    EXPECT_EQ(plain.height, 48u);
    EXPECT_EQ(detect_image_format(*asset_store_get(state->assets, plain.id).value()), ImageFormat::Jpeg);
    EXPECT_EQ(json::to_json(plain), "{\"id\":\"" + plain.id + "\",\"width\":64,\"height\":48}");

    const std::string logo =
        write_file("logo.png", encode_png(solid(8, 8, PixelFormat::Rgba, {0, 0, 0, 100})).value()).string();
    // JPEG cannot carry transparency, so an image with an alpha channel has to stay a PNG.
    const auto clear = add_asset_from_path(state, logo, false).value();
    EXPECT_EQ(detect_image_format(*asset_store_get(state->assets, clear.id).value()), ImageFormat::Png);

    // Removing the background needs transparency, so the same opaque photo that became a JPEG
    // above now comes back with an alpha channel.
    const auto signature = add_asset_from_path(state, photo, true).value();
    const Image stored = decode_image(*asset_store_get(state->assets, signature.id).value()).value();
    EXPECT_TRUE(stored.has_alpha());

    // A photo turned by its camera is stored upright.
    const std::string turned = write_file("turned.jpg", jpeg_with_orientation(30, 80, 6)).string();
    // Orientation 6 means a quarter turn, so the sides swap: 30 by 80 in the file becomes 80 by 30
    // in the store, and the answered size is the one after turning.
    const auto upright = add_asset_from_path(state, turned, false).value();
    EXPECT_EQ(upright.width, 80u);
    EXPECT_EQ(upright.height, 30u);

    const std::string text = write_file("asset.txt", to_bytes("text")).string();
    // Asked for with and without background removal, since both ways have to refuse text with the
    // same message.
    EXPECT_EQ(text_of(add_asset_from_path(state, text, false)), "image error: unrecognised image format");
    EXPECT_EQ(text_of(add_asset_from_path(state, text, true)), "image error: unrecognised image format");
    EXPECT_TRUE(text_of(add_asset_from_path(state, (tmp_dir() / "no.png").string(), false))
                    .ends_with("(os error 2)"));
}

TEST(OpenPaths, RefusesWhatIsNotARegularFileWithoutReadingIt) {
    const auto state = std::make_shared<SharedState>();
    const fs::path fifo = tmp_dir() / "pipe.pdf";
    // mkfifo fails if the name is taken, so a pipe left by an earlier run has to go first.
    // fs::remove does not mind when there is none.
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Neither an endless device nor a pipe without a writer may hang the command or fill memory.
    const auto results = open_paths(state, {"/dev/zero", fifo.string(), tmp_dir().string()}, std::nullopt);
    EXPECT_EQ(results[0].error, "invalid input: /dev/zero is not a regular file");
    EXPECT_EQ(results[1].error, "invalid input: " + fifo.string() + " is not a regular file");
    // A directory is answered with the system's own text, 21 being EISDIR on Linux, while the
    // device and the pipe get the message about regular files.
    EXPECT_EQ(results[2].error, "Is a directory (os error 21)");
}

TEST(AssetBytesCommand, AnswersTheStoredBytesOrUnknownAsset) {
    AppState state("", {});
    // Three bytes that are no image will do, because the command hands out what is stored without
    // decoding it.
    asset_store_insert(state.shared()->assets, "logo", Bytes{1, 2, 3});
    EXPECT_EQ(show(answer(state, json_call("asset_bytes", R"({"id":"logo"})"))), "bytes: \x01\x02\x03");
    EXPECT_EQ(show(answer(state, json_call("asset_bytes", R"({"id":"gone"})"))),
              "error: unknown asset: gone");
}

}  // namespace
}  // namespace qv
