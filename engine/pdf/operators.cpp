/*
 * Answers questions about content operators from one compile-time table expanded from
 * QV_CONTENT_OPERATORS. An operator's value is its index in that table, so text, shape and group
 * are plain lookups, while a word read from content goes through a second table sorted by packed
 * text. The shape drives the operand checks: operands_fit judges a whole list, and read_operands
 * applies it to the two ends of a list that is too long. Unknown has no row in the table and is
 * handled before anything is indexed.
 */
#include "pdf/operators.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace qv {
namespace {

struct OperatorInfo {
    std::string_view text;
    OperandShape shape;
    OperatorGroup group;
};

constexpr std::array kOperators{
#define QV_OPERATOR_INFO(name, text, shape, group) \
    OperatorInfo{text, OperandShape::shape, OperatorGroup::group},
    QV_CONTENT_OPERATORS(QV_OPERATOR_INFO)
#undef QV_OPERATOR_INFO
};

// Unknown follows the listed enumerators, so its value is their count; a mismatch would let the
// lookups below index past the table.
static_assert(kOperators.size() == static_cast<std::size_t>(Operator::Unknown));

// Every operator is one to three bytes; packed into an integer, the parser finds a word among them
// with a few comparisons.
constexpr std::uint32_t pack(std::string_view word) {
    // The first byte ends up highest: "re" gives 0x72 << 8 | 0x65 = 0x7265. The unsigned cast
    // keeps a byte above 0x7F from sign-extending over the bytes already packed.
    std::uint32_t key = 0;
    for (const char c : word) key = key << 8 | static_cast<unsigned char>(c);
    return key;
}

constexpr auto kByKey = [] {
    std::array<std::pair<std::uint32_t, Operator>, kOperators.size()> keys{};
    for (std::size_t i = 0; i < kOperators.size(); ++i) keys[i] = {pack(kOperators[i].text), Operator(i)};
    // Pairs compare by key first, which is the order operator_named's binary search relies on.
    std::ranges::sort(keys);
    return keys;
}();

static_assert(std::ranges::adjacent_find(kByKey, {}, &std::pair<std::uint32_t, Operator>::first) ==
                  kByKey.end(),
              "two operators share a text");

// qpdf's accessors are not const, so each test works on a copy of the handle.
bool is_number(QPDFObjectHandle object) {
    return object.isInteger() || object.isReal();
}

bool all_numbers(std::span<const QPDFObjectHandle> operands, std::size_t count) {
    return operands.size() == count && std::ranges::all_of(operands, is_number);
}

}  // namespace

std::optional<Operator> operator_named(std::string_view word) {
    // The length is tested before packing, because a word of more than four bytes would lose its
    // leading ones in the 32-bit key.
    if (word.empty() || word.size() > 3) return std::nullopt;
    const std::uint32_t key = pack(word);
    // lower_bound gives the first key not below the one sought, which may belong to another
    // operator, hence the equality test after it.
    const auto* found = std::ranges::lower_bound(kByKey, key, {}, &std::pair<std::uint32_t, Operator>::first);
    if (found == kByKey.end() || found->first != key) return std::nullopt;
    return found->second;
}

std::string_view operator_text(Operator op) {
    return op == Operator::Unknown ? std::string_view{} : kOperators[std::size_t(op)].text;
}

OperandShape operand_shape(Operator op) {
    return op == Operator::Unknown ? OperandShape::None : kOperators[std::size_t(op)].shape;
}

OperatorGroup operator_group(Operator op) {
    return op == Operator::Unknown ? OperatorGroup::Compatibility : kOperators[std::size_t(op)].group;
}

bool operands_fit(Operator op, std::span<const QPDFObjectHandle> operands) {
    // operand_shape answers None for Unknown, so without this line only an empty list would fit
    // it.
    if (op == Operator::Unknown) return true;
    const auto at = [&](std::size_t i) { return QPDFObjectHandle(operands[i]); };
    switch (operand_shape(op)) {
    case OperandShape::None: return operands.empty();
    case OperandShape::N1: return all_numbers(operands, 1);
    case OperandShape::N2: return all_numbers(operands, 2);
    case OperandShape::N3: return all_numbers(operands, 3);
    case OperandShape::N4: return all_numbers(operands, 4);
    case OperandShape::N6: return all_numbers(operands, 6);
    case OperandShape::Name: return operands.size() == 1 && at(0).isName();
    case OperandShape::NameN1: return operands.size() == 2 && at(0).isName() && is_number(at(1));
    case OperandShape::NameProperties:
        return operands.size() == 2 && at(0).isName() && (at(1).isName() || at(1).isDictionary());
    case OperandShape::String: return operands.size() == 1 && at(0).isString();
    case OperandShape::N2String:
        return operands.size() == 3 && is_number(at(0)) && is_number(at(1)) && at(2).isString();
    case OperandShape::Array: return operands.size() == 1 && at(0).isArray();
    case OperandShape::ArrayN1: return operands.size() == 2 && at(0).isArray() && is_number(at(1));
    case OperandShape::Components:
        return !operands.empty() && operands.size() <= 4 && std::ranges::all_of(operands, is_number);
    case OperandShape::Pattern: {
        // An empty list has no last operand to look at, so it is refused first. A name alone fits,
        // as in /P1 scn: numbers is then empty and all_of accepts it.
        if (operands.empty()) return false;
        const std::span<const QPDFObjectHandle> numbers =
            at(operands.size() - 1).isName() ? operands.first(operands.size() - 1) : operands;
        return numbers.size() <= 32 && std::ranges::all_of(numbers, is_number);
    }
    case OperandShape::InlineImage: return operands.size() == 2 && at(0).isDictionary() && at(1).isString();
    }
    return false;
}

namespace {

// How many operands an operator of fixed shape takes; none for the shapes whose count varies.
std::optional<std::size_t> operand_count(OperandShape shape) {
    switch (shape) {
    case OperandShape::None: return 0;
    case OperandShape::N1:
    case OperandShape::Name:
    case OperandShape::String:
    case OperandShape::Array: return 1;
    case OperandShape::N2:
    case OperandShape::NameN1:
    case OperandShape::NameProperties:
    case OperandShape::ArrayN1: return 2;
    case OperandShape::N3:
    case OperandShape::N2String: return 3;
    case OperandShape::N4: return 4;
    case OperandShape::N6: return 6;
    case OperandShape::Components:
    case OperandShape::Pattern:
    case OperandShape::InlineImage: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

ReadOperands read_operands(Operator op, std::span<const QPDFObjectHandle> operands) {
    const std::optional<std::size_t> count = operand_count(operand_shape(op));
    // Unknown has to be caught here: its shape None gives a count of 0, and as operands_fit
    // accepts anything for it, its operands would be cut to an empty span and reported as Last.
    if (op == Operator::Unknown || !count || operands.size() <= *count)
        return {operands, OperandReading::AsWritten};
    const std::span<const QPDFObjectHandle> last = operands.last(*count);
    // The last operands are tried first, so when both ends fit the answer is Last. For 5 q the
    // count is 0, the empty tail fits and the 5 is dropped.
    if (operands_fit(op, last)) return {last, OperandReading::Last};
    // (x) 5 Tj ends here: 5 is no string but (x) is, so both operands are handed back as they
    // were.
    if (operands_fit(op, operands.first(*count))) return {operands, OperandReading::Disputed};
    return {operands, OperandReading::AsWritten};
}

}  // namespace qv
