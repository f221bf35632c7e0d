/*
 * Checks the font list, font bytes and text preview commands against the fonts installed on the
 * machine. Expected values are taken from the same system font registry that the commands use, so
 * no font name is fixed here. Preview replies are checked for their form, not for exact
 * measurements, since these depend on the font.
 */
#include "commands/font_commands.hpp"

#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <thread>

#include "base/files.hpp"
#include "commands/tests/test_support.hpp"

namespace qv {
namespace {

using namespace testing_support;

// These run over the fonts of this system; tools/packages.txt installs Liberation 2, so there is one.
class FontCommands : public ::testing::Test {
  protected:
    AppState state{"/data", {}};
};

TEST_F(FontCommands, TheListSendsEveryFaceWithBooleanFlagsAndTheDefaultCoversHebrew) {
    const std::string list = show(answer(state, json_call("list_fonts", "{}")));
    const std::string id = system_fonts().default_font_id();
    ASSERT_FALSE(id.empty());
    // Dots and hash signs in the id are escaped so that they match literally: "a.ttf#0" becomes
    // "a\.ttf\#0". The pattern also requires real JSON booleans, and that the default face is
    // neither bold nor italic and covers Hebrew.
    EXPECT_TRUE(std::regex_search(
        list,
        std::regex(R"(\{"id":")" + std::regex_replace(id, std::regex(R"([.#])"), R"(\$&)") +
                   R"(","family":"[^"]+","style":"[^"]+","bold":false,"italic":false,"hebrew":true\})")))
        << list.substr(0, 300);
    EXPECT_TRUE(system_fonts().bold_font_id(id)) << "the default font has a bold face";
    EXPECT_EQ(show(answer(state, json_call("app_info", "{}"))),
              R"({"version":"1.2.0","dataDir":"/data","defaultFont":")" + id + R"("})");
}

TEST_F(FontCommands, FontBytesAreTheWholeFileAndAnUnknownIdIsNotFound) {
    const std::string id = system_fonts().default_font_id();
    const FontInfo* info = system_fonts().find(id);
    ASSERT_TRUE(info);
    const Result<Bytes> bytes = read_whole_file(info->path);
    ASSERT_TRUE(bytes);
    // The contents are compared as a string of the file's full length, so zero bytes within the
    // font do not cut the comparison short.
    const std::string file(as_chars(*bytes));
    EXPECT_EQ(show(answer(state, json_call("font_bytes", R"({"fontId":")" + id + R"("})"))),
              "bytes: " + file);
    // An empty id is not taken to mean the default font here, although text_preview accepts one.
    for (const char* unknown : {"no-such-font.ttf#0", ""})
        EXPECT_EQ(
            show(answer(state, json_call("font_bytes", R"({"fontId":")" + std::string(unknown) + R"("})"))),
            "error: font not found")
            << unknown;
    EXPECT_EQ(show(answer(state, json_call("font_bytes", "{}"))).rfind("error: ", 0), 0u);
}

TEST_F(FontCommands, APreviewOfAnyTextAndSizeIsAValidReply) {
    const std::string long_text(100000, 'a');
    // Edge cases for the layout: no text, size zero, negative size and padding, an enormous size
    // and a very long text. Each is tried with every width below and must still give a regular
    // reply.
    const std::string cases[] = {
        R"({"text":"","fontId":"","fontSize":12})",
        R"({"text":"שלום world","fontId":"","fontSize":0})",
        R"({"text":"abc","fontId":"","fontSize":-5,"padding":-3})",
        R"({"text":"abc","fontId":"","fontSize":1e300})",
        R"({"text":")" + long_text + R"(","fontId":"","fontSize":12})",
    };
    // Number fields accept digits, signs, points and exponents, so null, nan or inf would fail.
    // The height has no minus sign in its pattern and therefore cannot be negative.
    const std::regex reply(
        R"(\{"path":"","width":[-0-9.e+]+,"height":[0-9.e+]+,"lineCount":\d+,"fallbackFonts":\[[^\]]*\],"firstBaseline":[-0-9.e+]+\})");
    for (const std::string& props : cases) {
        for (const char* width : {"200", "0", "-1", "1e300"}) {
            std::string text = show(answer(
                state, json_call("text_preview", R"({"props":)" + props + R"(,"width":)" + width + "}")));
            // The path alone can take megabytes, too long for std::regex: its characters are checked apart.
            const std::size_t path = text.find(R"("path":")") + 8, path_end = text.find('"', path);
            ASSERT_NE(path_end, std::string::npos) << text.substr(0, 200);
            // Only these command letters, digits, blanks, points and minus signs may occur, so a
            // number in exponent form is not allowed within the path.
            EXPECT_EQ(text.substr(path, path_end - path).find_first_not_of("MLQCZ0123456789. -"),
                      std::string::npos);
            // Leaves "path":"" behind, which is what the pattern expects.
            text.erase(path, path_end - path);
            EXPECT_TRUE(std::regex_match(text, reply))
                << props.substr(0, 80) << " " << width << ": " << text.substr(0, 200);
        }
    }
    // Here fontId and fontSize are missing altogether, which is refused, unlike an empty id or a
    // size of 0.
    EXPECT_EQ(show(answer(state, json_call("text_preview", R"({"props":{"text":"a"},"width":10})")))
                  .rfind("error: ", 0),
              0u);
}

TEST_F(FontCommands, APreviewIsLaidOutOffTheThreadThatDeliversCalls) {
    // A short command answers on the delivering thread before dispatch returns; a preview of a long
    // text must leave that thread free for the calls behind it.
    const std::thread::id delivering = std::this_thread::get_id();
    std::promise<std::thread::id> answered_on;
    Call call = json_call("text_preview", R"({"props":{"text":"abc","fontId":"","fontSize":12},"width":90})");
    ASSERT_TRUE(dispatch_command(state, std::move(call),
                                 [&](const Reply&) { answered_on.set_value(std::this_thread::get_id()); }));
    // Getting the value blocks until the reply has come, so the thread compared is the one that
    // delivered it.
    EXPECT_NE(answered_on.get_future().get(), delivering);
    // The callback refers to the local promise, so its task must end before the test returns.
    wait_for_tasks();
}

}  // namespace
}  // namespace qv
