/*
 * Pins down how AnnexSettings is read from JSON: which defaults fill the gaps, which spellings a
 * value may take, and which message a bad value gets. The object form is matched by key and the
 * array form by position, so the order of the fields is part of the format. One string holding a
 * value for each of the 52 keys serves two tests, once as a complete array and once with an extra
 * element that makes it too long.
 */
#include <gtest/gtest.h>

#include <utility>

#include "annex/settings.hpp"

namespace qv {
namespace {

json::Read<AnnexSettings> read(std::string_view text) {
    return json::read_json<AnnexSettings>(json::parse_json_value(text).value());
}

TEST(AnnexSettings, EmptyFormsGiveTheDefaults) {
    // Both the empty object and the empty array must equal this value, so no setting is required
    // in either form.
    const AnnexSettings defaults = default_annex_settings();
    EXPECT_EQ(read("{}").value(), defaults);
    EXPECT_EQ(read("[]").value(), defaults);
    EXPECT_EQ(defaults.label_prefix, "נספח");
    EXPECT_EQ(defaults.cover_page_text, "עמוד {n}");
    EXPECT_EQ(defaults.toc_title, "תוכן עניינים");
    EXPECT_FALSE(defaults.split_mb);
    EXPECT_FALSE(defaults.cover_template_doc);
    EXPECT_EQ(defaults.compression, Compression{});
    EXPECT_TRUE(defaults.rtl);
    EXPECT_EQ(defaults.page_number_position, PagePosition::BottomCenter);
}

TEST(AnnexSettings, ReadsOnlyWhatIsGiven) {
    // An unknown key is skipped together with its nested content, and the known key beside it
    // still takes effect.
    const AnnexSettings stamp = read(R"({"stamp":true,"unknown":[1,{"x":null}]})").value();
    // Starts from the struct's own member defaults, so a match also shows that they agree with
    // what the reader fills in.
    AnnexSettings expected;
    expected.stamp = true;
    EXPECT_EQ(stamp, expected);

    // Mixes the accepted spellings: an integer for a float, an enum as a one-key map, and
    // compression as a one-element array holding its level.
    const AnnexSettings given =
        read(R"({"coverTemplateDoc":null,"splitMb":0,"coverLabelSize":40,"startNumber":-3,)"
             R"("numberStyle":{"hebrew":null},"stampMode":"extend","tocPageRef":"cover","rtl":false,)"
             R"("compression":["strong"],"pageStartPage":18446744073709551615})")
            .value();
    EXPECT_FALSE(given.cover_template_doc);
    // Zero is a given value and must not be taken for absent. The assertion also guards the
    // dereference that follows.
    ASSERT_TRUE(given.split_mb);
    EXPECT_EQ(*given.split_mb, 0.0F);
    EXPECT_EQ(given.cover_label_size, 40.0F);
    EXPECT_EQ(given.start_number, -3);
    EXPECT_EQ(given.number_style, NumberStyle::Hebrew);
    EXPECT_EQ(given.stamp_mode, StampMode::Extend);
    EXPECT_EQ(given.toc_page_ref, TocPageRef::Cover);
    EXPECT_FALSE(given.rtl);
    EXPECT_EQ(given.compression.level, CompressionLevel::Strong);
    // This is the largest 64-bit unsigned value. Passing through a double would round it up to
    // 2^64, so the match shows that integers are read exactly.
    EXPECT_EQ(given.page_start_page, 18446744073709551615ULL);
}

// The 52 values in key order, each differing from its default where its type allows.
constexpr std::string_view kEveryKey =
    R"("Exhibit","romanLower",true,5,false,"f",false,false,30,20,false,"p. {n}",0.5,"left","#112233",40,"d",)"
    R"(50,6,80,true,true,"[{n}]",12,"bottomRight","overlay",true,"Contents",18,10,"cover",false,false,"No.",)"
    R"("Title","Page",false,"topLeft","{n}/{total}",9,true,true,true,3,2,false,false,true,true,["none"],25,false)";

TEST(AnnexSettings, ArrayFormFollowsTheKeyOrder) {
    // The brackets are added here so that another test can append an element to the same list.
    const AnnexSettings s = read("[" + std::string(kEveryKey) + "]").value();
    const AnnexSettings d = default_annex_settings();
    EXPECT_EQ(s.label_prefix, "Exhibit");
    EXPECT_EQ(s.number_style, NumberStyle::RomanLower);
    EXPECT_EQ(s.start_number, 5);
    EXPECT_EQ(s.font_id, "f");
    EXPECT_EQ(s.cover_page_text, "p. {n}");
    EXPECT_EQ(s.cover_align, TextAlign::Left);
    EXPECT_EQ(s.cover_template_doc, std::optional<std::string>("d"));
    EXPECT_EQ(s.toc_label_width, 80.0F);
    EXPECT_TRUE(s.stamp);
    EXPECT_EQ(s.stamp_position, PagePosition::BottomRight);
    EXPECT_EQ(s.stamp_mode, StampMode::Overlay);
    EXPECT_EQ(s.toc_col_page, "Page");
    EXPECT_EQ(s.page_number_format, "{n}/{total}");
    // The two start values lie side by side in the array as 3,2. Were they equal, a swap of the
    // two fields would go unnoticed.
    EXPECT_EQ(s.page_start_number, 3);
    EXPECT_EQ(s.page_start_page, 2U);
    EXPECT_EQ(s.compression.level, CompressionLevel::None);
    EXPECT_EQ(s.split_mb, std::optional<float>(25));
    EXPECT_FALSE(s.cross_links);
    // Every one of the 52 keys was read from its own place: each differs from its default.
    const auto differs = [&]<std::size_t... I>(std::index_sequence<I...>) {
        // Each entry of the field table holds a pointer to a member, so one expression can compare
        // that member in both objects. The fold adds 1 for each difference.
        constexpr auto& fields = json::Record<AnnexSettings>::fields;
        return (0 + ... + (s.*std::get<I>(fields).member != d.*std::get<I>(fields).member ? 1 : 0));
    }
    (std::make_index_sequence<52>{});
    // A value that equals its default lowers this count. A new setting needs a value in the shared
    // string, and the 52 here, the index sequence and the length 53 in the next test must follow.
    EXPECT_EQ(differs, 52);

    // A shorter array sets its leading fields only: the third value is read, and the start number
    // after it stays 1.
    const AnnexSettings prefix = read(R"(["Exhibit","romanLower",true])").value();
    EXPECT_TRUE(prefix.hierarchical);
    EXPECT_EQ(prefix.start_number, 1);
    EXPECT_TRUE(prefix.covers);
}

TEST(AnnexSettings, AnswersTheReadersTexts) {
    // The first 52 elements are valid, so the 53rd alone causes the error.
    const std::string long_array = "[" + std::string(kEveryKey) + ",1]";

    // A number of the wrong kind is an invalid type, while an integer out of range is an invalid
    // value: 9223372036854775808 is one more than i64 holds. The form decides, not the amount, so
    // 1e3 is refused as an integer. An enum with two names is listed with "or", longer lists with
    // "one of".
    const std::pair<std::string, std::string_view> cases[] = {
        {"null", "invalid type: null, expected struct AnnexSettings"},
        {"\"x\"", R"(invalid type: string "x", expected struct AnnexSettings)"},
        {R"({"fontId":null})", "invalid type: null, expected a string"},
        {R"({"covers":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"startNumber":2.5})", "invalid type: floating point `2.5`, expected i64"},
        {R"({"startNumber":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"pageStartPage":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"pageStartPage":1e3})", "invalid type: floating point `1000.0`, expected u64"},
        {R"({"coverLabelSize":"36"})", R"(invalid type: string "36", expected f32)"},
        {R"({"splitMb":true})", "invalid type: boolean `true`, expected f32"},
        {R"({"numberStyle":"Arabic"})",
         "unknown variant `Arabic`, expected one of `arabic`, `romanUpper`, `romanLower`, `hebrew`, "
         "`latinUpper`, `latinLower`"},
        {R"({"tocPageRef":"page"})", "unknown variant `page`, expected `cover` or `document`"},
        {R"({"stampMode":{}})", "invalid value: map, expected map with a single key"},
        {R"({"coverAlign":{"left":1}})", "invalid type: integer `1`, expected unit"},
        {R"({"stampPosition":3})", "invalid type: integer `3`, expected string or map"},
        {R"({"stampPosition":null})", "invalid type: null, expected string or map"},
        {R"({"compression":null})", "invalid type: null, expected struct Compression"},
        {R"({"compression":{"level":"Strong"}})",
         "unknown variant `Strong`, expected one of `none`, `standard`, `strong`"},
        {long_array, "invalid length 53, expected fewer elements in array"},
    };
    for (const auto& [text, expected] : cases) {
        auto result = read(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().message, expected) << text;
    }
}

}  // namespace
}  // namespace qv
