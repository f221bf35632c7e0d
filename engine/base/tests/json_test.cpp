/*
 * Checks the JSON reader and writer by their exact texts, since the error messages and the written
 * form are both compared character by character. Row and Inner are sample records, described by
 * the json::Record and json::Enum specializations between the two unnamed namespaces. Reading goes
 * either in two steps, parse_json_value and then read_json, or in one through parse_json_as, which
 * also places the error by line and column. Writing goes through to_json, to_pretty_json and
 * compact_json_text, the last of which works from text to text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json.hpp"
#include "base/json_record.hpp"

namespace qv {
namespace {

enum class Shape { Square, RoundedCorner, Circle };

struct Inner {
    std::uint8_t quality = 75;
    bool operator==(const Inner&) const = default;
};

// The defaults of count, size, start and quality are not zero, so a field that was left out can be
// told from one that was merely zeroed.
struct Row {
    std::string title;
    Shape shape = Shape::Square;
    std::uint32_t count = 1;
    std::optional<std::string> note;
    Inner inner;
    std::vector<std::string> tags;
    float size = 12;
    std::int64_t start = 1;
};

}  // namespace

// A specialization has to stand in a namespace that encloses the template's own, so the unnamed
// namespace is closed before it and opened again after. The order of the values is the order in
// which an "unknown variant" message lists the names.
template <>
struct json::Enum<Shape> {
    static constexpr std::array values = {std::pair{Shape::Square, "square"},
                                          std::pair{Shape::RoundedCorner, "roundedCorner"},
                                          std::pair{Shape::Circle, "circle"}};
};

template <>
struct json::Record<Inner> {
    static constexpr std::string_view name = "Inner";
    static constexpr auto fields = std::tuple(json::field("quality", &Inner::quality));
};

// The order of the fields is both the order in which they are written and the position each has
// when a row is read from an array. note is required although it may be empty: an object without
// it reads as no note, but an array must be long enough to reach it.
template <>
struct json::Record<Row> {
    static constexpr std::string_view name = "Row";
    static constexpr auto fields =
        std::tuple(json::required("title", &Row::title), json::field("shape", &Row::shape),
                   json::field("count", &Row::count), json::required("note", &Row::note),
                   json::field("inner", &Row::inner), json::field("tags", &Row::tags),
                   json::field("size", &Row::size), json::field("start", &Row::start));
};

namespace {

// Answers only the message, without the place. The "parse: " prefix keeps a text that is no JSON
// apart from one that does not fit the record.
std::string read_error(std::string_view text) {
    auto value = json::parse_json_value(text);
    if (!value) return "parse: " + value.error().message;
    auto row = json::read_json<Row>(*value);
    return row ? "ok" : row.error().message;
}

TEST(JsonRecord, ReadsObjectsAndArraysWithDefaults) {
    // Covers what an object may leave open: the variant is written as a map with one null value,
    // inner is empty and keeps its quality of 75, size is an integer read as a float, and the
    // unknown key x is ignored.
    auto value =
        json::parse_json_value(R"({"title":"א","shape":{"circle":null},"inner":{},"size":3,"x":[1]})");
    ASSERT_TRUE(value);
    const Row row = json::read_json<Row>(*value).value();
    EXPECT_EQ(row.title, "א");
    EXPECT_EQ(row.shape, Shape::Circle);
    EXPECT_EQ(row.count, 1u);
    EXPECT_FALSE(row.note.has_value());
    EXPECT_EQ(row.inner.quality, 75);
    EXPECT_EQ(row.size, 3.0f);

    // The four elements fill title, shape, count and note in declared order; the fields after them
    // keep their defaults.
    const Row short_row = json::read_json<Row>(json::Value::parse(R"(["t","roundedCorner",7,"n"])")).value();
    EXPECT_EQ(short_row.shape, Shape::RoundedCorner);
    EXPECT_EQ(short_row.count, 7u);
    EXPECT_EQ(short_row.note, "n");
    EXPECT_EQ(short_row.start, 1);
}

TEST(JsonRecord, AnswersTheReadersTexts) {
    // "invalid type" means the wrong kind of value, "invalid value" the right kind outside its
    // range. So -1 is an invalid value for a u32, but 2.0 is an invalid type although it is whole.
    // The large numbers are the first that no longer fit: 256 for u8, 4294967296 for u32 and
    // 9223372036854775808 for i64.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({})", "missing field `title`"},
        {R"({"note":null})", "missing field `title`"},
        {R"(null)", "invalid type: null, expected struct Row"},
        {R"("row")", R"(invalid type: string "row", expected struct Row)"},
        {R"({"title":5})", "invalid type: integer `5`, expected a string"},
        {R"({"title":"t","count":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"title":"t","count":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"title":"t","count":2.0})", "invalid type: floating point `2.0`, expected u32"},
        {R"({"title":"t","count":1e2})", "invalid type: floating point `100.0`, expected u32"},
        {R"({"title":"t","count":true})", "invalid type: boolean `true`, expected u32"},
        {R"({"title":"t","size":"big"})", R"(invalid type: string "big", expected f32)"},
        {R"({"title":"t","size":null})", "invalid type: null, expected f32"},
        {R"({"title":"t","start":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"title":"t","start":1.5})", "invalid type: floating point `1.5`, expected i64"},
        {R"({"title":"t","tags":"a"})", R"(invalid type: string "a", expected a sequence)"},
        {R"({"title":"t","tags":["a",2]})", "invalid type: integer `2`, expected a string"},
        {R"({"title":"t","note":{}})", "invalid type: map, expected a string"},
        {R"({"title":"t","shape":"Circle"})",
         "unknown variant `Circle`, expected one of `square`, `roundedCorner`, `circle`"},
        {R"({"title":"t","shape":null})", "invalid type: null, expected string or map"},
        {R"({"title":"t","shape":[]})", "invalid type: sequence, expected string or map"},
        {R"({"title":"t","shape":{}})", "invalid value: map, expected map with a single key"},
        {R"({"title":"t","shape":{"circle":null,"square":null}})",
         "invalid value: map, expected map with a single key"},
        {R"({"title":"t","shape":{"circle":1}})", "invalid type: integer `1`, expected unit"},
        {R"({"title":"t","shape":{"oval":1}})",
         "unknown variant `oval`, expected one of `square`, `roundedCorner`, `circle`"},
        {R"({"title":"t","inner":{"quality":256}})", "invalid value: integer `256`, expected u8"},
        {R"({"title":"t","inner":null})", "invalid type: null, expected struct Inner"},
        {R"({"title":"t","inner":[1,2]})", "invalid length 2, expected fewer elements in array"},
        {R"({"title":"a\"b\n","count":"x\\y"})", R"(invalid type: string "x\\y", expected u32)"},
        // Keys are visited in byte order: "count" comes before "size", whatever the text's order.
        {R"({"title":"t","size":"x","count":"y"})", R"(invalid type: string "y", expected u32)"},
        {R"([])", "invalid length 0, expected struct Row with 8 elements"},
        {R"(["t","square",1])", "invalid length 3, expected struct Row with 8 elements"},
        // The position of the first value that may not be left out, past those that may.
        {R"(["t"])", "invalid length 3, expected struct Row with 8 elements"},
        {R"(["t","square",1,null,{},[],1,2,3])", "invalid length 9, expected fewer elements in array"},
        {R"(["t","square",1,null,{},[],"x",2,3])", R"(invalid type: string "x", expected f32)"},
        {R"(["t","square",1,null])", "ok"},
        {R"({"title":"t","note":null,"size":-0.5})", "ok"},
    };
    // An array that is too long is refused only after its eight fields have been read. That is why
    // nine elements with "x" in the place of size answer the type error and not the length.
    for (const auto& [text, expected] : cases) EXPECT_EQ(read_error(text), expected) << text;
}

// Three names or more are introduced by "one of", as the Shape cases above show; one or two are
// not.
TEST(JsonRecord, UnknownVariantListsOneOrTwoNamesPlainly) {
    const std::string_view one[] = {"cover"};
    const std::string_view two[] = {"cover", "document"};
    EXPECT_EQ(json::unknown_variant("x", one).message, "unknown variant `x`, expected `cover`");
    EXPECT_EQ(json::unknown_variant("x", two).message, "unknown variant `x`, expected `cover` or `document`");
}

TEST(JsonText, PlacesErrorsAndFindsRepeatedFields) {
    auto missing = json::parse_json_as<Row>("{\n  \"count\": 2\n}");
    ASSERT_FALSE(missing);
    // A missing field is known only when the object ends, so the place is that of the closing
    // brace.
    EXPECT_EQ(json::json_error_text(missing.error()), "missing field `title` at line 3 column 1");

    // A wrong value is placed at its last character: in the second line, true takes up columns 23
    // to 26.
    auto wrong = json::parse_json_as<Row>("{\"title\": \"t\",\n \"inner\": {\"quality\": true}}");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(json::json_error_text(wrong.error()),
              "invalid type: boolean `true`, expected u8 at line 2 column 26");

    // The space after -4 shows that the place does not run on past the number, whose last digit is
    // in column 23.
    auto range = json::parse_json_as<Row>(R"({"title":"t","count":-4 })");
    ASSERT_FALSE(range);
    EXPECT_EQ(json::json_error_text(range.error()),
              "invalid value: integer `-4`, expected u32 at line 1 column 23");

    // The place is the closing quote of the second "title", before its value is read.
    auto repeated = json::parse_json_as<Row>(R"({"title":"a","count":1,"title":"b"})");
    ASSERT_FALSE(repeated);
    EXPECT_EQ(json::json_error_text(repeated.error()), "duplicate field `title` at line 1 column 30");

    // A repeated key the record does not know is ignored, as is one inside a free value.
    EXPECT_TRUE(json::parse_json_as<Row>(R"({"title":"a","x":1,"x":2})"));
    auto free = json::parse_json_as<json::Value>(R"({"a":1,"a":2})");
    ASSERT_TRUE(free);
    // In a free value the last of the repeated keys wins.
    EXPECT_EQ((*free)["a"], 2);

    auto syntax = json::parse_json_value("{\"a\":\n tru}");
    ASSERT_FALSE(syntax);
    EXPECT_EQ(syntax.error().line, 2u);
    EXPECT_NE(json::json_error_text(syntax.error()).find(" at line 2 column "), std::string::npos);

    // An error made without a line is written without a place.
    EXPECT_EQ(json::json_error_text(json::JsonError{"failed"}), "failed");
}

TEST(JsonText, RefusesANulByteAfterTheValue) {
    // The lengths are given because a string_view made from a literal alone would stop at the NUL,
    // and the parser would never see it.
    for (const std::string_view text :
         {std::string_view("{}\0", 3), std::string_view("{}\0x", 4), std::string_view("[1]\n\0 ", 6)}) {
        auto parsed = json::parse_json_value(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_TRUE(parsed.error().message.starts_with("syntax error")) << parsed.error().message;
    }
    auto placed = json::parse_json_value(std::string_view("{\"a\":1}\n \0", 10));
    ASSERT_FALSE(placed);
    EXPECT_EQ(json::json_error_text(placed.error()),
              "syntax error while parsing value - unexpected NUL; expected end of input at line 2 column 2");
}

TEST(JsonText, EveryCutOrScrambledTextGetsAnAnswer) {
    const std::string text =
        "{\"title\": \"\u05d0\", \"shape\": {\"circle\": null}, \"tags\": [\"a\", \"b\"],\n \"inner\": "
        "[7], \"size\": 1.5e3, \"title\": \"x\"}";
    // A fixed seed makes each run try the same variants, so a failure can be repeated.
    std::uint32_t seed = 1;
    // Cuts at each byte, the empty and the complete text included. One cut falls between the two
    // bytes of the Hebrew letter.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        std::string variant = text.substr(0, cut);
        // The changes add up: the second is made to a text that already holds the first. An empty
        // variant is passed over, since the index is taken modulo its size.
        for (int flips = 0; flips < 3 && !variant.empty(); ++flips) {
            seed = seed * 1103515245 + 12345;
            // The literal has 12 characters, the backslash last, so the index never reaches its
            // closing NUL.
            variant[seed % variant.size()] = "{}[]\",:0-e \\"[(seed >> 8) % 12];
            auto result = json::parse_json_as<Row>(variant);
            if (!result) {
                // A variant may still be valid, so success is accepted too; a failure must carry a
                // line, which counts from 1.
                EXPECT_GT(result.error().line, 0u) << variant;
            }
        }
    }
}

TEST(JsonText, RefusesDeepNesting) {
    // 128 levels is the deepest nesting accepted; the test of compact_json_text below uses 129 as
    // a text that is refused.
    EXPECT_TRUE(json::parse_json_value(std::string(128, '[') + std::string(128, ']')));
    // No bracket is ever closed, yet the answer is about depth: the parser gives up long before it
    // reaches the end of the text.
    auto deep = json::parse_json_value(std::string(100000, '['));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().message, "recursion limit exceeded");
}

// A text kept as text (a project's manifest) is checked as a parsed one is, without the tree.
TEST(JsonText, CompactsATextAsItChecksIt) {
    // Unlike a parsed tree, the compact text keeps the order of the keys and both copies of a
    // repeated one. Numbers are rewritten in the writer's form, 2.5e0 as 2.5 and 1e2 as 100.0, and
    // escaped letters become plain ones.
    const std::pair<std::string, std::string> cases[] = {
        {" {\n  \"b\": [1, 2.5e0, -3, 18446744073709551615, true, null],\n  \"a\": \"\u05e9\\n\"\n}\n",
         R"({"b":[1,2.5,-3,18446744073709551615,true,null],"a":"ש\n"})"},
        {R"({"k":1,"k":2})", R"({"k":1,"k":2})"},
        {"7", "7"},
        {"1e2", "100.0"},
    };
    for (const auto& [text, compact] : cases) {
        EXPECT_EQ(json::compact_json_text(text), compact) << text;
        // Compacting must not change the meaning: both texts have to parse to the same value.
        EXPECT_EQ(json::parse_json_value(json::compact_json_text(text).value()),
                  json::parse_json_value(text));
    }
    // Each text fails in its own way: something after the value, an early end, nothing at all, one
    // level too deep, a NUL, a byte that is not UTF-8. The error must be the one that parsing
    // gives.
    for (const std::string& bad :
         std::initializer_list<std::string>{"{} x", "[1,", "", std::string(129, '[') + std::string(129, ']'),
                                            std::string("[1]\0 x", 6), "\"\xff\""})
        EXPECT_EQ(json::compact_json_text(bad).error(), json::parse_json_value(bad).error()) << bad;
}

TEST(JsonWriter, WritesRecordsCompactlyInDeclaredOrder) {
    Row row;
    row.title = "q\"\\\n\x01\x1f/\x7f א";
    row.tags = {"a", "b"};
    // Must come out with a float's shortest digits; widened to a double first, it would show more
    // of them.
    row.size = 595.276f;
    EXPECT_EQ(
        json::to_json(row),
        "{\"title\":\"q\\\"\\\\\\n\\u0001\\u001f/\x7f א\",\"shape\":\"square\",\"count\":1,\"note\":null,"
        "\"inner\":{\"quality\":75},\"tags\":[\"a\",\"b\"],\"size\":595.276,\"start\":1}");
}

TEST(JsonWriter, WritesShortestNumbersAndNullForNonFinite) {
    // A whole number keeps ".0", so it reads back as a floating point number, and negative zero
    // keeps its sign. JSON has no form for NAN or INFINITY, so both become null.
    const std::pair<float, std::string_view> floats[] = {
        {150.0f, "150.0"},   {841.89f, "841.89"}, {0.1f, "0.1"}, {-0.0f, "-0.0"},   {1e20f, "1e20"},
        {1.5e-7f, "1.5e-7"}, {0.001f, "0.001"},   {NAN, "null"}, {INFINITY, "null"}};
    for (const auto& [value, text] : floats) EXPECT_EQ(json::to_json(value), text);
    EXPECT_EQ(json::to_json(0.1), "0.1");
    // A double cannot hold this number exactly, so it must be written as an integer.
    EXPECT_EQ(json::to_json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(json::to_json(std::vector<std::string>{}), "[]");
    EXPECT_EQ(json::to_json(std::optional<std::uint64_t>{}), "null");
    // A pair is written as an array of two.
    EXPECT_EQ(json::to_json(std::pair{std::string("Link"), std::uint64_t{3}}), "[\"Link\",3]");
}

TEST(JsonWriter, ReplacesInvalidUtf8) {
    // Three bad bytes give two replacement characters: ff stands alone, while e2 82 is one
    // sequence cut short.
    EXPECT_EQ(json::to_json(std::string("a\xff\xe2\x82z")), "\"a\xef\xbf\xbd\xef\xbf\xbdz\"");
}

TEST(JsonWriter, FreeValuesKeepKeysInByteOrder) {
    // Capital letters come before small ones in byte order, so "B" precedes "a".
    const json::Value value = json::parse_json_value(R"({"b":1,"a":[true,null,2.5,-3],"B":{}})").value();
    EXPECT_EQ(json::to_json(value), R"({"B":{},"a":[true,null,2.5,-3],"b":1})");
}

TEST(JsonWriter, PrettyFormIndentsByTwo) {
    // Covers empty containers inside others: they stay on one line, as [] and {}, at any depth.
    const json::Value value = json::parse_json_value(R"({"b":[1,{"c":[]}],"a":{},"d":"x"})").value();
    EXPECT_EQ(json::to_pretty_json(value),
              "{\n  \"a\": {},\n  \"b\": [\n    1,\n    {\n      \"c\": []\n    }\n  ],\n  \"d\": \"x\"\n}");
    EXPECT_EQ(json::to_pretty_json(json::Value::array()), "[]");
    EXPECT_EQ(json::to_pretty_json(Inner{}), "{\n  \"quality\": 75\n}");
}

}  // namespace
}  // namespace qv
