/*
 * Checks the content stream parser, the encoder that turns operations back into bytes, and the
 * operator table they share. Most tests parse a short piece of content and compare it as text,
 * through the helpers parsed and texts; others encode the operations and parse the result again,
 * since rewritten content must keep its meaning. Damage is covered in both modes: by default it
 * fails the parse, and with ContentDamage::Skip reading goes on after it. The last test applies
 * random edits to a sample and demands that whatever still parses has a stable encoding.
 */
#include "pdf/content.hpp"

#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "pdf/document.hpp"
#include "pdf/streams.hpp"
#include "testing/documents.hpp"
#include "testing/pdf_file.hpp"

namespace qv {
namespace {

using namespace std::literals;

// Renders each operation as its operands in PDF syntax, each followed by a space, and then the
// operator, so that a whole list can be compared with plain strings.
std::vector<std::string> texts(const std::vector<Operation>& operations) {
    std::vector<std::string> out;
    for (const Operation& operation : operations) {
        std::string text;
        for (QPDFObjectHandle operand : operation.operands) text += operand.unparse() + " ";
        out.push_back(text + std::string(operation.text()));
    }
    return out;
}

// Parses content that is expected to be valid. A failure is recorded with the parser's detail and
// an empty list is returned, so the calling test goes on.
std::vector<Operation> parsed(std::string_view content) {
    auto result = parse_content(to_bytes(content));
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().detail);
    return result ? std::move(*result) : std::vector<Operation>{};
}

// Mixes the operand types with escaped strings, nested marked content and a trailing comment; the
// mutation test further down also starts from it.
const std::string kSample =
    "q 1 0 0 1 72.5 -3 cm /GS0 gs\n"
    "BT /F1 12 Tf [(Hel) -120 (lo\\)) <0041>] TJ 0 -14 TD (\\050a\\051) ' ET\n"
    "/OC /L1 BDC 0 0 10 10 re f EMC /P << /MCID 3 /Alt (x) >> BDC EMC\n"
    "[3 1] 0 d /Im1 Do Q % a comment\n";

TEST(ParseContent, OperatorsCarryTheirOperands) {
    const auto operations = parsed(kSample);
    // The text is normalised, not copied from the source: the octal escapes \050 and \051 come
    // back as escaped parentheses, dictionary keys are sorted so /Alt precedes /MCID, and the
    // comment is gone.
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
    const auto operations = parsed(kSample + std::string("BI /W 2 /H 1 /BPC 8 /CS /G ID AEx\n EI Q"sv));
    const Bytes encoded = encode_operations(operations).value();
    // Compares operations and not bytes, because the encoder writes one operation per line
    // whatever the spacing of the source.
    EXPECT_EQ(texts(parsed(as_chars(encoded))), texts(operations));
}

TEST(ParseContent, AnInlineImageIsOneOperationWithItsData) {
    // The whole run from BI to EI counts as one operation, which makes three with q and Q. Its two
    // operands are the dictionary and the data.
    const std::string content = std::string("q BI /W 4 /H 1 /BPC 8 /CS /G /F /AHx ID 00FF80E0>\nEI Q");
    const auto operations = parsed(content);
    ASSERT_EQ(operations.size(), 3u);
    const Operation& image = operations[1];
    EXPECT_EQ(image.op, Operator::InlineImage);
    ASSERT_EQ(image.operands.size(), 2u);

    auto doc = new_document_v17();
    QPDFObjectHandle stream = inline_image_stream(*doc, image).value();
    // The abbreviated key /W is written out as /Width in the stream's dictionary, but the value /G
    // stays as it was.
    EXPECT_EQ(stream.getDict().getKey("/Width").getIntValue(), 4);
    EXPECT_EQ(stream.getDict().getKey("/ColorSpace").getName(), "/G");
    const Bytes pixels = decode_stream_data(stream).value();
    EXPECT_EQ(pixels, (Bytes{0x00, 0xFF, 0x80, 0xE0}));
    // The first operation is q, which holds no image to make a stream of.
    EXPECT_FALSE(inline_image_stream(*doc, operations[0]).has_value());
}

// Data that holds "EI" and ends next to other operations than the ones it was read with could end
// early on the next read, and the rest of the image would run as operators; binary data right after
// an image makes a reader take that image's "EI" for data.
TEST(EncodeOperations, AnInlineImageWhoseDataHoldsEIKeepsItsData) {
    // The data contains both BI and EI as well as a byte outside ASCII, so a reader that stopped
    // at the first EI it met would find more than two operations.
    const std::string image_data = "00\xad/II/H kq BI ID 00EI";
    const auto operations = parsed("q BI /W 4 /H 1 /BPC 8 /CS /G ID " + image_data + "EI\n");
    ASSERT_EQ(operations.size(), 2u);
    const Bytes encoded = encode_operations(operations).value();
    const auto again = parsed(as_chars(encoded));
    ASSERT_EQ(texts(again).size(), 2u);
    auto doc = new_document_v17();
    const Bytes decoded = decode_stream_data(inline_image_stream(*doc, again[1]).value()).value();
    EXPECT_EQ(as_chars(decoded),
              as_chars(decode_stream_data(inline_image_stream(*doc, operations[1]).value()).value()));
    // Encoding what was read back must change nothing more; otherwise an image would gain another
    // layer of filter on each save.
    EXPECT_EQ(encode_operations(again).value(), encoded);

    // Binary data, which a reader's look past "EI" would take for more image, goes in hexadecimal too.
    const std::string binary(as_chars(encode_operations(parsed("BI /W 2 /H 1 ID \x00\xFF EI"sv)).value()));
    EXPECT_NE(binary.find("/F /AHx"), std::string::npos) << binary;
    // The 20 is the space before EI, which the parser kept as the last byte of the data.
    EXPECT_NE(binary.find("ID 00 FF 20"), std::string::npos) << binary;

    // The literal is split because a hex escape takes as many hex digits as follow: written in one
    // piece, \x80 would swallow the E of EI.
    const auto filtered = parsed(
        "BI /W 1 /H 1 /F /RL /DP << /K 1 >> ID EI\x80"
        "EI");
    // The hexadecimal filter goes in front, since it is the first to be undone on reading.
    // Parameters are matched to filters by position, so /DP needs a null in front to keep /K with
    // /RL.
    QPDFObjectHandle dict = parsed(as_chars(encode_operations(filtered).value()))[0].operands[0];
    EXPECT_EQ(dict.getKey("/F").unparse(), "[ /AHx /RL ]");
    EXPECT_EQ(dict.getKey("/DP").unparse(), "[ null << /K 1 >> ]");
}

TEST(ParseContent, MalformedContentIsAnError) {
    // Covers unclosed and stray brackets, a key without a value, a key that is no name, an
    // unclosed string, braces, an image without its end, and an unknown word within an array.
    for (std::string_view bad :
         {"[1 2 re", "<< /A >> gs", "<< 1 2 >> gs", "(unterminated Tj", "] Tj", "1 2 >> m", "{ 1 } m",
          "BI /W 1 ID \x01\x02\x03", "BI 1 2 ID x EI", "[1 foo] TJ"}) {
        auto result = parse_content(to_bytes(bad));
        ASSERT_FALSE(result.has_value()) << bad;
        EXPECT_EQ(result.error().kind, ErrorKind::Pdf);
        EXPECT_NE(result.error().detail.find("offset"), std::string::npos);
    }
    EXPECT_TRUE(parsed("1 2 m 3 4").size() == 1);  // trailing operands without an operator are dropped
    // A minus sign standing alone reads as the number 0, both inside an array and as an operand.
    EXPECT_EQ(texts(parsed("[(a) - (b)] TJ - 5 Td")),
              (std::vector<std::string>{"[ (a) 0 (b) ] TJ", "0 5 Td"}));
    EXPECT_TRUE(parsed("").empty());
}

TEST(ParseContent, LimitsStopHostileContent) {
    // Nesting of 64 arrays is the deepest accepted; one more bracket around the same content is
    // refused. The run of 100000 brackets must likewise end in an error and not use up the stack.
    std::string deep(64, '[');
    deep += std::string(64, ']') + " TJ";
    EXPECT_TRUE(parse_content(to_bytes(deep)).has_value());
    EXPECT_FALSE(parse_content(to_bytes("[" + deep)).has_value());
    EXPECT_FALSE(parse_content(to_bytes(std::string(100000, '[')), {}).has_value());

    // Both limits are inclusive: three operations pass and a fourth fails, and five operands for
    // one operator exceed the four allowed.
    ContentLimits small;
    small.max_operations = 3;
    small.max_operands = 4;
    EXPECT_TRUE(parse_content(to_bytes("q q Q"), small).has_value());
    EXPECT_FALSE(parse_content(to_bytes("q q Q Q"), small).has_value());
    EXPECT_FALSE(parse_content(to_bytes("1 2 3 4 5 sc"), small).has_value());
}

TEST(EncodeOperations, WritesOperandsThenOperatorOnePerLine) {
    std::vector<Operation> operations{
        {Operator::Rectangle,
         {QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newReal("1.5"), QPDFObjectHandle::newInteger(2),
          QPDFObjectHandle::newInteger(3)}},
        {Operator::SetFont, {QPDFObjectHandle::newName("/Qv F"), QPDFObjectHandle::newInteger(9)}},
        Operation::of("Q"),
        Operation::of("QvMark", {QPDFObjectHandle::newInteger(1)}),
    };
    // The space inside the name is written as #20, because a plain space would end the name there.
    // Line feeds stand between operations, so there is none after the last.
    EXPECT_EQ(as_chars(encode_operations(operations).value()), "0 1.5 2 3 re\n/Qv#20F 9 Tf\nQ\n1 QvMark");
    // A word that cannot be an operator's name is damage that viewers skip, operands and all.
    EXPECT_EQ(as_chars(encode_operations(parsed("q 1 2 \x0f\xf0 3 x1 T* Q")).value()), "q\nT*\nQ");
    // A default-constructed handle holds no object and so has no PDF text to write.
    EXPECT_FALSE(encode_operations(std::vector{Operation{Operator::PaintXObject, {QPDFObjectHandle()}}}));
    // An unknown operator that is no single word would join or split the operations around it.
    for (std::string_view word : {"", "a b", "x(", "/Do", "Q%"})
        EXPECT_FALSE(encode_operations(std::vector{Operation::of(word)}).has_value()) << word;
}

TEST(Operators, EveryOperatorIsFoundByItsTextAndOthersStayAsWritten) {
#define QV_EXPECT_NAMED(name, text, shape, group)            \
    EXPECT_EQ(operator_named(text), Operator::name) << text; \
    EXPECT_EQ(operator_text(Operator::name), text);
    // Expands the two checks for each entry of the operator list, in both directions, so an
    // operator added to the list is tested without a change here.
    QV_CONTENT_OPERATORS(QV_EXPECT_NAMED)
#undef QV_EXPECT_NAMED
    for (std::string_view word : {"", "qq", "Tj*", "BDCX", "ID", "EI", "tj"})
        EXPECT_FALSE(operator_named(word).has_value()) << word;
    // The unknown d2 keeps its own text and does not disturb the operations around it.
    const auto operations = parsed("/P <<>> BDC 1 2 d2 EMC");
    ASSERT_EQ(operations.size(), 3u);
    EXPECT_EQ(operations[1].op, Operator::Unknown);
    EXPECT_EQ(operations[1].text(), "d2");
    EXPECT_EQ(operator_group(operations[1].op), OperatorGroup::Compatibility);
}

TEST(Operators, OperandsFitTheOperatorsShape) {
    // Both the number and the types of the operands count. For scn a pattern name may follow the
    // numbers but not precede them, and there must be at least one operand. The unknown xx has no
    // shape to break, so anything fits it.
    const std::vector<std::pair<std::string_view, bool>> cases{
        {"1 0 0 1 5 5 cm", true},
        {"1 0 0 1 5 cm", false},
        {"1 0 0 1 5 /A cm", false},
        {"q", true},
        {"1 q", true},  // read as q, the stray operand dropped as viewers drop it
        {"/F1 12 Tf", true},
        {"12 /F1 Tf", false},
        {"(a) Tj", true},
        {"<00> Tj", true},
        {"/A Tj", false},
        {"1 2 (a) \"", true},
        {"1 (a) \"", false},
        {"[(a) 5] TJ", true},
        {"(a) TJ", false},
        {"[3 1] 0 d", true},
        {"0.5 sc", true},
        {"1 2 3 4 5 sc", false},
        {"/P0 scn", true},
        {"0.1 0.2 /P0 scn", true},
        {"/P0 0.1 scn", false},
        {"scn", false},
        {"/OC /L1 BDC", true},
        {"/P << /MCID 0 >> BDC", true},
        {"/P 1 BDC", false},
        {"/Im1 Do", true},
        {"1 1 2 xx", true},
    };
    for (const auto& [content, fits] : cases) {
        const auto operations = parsed(content);
        ASSERT_EQ(operations.size(), 1u) << content;
        EXPECT_EQ(operations[0].operands_fit(), fits) << content;
    }
    EXPECT_TRUE(parsed("BI /W 1 /H 1 ID x EI")[0].operands_fit());
}

// Viewers take an operator's last operands; where those do not fit but the first ones do, readers
// draw different things and the operation keeps what was written.
TEST(ParseContent, ExtraOperandsAreReadAsViewersReadThem) {
    // In "0 144 700 Td" the last two numbers fit, so the 0 is dropped. In "(x) 5 Tj" the last
    // operand is no string but the first is, so the reading is disputed and both stay. "/A /B Td"
    // fits from neither end and "5 Td" has too few, so they stay as written, as do the five
    // numbers for sc.
    const std::vector<std::tuple<std::string_view, std::string_view, OperandReading>> cases{
        {"1 0 0 1 0 144 700 cm", "0 0 1 0 144 700 cm", OperandReading::Last},
        {"0 144 700 Td", "144 700 Td", OperandReading::Last},
        {"1 0 0 1 72 300 1 0 0 1 300 700 Tm", "1 0 0 1 300 700 Tm", OperandReading::Last},
        {"(x) (SECRET) Tj", "(SECRET) Tj", OperandReading::Last},
        {"/F0 /F1 12 Tf", "/F1 12 Tf", OperandReading::Last},
        {"(x) 5 Tj", "(x) 5 Tj", OperandReading::Disputed},
        {"1 2 /A Td", "1 2 /A Td", OperandReading::Disputed},
        {"/A /B Td", "/A /B Td", OperandReading::AsWritten},
        {"5 Td", "5 Td", OperandReading::AsWritten},
        {"0.1 0.2 0.3 0.4 0.5 sc", "0.1 0.2 0.3 0.4 0.5 sc", OperandReading::AsWritten},
    };
    for (const auto& [content, read, reading] : cases) {
        const auto operations = parsed(content);
        ASSERT_EQ(operations.size(), 1u) << content;
        EXPECT_EQ(operations[0].reading, reading) << content;
        // Encoding shows what was kept: operands dropped by the Last reading are gone from the
        // written content for good.
        const Result<Bytes> written = encode_operations(operations);
        ASSERT_TRUE(written.has_value()) << content;
        EXPECT_EQ(as_chars(*written), read) << content;
    }
}

TEST(ParseContent, SkippingDamageReadsOnAsAViewerDoes) {
    // After "foo" fails its array, the stray "]" is damage of its own and goes too.
    const std::vector<std::pair<std::string_view, std::vector<std::string>>> cases{
        {"q ) Q", {"q", "Q"}},        {"q [1 foo] 2 w Q", {"q", "2 w", "Q"}},
        {"1 2 >> 3 w", {"3 w"}},      {"q << 1 2 >> gs q", {"q", "gs", "q"}},
        {"q (never closed Q", {"q"}}, {"q BI /W 1 ID x", {"q"}},
    };
    // Damage takes the operands gathered so far with it: in "1 2 >> 3 w" only the 3 reaches w.
    // After a bad dictionary the operator itself survives, so gs comes out bare. An unclosed
    // string or image has no point to resume from and ends the content.
    for (const auto& [content, expected] : cases) {
        auto result = parse_content(to_bytes(content), {}, ContentDamage::Skip);
        ASSERT_TRUE(result.has_value()) << content;
        EXPECT_EQ(texts(*result), expected) << content;
        // The same content must fail in the default mode, which proves that each case really holds
        // damage.
        EXPECT_FALSE(parse_content(to_bytes(content)).has_value()) << content;
    }
    // Skipping does not lift the limits: the third q exceeds the maximum of two and fails the
    // parse.
    ContentLimits small;
    small.max_operations = 2;
    EXPECT_FALSE(parse_content(to_bytes("q ) q q"), small, ContentDamage::Skip).has_value());
}

TEST(ContentReader, HandsOutOperationsOneAtATimeAndEndsAfterAnError) {
    const Bytes content = to_bytes("q 1 w ) Q");
    ContentReader reader(content);
    // next() has three outcomes: an operation, an error, or an empty optional at the end. The
    // stray parenthesis gives the error, and the call after it reports the end although Q is still
    // unread.
    EXPECT_EQ(reader.next().value()->op, Operator::Save);
    EXPECT_EQ(reader.next().value()->op, Operator::SetLineWidth);
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_FALSE(reader.next().value().has_value());
}

// Damaged content must give an error or operations whose encoding reads back to itself, never a crash.
TEST(ParseContent, MutatedContentNeverCrashes) {
    // A fixed seed gives the same mutations on each run, so a failing round can be repeated.
    std::mt19937 random(20261229);
    const std::string seed = kSample + "BI /W 2 /H 2 /BPC 1 /IM true ID \x0F\xF0 EI";
    for (int round = 0; round < 3000; ++round) {
        std::string mutated = seed;
        for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
            const std::size_t at = random() % mutated.size();
            switch (random() % 3) {
            case 0: mutated[at] = char(random() % 256); break;
            case 1: mutated.erase(at, 1 + random() % 8); break;
            // Inserts one of 13 characters that have a meaning in PDF syntax, which upsets the
            // structure far more often than a random byte would.
            default: mutated.insert(at, 1, "[]<>()/{}%\\ \n"[random() % 13]);
            }
            // Erasing can remove the last character, and the next edit takes a remainder by the
            // size, which must not be zero.
            if (mutated.empty()) mutated = "q";
        }
        auto result = parse_content(to_bytes(mutated));
        // An error is a valid answer to damage; only content that parsed goes on to the encoding
        // checks.
        if (!result) continue;
        auto encoded = encode_operations(*result);
        ASSERT_TRUE(encoded.has_value()) << mutated;
        auto again = parse_content(*encoded);
        ASSERT_TRUE(again.has_value()) << mutated;
        // The comparison is with the first encoding and not with the mutated text, which may be
        // spaced or escaped differently. Once encoded, content must stay the same however often it
        // is read and written.
        EXPECT_EQ(encode_operations(*again).value(), *encoded) << mutated;
    }
}

}  // namespace
}  // namespace qv
