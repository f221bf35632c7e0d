#include "pdf/content.hpp"

#include <charconv>
#include <exception>
#include <memory>
#include <string>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFTokenizer.hh>

#include "pdf/qpdf_guard.hpp"

namespace qv {

namespace {

using Token = QPDFTokenizer::Token;

// Producers write a lone "-" (or "+", ".") for a zero, as in [(a) - (b)] TJ; viewers read it so.
bool is_bare_sign(std::string_view word) {
    return !word.empty() && word.size() <= 2 && word.find_first_not_of("+-.") == std::string_view::npos;
}

class ContentParser {
  public:
    ContentParser(ByteView content, const ContentLimits& limits)
        // BufferInputSource only reads from a buffer it does not own; the cast does not lead to a write.
        : buffer_(const_cast<unsigned char*>(content.data()), content.size()),
          input_(std::make_shared<BufferInputSource>("content", &buffer_, false)),
          limits_(limits) {
        tokenizer_.allowEOF();
    }

    Result<std::vector<Operation>> parse() {
        std::vector<Operation> operations;
        std::vector<QPDFObjectHandle> operands;
        for (;;) {
            Token token = read();
            switch (token.getType()) {
            case QPDFTokenizer::tt_eof: return operations;
            case QPDFTokenizer::tt_word: {
                if (is_bare_sign(token.getValue())) {
                    operands.push_back(QPDFObjectHandle::newInteger(0));
                    break;
                }
                if (operations.size() >= limits_.max_operations)
                    return error("more than " + std::to_string(limits_.max_operations) + " operations");
                Operation operation{token.getValue(), std::move(operands)};
                operands.clear();
                if (operation.op == "BI") {
                    if (!operation.operands.empty()) return error("operands before an inline image");
                    operation = QV_TRY(inline_image());
                }
                operations.push_back(std::move(operation));
                break;
            }
            default: {
                if (operands.size() >= limits_.max_operands) return error("too many operands");
                operands.push_back(QV_TRY(object_from(token, 0)));
            }
            }
        }
    }

  private:
    Token read() { return tokenizer_.readToken(input_, "content", true); }

    std::unexpected<EngineError> error(const std::string& what) const {
        return fail(EngineError::pdf("content stream at offset " + std::to_string(input_->getLastOffset()) +
                                     ": " + what));
    }

    Result<QPDFObjectHandle> object_from(const Token& token, int depth) {
        const std::string& value = token.getValue();
        switch (token.getType()) {
        case QPDFTokenizer::tt_integer: {
            long long number = 0;
            const auto [end, ec] = std::from_chars(value.data() + (value.starts_with('+') ? 1 : 0),
                                                   value.data() + value.size(), number);
            if (ec == std::errc::result_out_of_range) return QPDFObjectHandle::newReal(value);
            if (ec != std::errc{} || end != value.data() + value.size()) return error("bad number " + value);
            return QPDFObjectHandle::newInteger(number);
        }
        case QPDFTokenizer::tt_real: return QPDFObjectHandle::newReal(value);
        case QPDFTokenizer::tt_name: return QPDFObjectHandle::newName(value);
        case QPDFTokenizer::tt_string: return QPDFObjectHandle::newString(value);
        case QPDFTokenizer::tt_bool: return QPDFObjectHandle::newBool(value == "true");
        case QPDFTokenizer::tt_null: return QPDFObjectHandle::newNull();
        case QPDFTokenizer::tt_array_open: return array(depth + 1);
        case QPDFTokenizer::tt_dict_open: return dictionary(depth + 1);
        case QPDFTokenizer::tt_word:
            if (is_bare_sign(value)) return QPDFObjectHandle::newInteger(0);
            return error("unexpected " + value);
        case QPDFTokenizer::tt_eof: return error("unexpected end of content");
        case QPDFTokenizer::tt_bad: return error(token.getErrorMessage());
        default: return error("unexpected " + token.getRawValue());
        }
    }

    Result<QPDFObjectHandle> array(int depth) {
        if (depth > limits_.max_nesting) return error("arrays nested too deeply");
        QPDFObjectHandle result = QPDFObjectHandle::newArray();
        for (std::size_t count = 0;; ++count) {
            Token token = read();
            if (token.getType() == QPDFTokenizer::tt_array_close) return result;
            if (count >= limits_.max_operands) return error("array too long");
            result.appendItem(QV_TRY(object_from(token, depth)));
        }
    }

