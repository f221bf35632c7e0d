#include "pdf/content.hpp"

#include <random>

#include <gtest/gtest.h>

#include "pdf/document.hpp"
#include "pdf/streams.hpp"
#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

using namespace std::literals;

std::vector<std::string> texts(const std::vector<Operation>& operations) {
    std::vector<std::string> out;
    for (const Operation& operation : operations) {
        std::string text;
        for (QPDFObjectHandle operand : operation.operands) text += operand.unparse() + " ";
        out.push_back(text + operation.op);
    }
    return out;
}

std::vector<Operation> parsed(std::string_view content) {
    auto result = parse_content(to_bytes(content));
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().detail);
    return result ? std::move(*result) : std::vector<Operation>{};
}

const std::string kSample =
    "q 1 0 0 1 72.5 -3 cm /GS0 gs\n"
    "BT /F1 12 Tf [(Hel) -120 (lo\\)) <0041>] TJ 0 -14 TD (\\050a\\051) ' ET\n"
    "/OC /L1 BDC 0 0 10 10 re f EMC /P << /MCID 3 /Alt (x) >> BDC EMC\n"
    "[3 1] 0 d /Im1 Do Q % a comment\n";

TEST(ParseContent, OperatorsCarryTheirOperands) {
    const auto operations = parsed(kSample);
    const std::vector<std::string> expected{
        "q",
        "1 0 0 1 72.5 -3 cm",
        "/GS0 gs",
        "BT",
        "/F1 12 Tf",
        "[ (Hel) -120 (lo\\)) <0041> ] TJ",
        "0 -14 TD",
        "(\\(a\\)) '",
        "ET",
        "/OC /L1 BDC",
        "0 0 10 10 re",
        "f",
        "EMC",
        "/P << /Alt (x) /MCID 3 >> BDC",
        "EMC",
        "[ 3 1 ] 0 d",
        "/Im1 Do",
        "Q",
    };
    EXPECT_EQ(texts(operations), expected);
}

TEST(ParseContent, EncodingParsesBackToTheSameOperations) {
    const auto operations = parsed(kSample + std::string("BI /W 2 /H 1 /BPC 8 /CS /G ID \x00\xFF"
                                                         "EIx\n EI Q"sv));
    const Bytes encoded = encode_operations(operations).value();
    EXPECT_EQ(texts(parsed(as_chars(encoded))), texts(operations));
}

TEST(ParseContent, AnInlineImageIsOneOperationWithItsData) {
    const std::string content = std::string("q BI /W 4 /H 1 /BPC 8 /CS /G /F /AHx ID 00FF80E0>\nEI Q");
    const auto operations = parsed(content);
    ASSERT_EQ(operations.size(), 3u);
    const Operation& image = operations[1];
    EXPECT_EQ(image.op, "BI");
    ASSERT_EQ(image.operands.size(), 2u);

    auto doc = new_document_v17();
    QPDFObjectHandle stream = inline_image_stream(*doc, image).value();
    EXPECT_EQ(stream.getDict().getKey("/Width").getIntValue(), 4);
    EXPECT_EQ(stream.getDict().getKey("/ColorSpace").getName(), "/G");
    const Bytes pixels = decode_stream_data(stream).value();
    EXPECT_EQ(pixels, (Bytes{0x00, 0xFF, 0x80, 0xE0}));
    EXPECT_FALSE(inline_image_stream(*doc, operations[0]).has_value());
}

TEST(ParseContent, MalformedContentIsAnError) {
    for (std::string_view bad :
         {"[1 2 re", "<< /A >> gs", "<< 1 2 >> gs", "(unterminated Tj", "] Tj", "1 2 >> m", "{ 1 } m",
          "BI /W 1 ID \x01\x02\x03", "BI 1 2 ID x EI", "[1 foo] TJ"}) {
        auto result = parse_content(to_bytes(bad));
        ASSERT_FALSE(result.has_value()) << bad;
        EXPECT_EQ(result.error().kind, ErrorKind::Pdf);
        EXPECT_NE(result.error().detail.find("offset"), std::string::npos);
    }
    EXPECT_TRUE(parsed("1 2 m 3 4").size() == 1);  // trailing operands without an operator are dropped
    EXPECT_EQ(texts(parsed("[(a) - (b)] TJ - 5 Td")),
              (std::vector<std::string>{"[ (a) 0 (b) ] TJ", "0 5 Td"}));
    EXPECT_TRUE(parsed("").empty());
}

TEST(ParseContent, LimitsStopHostileContent) {
    std::string deep(64, '[');
    deep += std::string(64, ']') + " TJ";
    EXPECT_TRUE(parse_content(to_bytes(deep)).has_value());
    EXPECT_FALSE(parse_content(to_bytes("[" + deep)).has_value());
    EXPECT_FALSE(parse_content(to_bytes(std::string(100000, '[')), {}).has_value());

    ContentLimits small;
    small.max_operations = 3;
    small.max_operands = 4;
    EXPECT_TRUE(parse_content(to_bytes("q q Q"), small).has_value());
    EXPECT_FALSE(parse_content(to_bytes("q q Q Q"), small).has_value());
    EXPECT_FALSE(parse_content(to_bytes("1 2 3 4 5 sc"), small).has_value());
}

TEST(EncodeOperations, WritesOperandsThenOperatorOnePerLine) {
    std::vector<Operation> operations{
        {"re",
         {QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newReal("1.5"), QPDFObjectHandle::newInteger(2),
          QPDFObjectHandle::newInteger(3)}},
        {"Tf", {QPDFObjectHandle::newName("/Qv F"), QPDFObjectHandle::newInteger(9)}},
        {"Q", {}},
    };
    EXPECT_EQ(as_chars(encode_operations(operations).value()), "0 1.5 2 3 re\n/Qv#20F 9 Tf\nQ");
    EXPECT_FALSE(encode_operations(std::vector<Operation>{{"Do", {QPDFObjectHandle()}}}).has_value());
}

// Damaged content must give an error or operations whose encoding reads back to itself, never a crash.
TEST(ParseContent, MutatedContentNeverCrashes) {
    std::mt19937 random(20261229);
    const std::string seed = kSample + "BI /W 2 /H 2 /BPC 1 /IM true ID \x0F\xF0 EI";
    for (int round = 0; round < 3000; ++round) {
        std::string mutated = seed;
        for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
            const std::size_t at = random() % mutated.size();
            switch (random() % 3) {
            case 0: mutated[at] = char(random() % 256); break;
            case 1: mutated.erase(at, 1 + random() % 8); break;
            default: mutated.insert(at, 1, "[]<>()/{}%\\ \n"[random() % 13]);
            }
            if (mutated.empty()) mutated = "q";
        }
        auto result = parse_content(to_bytes(mutated));
        if (!result) continue;
        auto encoded = encode_operations(*result);
        ASSERT_TRUE(encoded.has_value()) << mutated;
        auto again = parse_content(*encoded);
        ASSERT_TRUE(again.has_value()) << mutated;
        EXPECT_EQ(encode_operations(*again).value(), *encoded) << mutated;
    }
}

}  // namespace
}  // namespace qv
