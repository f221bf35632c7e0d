/*
 * Sends decorations_preview calls through the command answer path and checks the JSON array that
 * comes back for one page. The fixture wraps a decorations object in otherwise fixed arguments, a
 * 400 by 300 page in a document of three, so that expected positions can be worked out by hand.
 * Items are read by index, which makes their order part of what is checked. Refusals are
 * recognised by the "error: " prefix alone.
 */
#include "commands/decoration_commands.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/tests/test_support.hpp"
#include "fonts/registry.hpp"

namespace qv {
namespace {

using namespace testing_support;

class DecorationCommands : public ::testing::Test {
  protected:
    AppState state{"/data", {}};

    // Both parameters are pasted in as raw JSON, so a test can send values that should not read,
    // such as a page index of -1. The index counts from 0.
    std::string preview(const std::string& decorations, const std::string& page = "1") {
        return show(
            answer(state, json_call("decorations_preview",
                                    R"({"decorations":)" + decorations + R"(,"pageIndex":)" + page +
                                        R"(,"pageCount":3,"width":400,"height":300,"name":"Brief"})")));
    }
};

TEST_F(DecorationCommands, ThePreviewSendsThePagesItemsInTheExportsOrder) {
    const std::string font = system_fonts().default_font_id();
    const std::string decorations =
        R"({"watermark":{"text":"טיוטה","fontId":")" + font +
        R"(","imageAssetId":"logo","imageScale":0.5,"angle":90},)" +
        R"("header":{"left":"{name}","center":"","right":"","pages":"2","fontId":")" + font +
        R"(","margin":10},)" + R"("pageNumbers":{"format":"{n}/{total}","fontId":")" + font +
        R"(","position":"bottomRight"}})";
    const nlohmann::json items = nlohmann::json::parse(preview(decorations));
    // Must stop the test on a mismatch, because indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(items.size(), 4u) << items;
    const nlohmann::json& image = items[0];
    EXPECT_TRUE(image["path"].is_null());
    EXPECT_EQ(image["imageAssetId"], "logo");
    // The scale is a share of the page width: 0.5 of 400 is 200.
    EXPECT_EQ(image["width"], 200);
    // The identity matrix shows that the watermark's angle of 90 turns its text but not its image.
    EXPECT_EQ(image["matrix"], nlohmann::json::parse("[1,0,0,1,0,0]"));
    EXPECT_EQ(image["color"], "");
    EXPECT_EQ(image["underObjects"], true);
    const nlohmann::json& mark = items[1];
    EXPECT_TRUE(mark["imageAssetId"].is_null());
    EXPECT_FALSE(mark["path"].get<std::string>().empty());
    EXPECT_NEAR(mark["matrix"][1].get<float>(), -1, 1e-6);  // turned a quarter, running up the page
    EXPECT_EQ(mark["underObjects"], true);
    const nlohmann::json& header = items[2];
    EXPECT_EQ(header["matrix"][4], 10);
    EXPECT_EQ(header["matrix"][5], 10);
    EXPECT_EQ(header["opacity"], 1);
    EXPECT_EQ(header["underObjects"], false);
    const nlohmann::json& number = items[3];
    EXPECT_EQ(number["color"], "#000000");
    // Left edge plus width gives the right edge, 400 - 24 = 376. The request sets no margin for
    // page numbers, so 24 is the one applied.
    EXPECT_NEAR(number["matrix"][4].get<float>() + number["width"].get<float>(), 400 - 24, 0.01);

    EXPECT_EQ(nlohmann::json::parse(preview(decorations, "0")).size(), 3u);  // the header is on page 2 only
    EXPECT_EQ(preview("{}"), "[]");
}

TEST_F(DecorationCommands, ArgumentsThatDoNotReadAreRefused) {
    EXPECT_EQ(preview(R"({"header":{"left":"x"}})").rfind("error: ", 0), 0u);  // without its fontId
    EXPECT_EQ(preview("{}", "-1").rfind("error: ", 0), 0u);
    EXPECT_EQ(show(answer(state, json_call("decorations_preview", "{}"))).rfind("error: ", 0), 0u);
}

}  // namespace
}  // namespace qv