    Result<QPDFObjectHandle> dictionary(int depth) {
        if (depth > limits_.max_nesting) return error("dictionaries nested too deeply");
        QPDFObjectHandle result = QPDFObjectHandle::newDictionary();
        for (std::size_t count = 0;; ++count) {
            Token key = read();
            if (key.getType() == QPDFTokenizer::tt_dict_close) return result;
            if (key.getType() != QPDFTokenizer::tt_name) return error("dictionary key is not a name");
            if (count >= limits_.max_operands) return error("dictionary too long");
            Token value = read();
            if (value.getType() == QPDFTokenizer::tt_dict_close) return error("dictionary key without value");
            result.replaceKey(key.getValue(), QV_TRY(object_from(value, depth)));
        }
    }

    // After BI: key and value pairs up to ID, one white-space byte, the data up to EI (ISO 32000 8.9.7).
    Result<Operation> inline_image() {
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        for (std::size_t count = 0;; ++count) {
            Token key = read();
            if (key.isWord("ID")) break;
            if (key.getType() != QPDFTokenizer::tt_name) return error("inline image key is not a name");
            if (count >= limits_.max_operands) return error("inline image dictionary too long");
            Token value = read();
            if (value.getType() == QPDFTokenizer::tt_word) return error("inline image key without value");
            dict.replaceKey(key.getValue(), QV_TRY(object_from(value, 1)));
        }
        char separator = 0;
        input_->read(&separator, 1);
        tokenizer_.expectInlineImage(input_);
        Token data = read();
        if (data.getType() != QPDFTokenizer::tt_inline_image) return error("inline image without EI");
        Token end = read();
        if (!end.isWord("EI")) return error("inline image without EI");
        return Operation{"BI", {dict, QPDFObjectHandle::newString(data.getValue())}};
    }

    Buffer buffer_;
    std::shared_ptr<InputSource> input_;
    QPDFTokenizer tokenizer_;
    const ContentLimits& limits_;
};

bool is_white(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

bool is_inline_image(const Operation& operation) {
    if (operation.op != "BI" || operation.operands.size() != 2) return false;
    QPDFObjectHandle dict = operation.operands[0], data = operation.operands[1];
    return dict.isDictionary() && data.isString();
}

void append_inline_image(Bytes& out, const Operation& image) {
    QPDFObjectHandle dict = image.operands[0], data_string = image.operands[1];
    append(out, "BI\n");
    for (auto& [key, value] : dict.getDictAsMap()) {
        QPDFObjectHandle v = value;
        append(out, QPDFObjectHandle::newName(key).unparse());
        append(out, " ");
        append(out, v.unparse());
        append(out, "\n");
    }
    const std::string data = data_string.getStringValue();
    // EI must follow white space to be found; the data as read usually ends in it already.
    append(out, "ID ");
    append(out, data);
    if (data.empty() || !is_white(data.back())) append(out, "\n");
    append(out, "EI");
}

// Full names for the abbreviations that only inline images use (ISO 32000 8.9.7, table 91).
constexpr std::pair<const char*, const char*> kInlineKeys[] = {
    {"/BPC", "/BitsPerComponent"}, {"/CS", "/ColorSpace"}, {"/D", "/Decode"},
    {"/DP", "/DecodeParms"},       {"/F", "/Filter"},      {"/H", "/Height"},
    {"/IM", "/ImageMask"},         {"/I", "/Interpolate"}, {"/W", "/Width"},
};

}  // namespace

Result<std::vector<Operation>> parse_content(ByteView content, const ContentLimits& limits) {
    return guarded([&] { return ContentParser(content, limits).parse(); });
}

Result<Bytes> encode_operations(std::span<const Operation> operations) {
    return guarded([&] {
        Bytes out;
        for (const Operation& operation : operations) {
            if (!out.empty()) out.push_back('\n');
            if (is_inline_image(operation)) {
                append_inline_image(out, operation);
                continue;
            }
            for (QPDFObjectHandle operand : operation.operands) {
                append(out, operand.unparse());
                out.push_back(' ');
            }
            append(out, operation.op);
        }
        return out;
    });
}

Result<QPDFObjectHandle> inline_image_stream(QPDF& doc, const Operation& inline_image) {
    if (!is_inline_image(inline_image)) return fail(EngineError::pdf("not an inline image"));
    return guarded([&] {
        QPDFObjectHandle image_dict = inline_image.operands[0], data = inline_image.operands[1];
        QPDFObjectHandle stream = doc.newStream(data.getStringValue());
        QPDFObjectHandle dict = stream.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        for (auto& [key, value] : image_dict.getDictAsMap()) {
            std::string name = key;
            for (const auto& [abbreviation, full] : kInlineKeys)
                if (key == abbreviation) name = full;
            if (name != "/Length") dict.replaceKey(name, value);
        }
        return stream;
    });
}

}  // namespace qv
