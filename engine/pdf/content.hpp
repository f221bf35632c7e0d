#pragma once
// Content streams as operations: the one parser and the one writer that every editing and reading
// of page content goes through (ISO 32000 7.8.2). The operators themselves are declared in
// "pdf/operators.hpp"; walkers switch on Operation::op.
//
// What bites:
// - A damaged stream fails the parse by default. A reader that only needs what a viewer would have
//   drawn (the isolation of a page's content, say) asks for ContentDamage::Skip. What that leaves
//   of damaged content is for reading: written back, it need not read the same.
// - Operands are direct objects of no document. They may move into any document, but only on the
//   thread that parsed them: qpdf's handles share their objects.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "pdf/operators.hpp"

namespace qv {

// One operator with its operands.
//
// An inline image (BI ... ID data EI) is one operation, Operator::InlineImage, with two operands: the
// image dictionary, keys and values as written (abbreviations such as /W and /F kept), and the image
// data as a string. inline_image_stream() turns it into a stream for decoding.
struct Operation {
    Operation() = default;
    // An operation of a known operator, implicit so that {Operator::EndPath, {}} reads as one;
    // Operation::of makes the others.
    Operation(Operator op_, std::vector<QPDFObjectHandle> operands_ = {})
        : op(op_), operands(std::move(operands_)) {}

    Operator op = Operator::Unknown;
    std::vector<QPDFObjectHandle> operands;
    std::string unknown;  // the operator as written, when op is Unknown; empty otherwise
    // How the parser read the operands: given more than the operator takes, an operation keeps the
    // last of them (Last) as viewers read it, or all of them when readers disagree (Disputed).
    OperandReading reading = OperandReading::AsWritten;

    // The operation of an operator word as it stands in content: Unknown, keeping the word, when the
    // word is no operator of the list.
    static Operation of(std::string_view word, std::vector<QPDFObjectHandle> operands = {});

    // The operator as written in content.
    std::string_view text() const { return op == Operator::Unknown ? unknown : operator_text(op); }
    bool operands_fit() const { return qv::operands_fit(op, operands); }
};

// Bounds on hostile content. Past them the parse fails rather than exhausting memory, whatever the
// ContentDamage.
struct ContentLimits {
    std::size_t max_operations = 4'000'000;
    std::size_t max_operands = 65'536;  // operands waiting for one operator, or items of one array
    int max_nesting = 64;               // arrays and dictionaries inside an operand
};

enum class ContentDamage {
    Fail,  // a syntax error fails the parse (the error names the offset)
    Skip,  // the operands read since the last operator and the bad token are dropped, as viewers do
};

// The operations of decoded content, one at a time, so that a walker need not hold them all.
// Operands beyond those an operator takes are read as viewers read them (see OperandReading), so
// that content written back from the operations reads one way in every reader.
// Syntax errors: a token that cannot begin an object, an unterminated array or dictionary, a
// dictionary with a non-name key, an inline image without its end. Operands left without an operator
// at the end of the content are dropped, as viewers do.
class ContentReader {
  public:
    // content must outlive the reader.
    explicit ContentReader(ByteView content, const ContentLimits& limits = {},
                           ContentDamage damage = ContentDamage::Fail);
    ~ContentReader();
    ContentReader(const ContentReader&) = delete;
    ContentReader& operator=(const ContentReader&) = delete;

    // The next operation; none at the end of the content. After an error the reader is spent.
    Result<std::optional<Operation>> next();

  private:
    class Parser;
    std::unique_ptr<Parser> parser_;
};

// Every operation of decoded content, read as ContentReader does.
Result<std::vector<Operation>> parse_content(ByteView content, const ContentLimits& limits = {},
                                             ContentDamage damage = ContentDamage::Fail);

// Content bytes for the operations: each operand followed by a blank, then the operator; operations
// separated by a line feed. Readers find where an inline image ends by looking at what follows, so
// inline image data that is not plain words is written in hexadecimal (its filters then begin with
// /AHx), and an unknown operator that cannot be an operator's name (bytes that are not text, letters
// mixed with digits) is damage, left out with its operands as viewers skip it. Fails when an operand
// cannot be written (a stream operand, for one) or an unknown operator is empty or holds blanks or
// delimiters.
Result<Bytes> encode_operations(std::span<const Operation> operations);

// The inline image of an InlineImage operation as a new stream of doc (an indirect object that
// nothing references), for decode_stream_data or for turning it into an image XObject. Fails when the
// operation is not a well-formed inline image.
Result<QPDFObjectHandle> inline_image_stream(QPDF& doc, const Operation& inline_image);

}  // namespace qv
