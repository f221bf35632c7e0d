/*
 * Sends commands to the dispatcher with `answer` and compares the replies, printed by `show`,
 * mostly against their exact text, so the wording of an error is part of what is checked. The
 * fixture gives a test its own folder and state; replies are then checked against what is really
 * on disk or in the state's source and asset stores. The `DataDir` tests have no fixture: they
 * call `create_data_dir` and `default_data_dir` directly, build their own folders, and those that
 * change environment variables put the values back at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/files.hpp"
#include "base/test_disk.hpp"
#include "commands/host_commands.hpp"
#include "commands/tests/test_support.hpp"
#include "imgcodec/encode.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The folder is emptied before a test, not after it, so the files of a failed run stay for a look
// until the same test runs again. Its name holds only the test's name, so two runs at once over
// the same `QV_TEST_TMP` would clear each other's files.
class HostCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(QV_TEST_TMP) /
                 ("host-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    // A file that cannot be read becomes a marker text, so a comparison fails with a readable
    // message instead of dereferencing an empty result.
    static std::string content(const fs::path& path) {
        auto bytes = read_whole_file(path);
        return bytes ? std::string(as_chars(*bytes)) : "<unreadable>";
    }

    fs::path folder;
    // The second startup file is an empty string on purpose: the list must come back as given,
    // without blanks being dropped.
    AppState state{"", {"a.pdf", ""}};
};

TEST_F(HostCommands, StartupFilesAreHandedOutOnce) {
    EXPECT_EQ(show(answer(state, json_call("startup_files", "{}"))), R"(["a.pdf",""])");
    // The first call empties the list held in the state, so the order of these two calls matters.
    EXPECT_EQ(show(answer(state, json_call("startup_files", "{}"))), "[]");
}

TEST_F(HostCommands, WriteTextReplacesOrAnswersTheSystemsText) {
    const fs::path target = folder / "notes.txt";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the command runs. The old text has 25 bytes and the new one 9 (four two-byte letters
    // and a newline); a write that did not cut the file would leave 16 old bytes behind.
    std::ofstream(target) << "a much longer old content";
    const json::Value arguments = {{"path", target.string()}, {"text", "שלום\n"}};
    EXPECT_EQ(show(answer(state, Call{"write_text", arguments, {}})), "null");
    EXPECT_EQ(content(target), "שלום\n");

    // The folder `none` is never created, so the command must not make missing parents.
    const json::Value missing = {{"path", (folder / "none" / "x.txt").string()}, {"text", "x"}};
    EXPECT_EQ(show(answer(state, Call{"write_text", missing, {}})),
              "error: cannot write " + (folder / "none" / "x.txt").string() +
                  ": No such file or directory (os error 2)");
    // The call lacks `text` as well, but the wrong type of `path` is what gets reported.
    EXPECT_EQ(
        show(answer(state, json_call("write_text", R"({"path":5})"))),
        "error: invalid args `path` for command `write_text`: invalid type: integer `5`, expected a string");
}

// A write in place would free the old text first and then leave half of the new one.
TEST_F(HostCommands, WriteTextOnAFullDiskKeepsTheOldText) {
    const SmallDisk disk(folder / "disk", 64 << 10);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    const fs::path target = disk.folder() / "notes.txt";
    const std::string old_text(16 << 10, 'o');
    std::ofstream(target) << old_text;
    // The old text and the filler take 56 of the 64 KiB, which leaves at most 8. The new 32 KiB
    // cannot fit beside the old text, nor in its place, where at most 24 would be free, so the
    // write must fail either way and only the order of steps decides whether the old text
    // survives.
    std::ofstream(disk.folder() / "filler") << std::string(40 << 10, 'f');

    const json::Value arguments = {{"path", target.string()}, {"text", std::string(32 << 10, 'n')}};
    EXPECT_EQ(show(answer(state, Call{"write_text", arguments, {}})),
              "error: cannot write " + target.string() + ": No space left on device (os error 28)");
    // Comparing inside `EXPECT_TRUE` keeps a failure from printing two texts of many KiB.
    EXPECT_TRUE(content(target) == old_text) << "the old text is gone";
    // The two entries are `notes.txt` and `filler`.
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.folder()), fs::directory_iterator()), 2)
        << "no temporary file stays";
}

TEST_F(HostCommands, WriteBytesDecodesThePathAndWritesAtomically) {
    const fs::path target = folder / "pé.png";
    // The path travels in a header, so the two UTF-8 bytes of `é` arrive as `%C3%a9`, here with
    // hex digits of both cases.
    const std::string encoded = folder.string() + "/p%C3%a9.png";
    EXPECT_EQ(show(answer(state, raw_call("write_bytes", to_bytes("PNG"), {{"x-path", encoded}}))), "null");
    EXPECT_EQ(content(target), "PNG");

    // The header is valid here, so the refusal can come only from the kind of body.
    Call json_body = json_call("write_bytes", "{}");
    json_body.headers = {{"x-path", encoded}};
    EXPECT_EQ(show(answer(state, std::move(json_body))), "error: expected raw body");
    EXPECT_EQ(show(answer(state, raw_call("write_bytes", to_bytes("x")))), "error: missing path");
    // A value with a line break is answered as if no header had come. An empty value, below, does
    // count as a path and fails only when the system is asked to write there.
    EXPECT_EQ(show(answer(state, raw_call("write_bytes", to_bytes("x"), {{"x-path", "a\nb"}}))),
              "error: missing path");
    EXPECT_EQ(show(answer(state, raw_call("write_bytes", to_bytes("x"), {{"x-path", ""}}))),
              "error: cannot write : No such file or directory (os error 2)");
}

TEST_F(HostCommands, APathHoldingANulIsRefusedWhereverItArrives) {
    // The part before the NUL names a real file, which a system call would take in its place.
    const fs::path real = folder / "real.pdf";
    { std::ofstream(real) << "%PDF-1.7 x"; }
    const std::string refused = "error: invalid input: a path cannot hold a NUL character";
    for (const std::string& cut : {real.string() + "\\u0000.txt", real.string() + "\\u0000"}) {
        const std::string path = "\"" + cut + "\"";
        const std::pair<std::string, std::string> calls[] = {
            {"file_info", R"({"path":)" + path + R"(,"hash":true})"},
            {"write_text", R"({"path":)" + path + R"(,"text":"x"})"},
            {"reload_source", R"({"id":"s","path":)" + path + "}"},
            {"add_asset_from_path", R"({"path":)" + path + R"(,"removeBg":false})"},
            {"images_to_source", R"({"paths":[)" + path + R"(],"options":{},"name":null})"},
            {"load_project", R"({"path":)" + path + "}"},
            {"list_versions", R"({"projectPath":)" + path + "}"},
        };
        for (const auto& [name, arguments] : calls)
            EXPECT_EQ(show(answer(state, json_call(name, arguments))), refused) << name << " " << cut;
        // The message is searched for within the reply, not compared with the whole of it as for
        // the commands above.
        EXPECT_NE(
            show(answer(state, json_call("open_paths", R"({"paths":[)" + path + R"(],"password":null})")))
                .find("a path cannot hold a NUL character"),
            std::string::npos);
    }
    // Here the NUL appears only once `%00` is decoded, so a check of the raw header value would
    // miss it.
    EXPECT_EQ(
        show(answer(state, raw_call("write_bytes", to_bytes("x"), {{"x-path", real.string() + "%00.txt"}}))),
        refused);
    // Unchanged content shows that neither `write_text` nor `write_bytes` reached the file named
    // before the NUL.
    EXPECT_EQ(content(real), "%PDF-1.7 x");
}

// Another user who owns the folder reads the decrypted copies kept there and swaps the files we open.
TEST(DataDir, AFolderOfAnotherUserIsRefusedAndOneOpenToAllIsMadeOwnerOnly) {
    const fs::path folder = fs::path(QV_TEST_TMP) / "data-dir-owners";
    fs::remove_all(folder);
    fs::create_directories(folder / "ours");
    ::chmod((folder / "ours").c_str(), 0777);
    ASSERT_TRUE(create_data_dir(folder / "ours"));
    struct stat info {};
    ::stat((folder / "ours").c_str(), &info);
    // The mask drops the file type bits that `st_mode` also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Root can hand a folder to another user; anyone else finds one of root's.
    fs::path theirs = "/";
    if (::geteuid() == 0) {
        theirs = folder / "theirs";
        fs::create_directories(theirs);
        ::chmod(theirs.c_str(), 0777);
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    }
    const auto refused = create_data_dir(theirs);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the data directory " + theirs.string() + " belongs to another user");
    ::stat(theirs.c_str(), &info);
    // `info` was filled again from `theirs`; a refusal must not take the folder over by changing
    // its owner.
    EXPECT_EQ(info.st_uid, ::geteuid() == 0 ? 65534u : 0u) << "left as it was";
}

// The program refused to start when its folder could not be made, though documents need none.
TEST(DataDir, OneThatCannotBeMadeLetsTheProgramRunAndWhatIsKeptThereFailsWithItsOwnError) {
    const fs::path folder = fs::path(QV_TEST_TMP) / "data-dir-unmade";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "file") << "a file where a folder would be";
    // A path below a plain file cannot be made by any user, root included, so the test does not
    // depend on who runs it.
    const fs::path data_dir = folder / "file" / "com.family.quirevale";
    const auto made = create_data_dir(data_dir);
    // Two outcomes must be kept apart: a folder of another user is an error, while one that cannot
    // be made is a success whose `missing` holds the reason.
    ASSERT_TRUE(made) << made.error();
    ASSERT_TRUE(made->missing);
    EXPECT_EQ(*made->missing, "cannot make the data directory " + data_dir.string() + ": Not a directory");

    AppState state(data_dir, {});
    EXPECT_EQ(show(answer(state, json_call("app_info", "{}"))).substr(0, 11), R"({"version":)");
    EXPECT_EQ(show(answer(state, json_call("save_settings", R"({"settings":{"lang":"en"}})"))).substr(0, 7),
              "error: ");
    // Reading commands answer as if nothing had been saved yet; only the attempt to save reports
    // an error.
    EXPECT_EQ(show(answer(state, json_call("load_settings", "{}"))), "{}");
    EXPECT_EQ(show(answer(state, json_call("list_signatures", "{}"))), "[]");
}

TEST(DataDir, FollowsTheDataHomeOfTheDesktop) {
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // The value is copied because a later `setenv` may invalidate the pointer from `getenv`. After
    // that, `data_home` is only compared with null.
    const std::string saved = data_home != nullptr ? data_home : "";
    ::setenv("HOME", "/home/user", 1);
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(default_data_dir(), "/data/com.family.quirevale");
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the desktop rules say
    EXPECT_EQ(default_data_dir(), "/home/user/.local/share/com.family.quirevale");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(default_data_dir(), "/home/user/.local/share/com.family.quirevale");
    ::setenv("HOME", home.c_str(), 1);
    // If the variable was not set at the start, the `unsetenv` above has already restored that.
    if (data_home != nullptr) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// The fallback holds decrypted copies of protected files in a folder that every user can write to.
TEST(DataDir, InTheTemporaryFolderItIsOwnerOnlyAndNeverAnotherOnesFolder) {
    // The optional keeps an unset variable apart from one set to an empty string, so the loop at
    // the end can restore either.
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto home = saved("HOME"), data_home = saved("XDG_DATA_HOME"), tmpdir = saved("TMPDIR");
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path temp = fs::path(QV_TEST_TMP) / ("data-dir-" + std::to_string(::getpid()));
    fs::remove_all(temp);
    fs::create_directories(temp / "elsewhere");
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("TMPDIR", temp.c_str(), 1);
    // `lstat` reports on a link itself and not on its target, and a path that does not exist gives
    // 0, which matches no expected mode.
    const auto mode = [](const fs::path& folder) {
        struct stat info {};
        return ::lstat(folder.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
    };
    const fs::path own = temp / ("quirevale-" + std::to_string(::getuid()));

    // The call does more than name the folder: it also creates it, as the mode checked next shows.
    EXPECT_EQ(default_data_dir(), own);
    EXPECT_EQ(mode(own), 0700u);
    ::chmod(own.c_str(), 0755);
    EXPECT_EQ(default_data_dir(), own);
    EXPECT_EQ(mode(own), 0700u) << "a wider folder of this user's is narrowed";

    // This removal works only while the folder is empty; the name must be free before the link can
    // take it.
    fs::remove(own);
    fs::create_directory_symlink(temp / "elsewhere", own);
    const fs::path fresh = default_data_dir();
    EXPECT_NE(fresh, own) << "a link planted under the name is not followed";
    EXPECT_EQ(fresh.parent_path(), temp);
    EXPECT_EQ(mode(fresh), 0700u);
    // Both folders were made by the same call under the same umask, so their modes agree, for
    // example 0755 and 0755. Following the link and narrowing its target would have left 0700
    // against 0755.
    EXPECT_EQ(mode(temp / "elsewhere"), mode(temp)) << "the link's target is left alone";

    // The checks above are `EXPECT`s, which let the test run on after a failure. An `ASSERT` would
    // return before this loop and leave the changed environment to later tests.
    for (const auto& [name, value] :
         {std::pair{"HOME", home}, {"XDG_DATA_HOME", data_home}, {"TMPDIR", tmpdir}})
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    fs::remove_all(temp);
}

TEST(PercentDecode, DecodesOnlyWholeEscapes) {
    // Incomplete or non-hex escapes stay as they are, and a decoded byte need not be valid UTF-8.
    // In the last case the four bytes F4 8F BF A9 are the UTF-8 form of U+10FFE9, which comes back
    // as the single byte E9, its low eight bits.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"C%3A%5Cout%5Cp%C3%A9.png", "C:\\out\\pé.png"},
        {"100%zz", "100%zz"},
        {"end%4", "end%4"},
        {"end%", "end%"},
        {"%41%4a%4A", "AJJ"},
        {"bad%FF", "bad\xff"},
        {"caf%F4%8F%BF%A9.pdf", "caf\xe9.pdf"},  // a byte of the path escaped as text
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(percent_decode(text), expected) << text;
}

TEST_F(HostCommands, ReleasedSourcesAreGoneButLiveOnInRunningJobs) {
    Source source;
    source.info.id = "s1";
    source.bytes = share(to_bytes("%PDF-1.7"));
    source_registry_insert(state.shared()->sources, std::move(source));

    EXPECT_EQ(show(answer(state, json_call("source_bytes", R"({"id":"s1"})"))), "bytes: %PDF-1.7");
    // This handle stands for a running job: it shares ownership of the source, so its bytes must
    // outlive the removal from the registry.
    const SourceHandle held = source_registry_get(state.shared()->sources, "s1").value();
    // Unknown and repeated ids are passed over, so releasing twice is no error.
    EXPECT_EQ(show(answer(state, json_call("release_sources", R"({"ids":["s1","unknown","s1"]})"))), "null");
    EXPECT_EQ(show(answer(state, json_call("release_sources", R"({"ids":[]})"))), "null");
    EXPECT_EQ(show(answer(state, json_call("source_bytes", R"({"id":"s1"})"))), "error: unknown source: s1");
    EXPECT_EQ(std::string(as_chars(*held->bytes)), "%PDF-1.7");
    EXPECT_EQ(
        show(answer(state, json_call("source_bytes", "{}"))),
        "error: invalid args `id` for command `source_bytes`: command source_bytes missing required key id");
}

TEST_F(HostCommands, SourceInfoAnswersTheRecordOrUnknownSource) {
    Source source;
    source.info.id = "s2";
    source.info.name = "a \"b\".pdf";
    // The sizes are floats and must be printed as such: 595.276F widened to double would show as
    // 595.2760009765625.
    source.info.pages = {{595.276F, 841.89F, 90}};
    source.bytes = share(to_bytes("%PDF"));
    source_registry_insert(state.shared()->sources, std::move(source));
    const std::string info = show(answer(state, json_call("source_info", R"({"id":"s2"})")));
    EXPECT_TRUE(info.starts_with(R"({"id":"s2","name":"a \"b\".pdf","path":null,"pageCount":1,)")) << info;
    EXPECT_NE(info.find(R"("pages":[{"width":595.276,"height":841.89,"rotation":90}])"), std::string::npos)
        << info;
    EXPECT_EQ(show(answer(state, json_call("source_info", R"({"id":"s3"})"))), "error: unknown source: s3");
}

// One white and one black pixel, three bytes each.
Bytes small_png() {
    Image image;
    image.width = 2;
    image.height = 1;
    image.format = PixelFormat::Rgb;
    image.pixels = {255, 255, 255, 0, 0, 0};
    return encode_png(image).value();
}

// Call this only on a `JsonReply`: `std::get` throws on another kind, so the callers assert the
// kind first.
std::string stored_asset(AppState& state, const Reply& reply) {
    const auto id = json::parse_json_value(std::get<JsonReply>(reply).text).value().get<std::string>();
    return std::string(as_chars(*asset_store_get(state.shared()->assets, id).value()));
}

TEST_F(HostCommands, AddAssetStoresTheBytesUnderANewId) {
    const Bytes png = small_png();
    const std::string as_received(as_chars(png));
    // Neither `0` nor `yes` asks for removal of the background, and without it the image is stored
    // byte for byte, not encoded again.
    for (const Headers& headers :
         {Headers{}, Headers{{"x-remove-bg", "0"}}, Headers{{"x-remove-bg", "yes"}}}) {
        const Reply reply = answer(state, raw_call("add_asset", png, headers));
        ASSERT_TRUE(std::holds_alternative<JsonReply>(reply)) << show(reply);
        // The reply is a JSON string: an id of 32 characters and two quotes.
        EXPECT_EQ(std::get<JsonReply>(reply).text.size(), 34u);
        EXPECT_EQ(stored_asset(state, reply), as_received);
    }
    const Reply first = answer(state, raw_call("add_asset", png));
    const Reply second = answer(state, raw_call("add_asset", png));
    EXPECT_NE(show(first), show(second));

    const Reply transparent = answer(state, raw_call("add_asset", png, {{"x-remove-bg", "1"}}));
    ASSERT_TRUE(std::holds_alternative<JsonReply>(transparent)) << show(transparent);
    EXPECT_TRUE(stored_asset(state, transparent).starts_with("\x89PNG"));
    // Removing the background encodes the image anew, so the result is still a PNG but with other
    // bytes.
    EXPECT_NE(stored_asset(state, transparent), as_received);

    EXPECT_TRUE(show(answer(state, raw_call("add_asset", to_bytes("not an image"))))
                    .starts_with("error: image error: "));
    EXPECT_EQ(show(answer(state, json_call("add_asset", "{}"))), "error: expected raw body");
}

}  // namespace
}  // namespace qv
