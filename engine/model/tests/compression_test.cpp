/*
 * Pins how Compression is read from JSON and written back: defaults for what is left out, exact
 * error texts, the written form. Each case text must be well-formed JSON, because the helper
 * unwraps the parse result first. What a test sees is therefore the second step's answer alone.
 */
#include <gtest/gtest.h>

#include "model/compression.hpp"

namespace qv {
namespace {

json::Read<Compression> read(std::string_view text) {
    return json::read_json<Compression>(json::parse_json_value(text).value());
}

TEST(Compression, EmptyFormsAndShortArraysKeepTheDefaults) {
    const Compression standard{CompressionLevel::Standard, 150, 75};
    EXPECT_EQ(read("{}").value(), standard);
    EXPECT_EQ(read("[]").value(), standard);
    // An array fills the fields by position: "strong" goes to level, and 150 and 75 stay from the
    // defaults.
    EXPECT_EQ(read(R"(["strong"])").value(), (Compression{CompressionLevel::Strong, 150, 75}));
    // A level may also be a map with one key, and an unknown key is passed over.
    EXPECT_EQ(read(R"({"level":{"strong":null},"imageDpi":72,"jpegQuality":255,"other":1})").value(),
              (Compression{CompressionLevel::Strong, 72, 255}));
    // A parsed object holds the last of a repeated key, so nothing is repeated any more.
    EXPECT_EQ(read(R"({"level":"none","level":"strong"})").value().level, CompressionLevel::Strong);
    // The reader checks type and not meaning, so both numbers come through unchanged.
    EXPECT_EQ(read(R"({"imageDpi":-5,"jpegQuality":101})").value(),
              (Compression{CompressionLevel::Standard, -5, 101}));
}

TEST(Compression, AnswersTheReadersTexts) {
    // With level and imageDpi both bad, the answer is about imageDpi although level is written
    // first.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"(["none",150,75,1])", "invalid length 4, expected fewer elements in array"},
        {R"({"jpegQuality":256})", "invalid value: integer `256`, expected u8"},
        {R"({"jpegQuality":-1})", "invalid value: integer `-1`, expected u8"},
        {R"({"jpegQuality":75.0})", "invalid type: floating point `75.0`, expected u8"},
        {R"({"imageDpi":true})", "invalid type: boolean `true`, expected f32"},
        {R"({"imageDpi":null})", "invalid type: null, expected f32"},
        {R"({"level":"Strong"})", "unknown variant `Strong`, expected one of `none`, `standard`, `strong`"},
        {R"({"level":null})", "invalid type: null, expected string or map"},
        {R"({"level":{"strong":null,"none":null}})", "invalid value: map, expected map with a single key"},
        {R"({"level":"x","imageDpi":"y"})", R"(invalid type: string "y", expected f32)"},
        {"null", "invalid type: null, expected struct Compression"},
        {"\"standard\"", R"(invalid type: string "standard", expected struct Compression)"},
    };
    for (const auto& [text, expected] : cases) {
        auto result = read(text);
        // The error is looked at only after a failed read, so a case that succeeds ends the test
        // here.
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().message, expected) << text;
    }
}

TEST(Compression, WritesEveryField) {
    // The text is compared whole, so key order and the .0 of the float count too.
    EXPECT_EQ(json::to_json(Compression{}), R"({"level":"standard","imageDpi":150.0,"jpegQuality":75})");
}

}  // namespace
}  // namespace qv
