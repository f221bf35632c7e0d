/*
 * Pins how the PDF image options are read from JSON, as an object by key or as an array by
 * position, with defaults for whatever is left out. Error messages are compared in full, so
 * rewording one in the reader breaks these tests.
 */
#include <gtest/gtest.h>

#include "source/source_json.hpp"

namespace qv {
namespace {

// Unwraps only the parse, so the text has to be valid JSON; a refusal by the options reader comes
// back for the caller to inspect.
json::Read<ImagePdfOptions> read_options(std::string_view text) {
    return json::read_json<ImagePdfOptions>(json::parse_json_value(text).value());
}

TEST(ImagePdfOptionsReader, TakesObjectsArraysAndDefaults) {
    const ImagePdfOptions defaults = read_options("{}").value();
    EXPECT_EQ(defaults.mode, "fitPage");
    EXPECT_EQ(defaults.page_width, 595.276F);
    EXPECT_EQ(defaults.page_height, 841.89F);
    EXPECT_EQ(defaults.margin, 28.35F);
    EXPECT_EQ(defaults.per_page, 1u);
    EXPECT_TRUE(defaults.auto_orient);
    EXPECT_EQ(read_options("[]").value().mode, "fitPage");
    const ImagePdfOptions image_size = read_options(R"(["imageSize"])").value();
    EXPECT_EQ(image_size.mode, "imageSize");
    EXPECT_EQ(image_size.page_width, 595.276F);
    // An unknown key such as quality is passed over without an error.
    EXPECT_EQ(read_options(R"({"pageWidth":600,"quality":9})").value().page_width, 600.0F);

    // 4294967296 is 2^32, one more than a u32 holds, and the array of seven has one item more than
    // the six options.
    const std::pair<std::string_view, std::string_view> faults[] = {
        {R"({"perPage":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"perPage":1.5})", "invalid type: floating point `1.5`, expected u32"},
        {R"({"perPage":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"margin":null})", "invalid type: null, expected f32"},
        {R"({"mode":1})", "invalid type: integer `1`, expected a string"},
        {R"({"autoOrient":"yes"})", R"(invalid type: string "yes", expected a boolean)"},
        {R"(["fitPage",1,2,3,4,true,7])", "invalid length 7, expected fewer elements in array"},
        {"null", "invalid type: null, expected struct ImagePdfOptions"},
    };
    for (const auto& [text, expected] : faults) {
        auto read = read_options(text);
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error().message, expected) << text;
    }
}

}  // namespace
}  // namespace qv
