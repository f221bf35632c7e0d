#pragma once
// Content streams as lists of operations: the one parser and the one writer that every editing and
// reading of page content goes through (ISO 32000 7.8.2).

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv {

// One operator with its operands. Operands are direct objects that belong to no document, so they may
// be moved into any document on the same thread.
//
// An inline image (BI ... ID data EI) is one operation with the operator "BI" and two operands: the
// image dictionary, keys and values as written (abbreviations such as /W and /F kept), and the image
// data as a string. inline_image_stream() turns it into a stream for decoding.
struct Operation {
    std::string op;
    std::vector<QPDFObjectHandle> operands;
};

// Bounds on hostile content. Past them the parse fails rather than exhausting memory.
struct ContentLimits {
    std::size_t max_operations = 4'000'000;
    std::size_t max_operands = 65'536;  // operands waiting for one operator
    int max_nesting = 64;               // arrays and dictionaries inside an operand
};

// The operations of decoded content. Fails (a PDF error naming the offset) on a token that cannot
// begin an object, an unterminated array or dictionary, a dictionary with a non-name key, an inline
// image without its end, or when a limit is passed. Operands left without an operator at the end of
// the content are dropped, as viewers do.
Result<std::vector<Operation>> parse_content(ByteView content, const ContentLimits& limits = {});

// Content bytes for the operations: each operand followed by a blank, then the operator; operations
// separated by a line feed. Fails when an operand cannot be written (a stream operand, for one).
Result<Bytes> encode_operations(std::span<const Operation> operations);

// The inline image of a "BI" operation as a new stream of doc (an indirect object that nothing
// references), for decode_stream_data or for turning it into an image XObject. Fails when the
// operation is not a well-formed inline image.
Result<QPDFObjectHandle> inline_image_stream(QPDF& doc, const Operation& inline_image);

}  // namespace qv
