/*
 * Checks how the settings commands store and load one JSON value, comparing exact bytes both in
 * settings.json and in the reply. Tests either write the file directly and load it, or save
 * through the command and read the file back, so that each direction is judged without the other.
 * Loading answers an empty object when the file cannot be used, while a failed save is reported
 * and must leave the earlier file whole.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/files.hpp"
#include "base/test_disk.hpp"
#include "commands/tests/test_support.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

class SettingsCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::remove_all(data_dir);
        fs::create_directories(data_dir);
    }

    // Writes the bytes unchecked, so a test can plant content that `save_settings` would not
    // produce. The temporary stream closes the file before the next call reads it.
    void store(std::string_view bytes) const { std::ofstream(settings_file, std::ios::binary) << bytes; }

    // A file that cannot be read yields a marker no test expects, so it cannot pass for an empty
    // file.
    std::string stored() const {
        auto bytes = read_whole_file(settings_file);
        return bytes ? std::string(as_chars(*bytes)) : "<unreadable>";
    }

    std::string load() { return show(answer(state, json_call("load_settings", "{}"))); }

    std::string save(std::string_view settings) {
        return show(
            answer(state, json_call("save_settings", R"({"settings":)" + std::string(settings) + "}")));
    }

    // `settings_file` and `state` are both built from this path, so it has to be declared first.
    fs::path data_dir =
        fs::path(QV_TEST_TMP) /
        ("settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::path settings_file = data_dir / "settings.json";
    AppState state{data_dir, {}};
};

TEST_F(SettingsCommands, LoadAnswersAnEmptyObjectWithoutAFile) {
    EXPECT_EQ(load(), "{}");
    EXPECT_FALSE(fs::exists(settings_file));

    fs::create_directory(settings_file);  // there, but no file to read
    EXPECT_EQ(load(), "{}");
}

TEST_F(SettingsCommands, LoadAnswersAnEmptyObjectForAFileThatIsNotOneJsonValue) {
    // Anything but exactly one valid UTF-8 JSON value counts as no settings: trailing text, a byte
    // order mark, a number too large for a double. The last case passes its length, 17, because
    // the text is 16 characters and the NUL after it would otherwise be dropped.
    const std::string_view cases[] = {
        "",
        "   \n",
        R"({"theme":"dark"} x)",
        R"({"theme":"dark"}{})",
        "{\"theme\":\"dark\"}\v",  // not JSON whitespace
        "\xEF\xBB\xBF{\"theme\":\"dark\"}",
        "{\"theme\":\"d\xFF\"}",
        "{\"theme\":\"\xED\xA0\x80\"}",  // an encoded surrogate
        "\xFF",
        R"({"theme":)",
        R"({"theme":'dark'})",
        "[1e400]",
        std::string_view("{\"theme\":\"dark\"}\0", 17),
    };
    for (const std::string_view text : cases) {
        store(text);
        EXPECT_EQ(load(), "{}") << text;
        EXPECT_EQ(stored(), text) << "the file is left alone";
    }
}

TEST_F(SettingsCommands, LoadAnswersAnyJsonValueAsStored) {
    // Keys come back sorted by their bytes, so capitals precede small letters and Hebrew follows
    // both, and the last of several equal keys wins. 18446744073709551615, the largest unsigned
    // 64-bit integer, stays exact; one more turns into a floating-point number.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"(["he",1,{"z":0,"a":1}])", R"(["he",1,{"a":1,"z":0}])"},
        {"null", "null"},
        {"false", "false"},
        {R"("שלום")", R"("שלום")"},
        {" \t\r\n{\"theme\":\"dark\",\"language\":\"he\"} \r\n\t", R"({"language":"he","theme":"dark"})"},
        {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        {R"({"זום":1.5,"Zoom":-7,"zoom":1e2})", R"({"Zoom":-7,"zoom":100.0,"זום":1.5})"},
        {"[18446744073709551615,-9223372036854775808,18446744073709551616]",
         "[18446744073709551615,-9223372036854775808,1.8446744073709552e19]"},
    };
    for (const auto& [text, answered] : cases) {
        store(text);
        EXPECT_EQ(load(), answered) << text;
    }
}

TEST_F(SettingsCommands, SaveStoresTheWholeValueInThePrettyFormWithKeysInByteOrder) {
    struct Case {
        std::string_view settings;
        std::string_view file;
        std::string_view loaded;
    };
    const Case cases[] = {
        {R"({"b":1,"a":[]})", "{\n  \"a\": [],\n  \"b\": 1\n}", R"({"a":[],"b":1})"},
        {R"({"theme":"dark","language":"he"})", "{\n  \"language\": \"he\",\n  \"theme\": \"dark\"\n}",
         R"({"language":"he","theme":"dark"})"},
        {"{}", "{}", "{}"},
        {"null", "null", "null"},
        {"[]", "[]", "[]"},
        {"1e2", "100.0", "100.0"},
        {R"({"שפה":"עברית","Z":{"y":[1,{"b":true,"a":null}],"x":{}},"a":0.1})",
         "{\n  \"Z\": {\n    \"x\": {},\n    \"y\": [\n      1,\n      {\n        \"a\": null,\n"
         "        \"b\": true\n      }\n    ]\n  },\n  \"a\": 0.1,\n  \"שפה\": \"עברית\"\n}",
         R"({"Z":{"x":{},"y":[1,{"a":null,"b":true}]},"a":0.1,"שפה":"עברית"})"},
        {R"(["q\"b\\s\/\b\f\n\r\t\u0001\u001F\u007f\u05d0"])",
         "[\n  \"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xD7\x90\"\n]",
         "[\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xD7\x90\"]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(save(c.settings), "null") << c.settings;
        EXPECT_EQ(stored(), c.file) << c.settings;
        EXPECT_EQ(load(), c.loaded) << c.settings;
    }
}

TEST_F(SettingsCommands, SaveReplacesTheFileWhole) {
    // The old content is far longer than the new, so a write that did not shorten the file would
    // leave a tail.
    store(std::string(4096, ' ') + R"({"old":true})");
    EXPECT_EQ(save(R"({"new":1})"), "null");
    EXPECT_EQ(stored(), "{\n  \"new\": 1\n}");
    // settings.json is the one entry, so no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(data_dir), fs::directory_iterator()), 1);
}

TEST_F(SettingsCommands, SaveWithoutTheKeyDoesNotRun) {
    // A missing key is not the same as null, which is stored as a value. Here the stored file must
    // stay untouched.
    store(R"({"kept":true})");
    EXPECT_EQ(show(answer(state, json_call("save_settings", "{}"))),
              "error: invalid args `settings` for command `save_settings`: "
              "command save_settings missing required key settings");
    EXPECT_EQ(stored(), R"({"kept":true})");
}

TEST_F(SettingsCommands, SaveIntoARemovedDataDirectoryAnswersTheSystemsTextAndCreatesNothing) {
    fs::remove_all(data_dir);
    EXPECT_EQ(save(R"({"theme":"dark"})"),
              "error: cannot write " + settings_file.string() + ": No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(data_dir));
}

// A write that fails part of the way through, here at a file-size limit, as on a full disk.
TEST_F(SettingsCommands, AFailedSaveLeavesThePreviousSettingsWhole) {
    // These 32 bytes are stored before the limit of 64 applies; the new settings, with 200 letters
    // in them, cannot fit under it.
    const std::string previous = R"({"language":"he","theme":"dark"})";
    store(previous);
    const std::string answer =
        with_file_size_limit(64, [&] { return save(R"({"recent":[")" + std::string(200, 'x') + R"("]})"); });

    EXPECT_TRUE(answer.starts_with("error: cannot write " + settings_file.string() + ": File too large"))
        << answer;
    EXPECT_EQ(stored(), previous);
    EXPECT_EQ(std::distance(fs::directory_iterator(data_dir), fs::directory_iterator()), 1)
        << "no temporary file is left";
    EXPECT_EQ(load(), R"({"language":"he","theme":"dark"})");
}

}  // namespace
}  // namespace qv
