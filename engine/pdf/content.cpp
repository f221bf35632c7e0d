#include "pdf/content.hpp"

#include <algorithm>
#include <charconv>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFTokenizer.hh>

#include "pdf/qpdf_guard.hpp"

namespace qv {

namespace {

void read_as_viewers(Operation& operation) {
    const ReadOperands read = read_operands(operation.op, operation.operands);
    operation.reading = read.reading;
    if (read.reading == OperandReading::Last)
        operation.operands.erase(operation.operands.begin(),
                                 operation.operands.end() - std::ptrdiff_t(read.operands.size()));
}

using Token = QPDFTokenizer::Token;

// Producers write a lone "-" (or "+", ".") for a zero, as in [(a) - (b)] TJ; viewers read it so.
bool is_bare_sign(std::string_view word) {
    return !word.empty() && word.size() <= 2 && word.find_first_not_of("+-.") == std::string_view::npos;
}

}  // namespace

class ContentReader::Parser {
  public:
    Parser(ByteView content, const ContentLimits& limits, ContentDamage damage)
        // BufferInputSource only reads from a buffer it does not own; the cast does not lead to a write.
        : buffer_(const_cast<unsigned char*>(content.data()), content.size()),
          input_(std::make_shared<BufferInputSource>("content", &buffer_, false)),
          limits_(limits),
          damage_(damage) {
        tokenizer_.allowEOF();
    }

    Result<std::optional<Operation>> next() {
        while (!spent_) {
            Result<std::optional<Operation>> read = read_guarded();
            if (read || damage_ == ContentDamage::Fail || fatal_) {
                spent_ = !read || !*read;
                return read;
            }
            operands_.clear();
        }
        return std::nullopt;
    }

  private:
    // An exception of qpdf's leaves the input at no known place, so it ends the reading even when
    // damage is skipped.
    Result<std::optional<Operation>> read_guarded() {
        try {
            return read_operation();
        } catch (const std::exception& e) {
            fatal_ = true;
            return fail(EngineError::pdf(e.what()));
        }
    }

    Result<std::optional<Operation>> read_operation() {
        for (;;) {
            Token token = read();
            switch (token.getType()) {
            case QPDFTokenizer::tt_eof: return std::nullopt;
            case QPDFTokenizer::tt_word: {
                if (is_bare_sign(token.getValue())) {
                    operands_.push_back(QPDFObjectHandle::newInteger(0));
                    break;
                }
                if (operations_ >= limits_.max_operations)
                    return limit("more than " + std::to_string(limits_.max_operations) + " operations");
                ++operations_;
                Operation operation = Operation::of(token.getValue(), take_operands());
                if (operation.op == Operator::InlineImage) {
                    if (!operation.operands.empty()) return error("operands before an inline image");
                    operation = QV_TRY(inline_image());
                }
                read_as_viewers(operation);
                return operation;
            }
            default: {
                if (operands_.size() >= limits_.max_operands) return limit("too many operands");
                operands_.push_back(QV_TRY(object_from(token, 0)));
            }
            }
        }
    }

    Token read() { return tokenizer_.readToken(input_, "content", true); }

    // The operands read, in a vector of their own size; the reader's keeps its room for the next.
    std::vector<QPDFObjectHandle> take_operands() {
        std::vector<QPDFObjectHandle> taken(std::make_move_iterator(operands_.begin()),
                                            std::make_move_iterator(operands_.end()));
        operands_.clear();
        return taken;
    }

    std::unexpected<EngineError> error(const std::string& what) const {
        return fail(EngineError::pdf("content stream at offset " + std::to_string(input_->getLastOffset()) +
                                     ": " + what));
    }

    std::unexpected<EngineError> limit(const std::string& what) {
        fatal_ = true;
        return error(what);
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
        if (depth > limits_.max_nesting) return limit("arrays nested too deeply");
        QPDFObjectHandle result = QPDFObjectHandle::newArray();
        for (std::size_t count = 0;; ++count) {
            Token token = read();
            if (token.getType() == QPDFTokenizer::tt_array_close) return result;
            if (count >= limits_.max_operands) return limit("array too long");
            result.appendItem(QV_TRY(object_from(token, depth)));
        }
    }

    Result<QPDFObjectHandle> dictionary(int depth) {
        if (depth > limits_.max_nesting) return limit("dictionaries nested too deeply");
        QPDFObjectHandle result = QPDFObjectHandle::newDictionary();
        for (std::size_t count = 0;; ++count) {
            Token key = read();
            if (key.getType() == QPDFTokenizer::tt_dict_close) return result;
            if (key.getType() != QPDFTokenizer::tt_name) return error("dictionary key is not a name");
            if (count >= limits_.max_operands) return limit("dictionary too long");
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
            if (count >= limits_.max_operands) return limit("inline image dictionary too long");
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
        return Operation{Operator::InlineImage, {dict, QPDFObjectHandle::newString(data.getValue())}};
    }

    Buffer buffer_;
    std::shared_ptr<InputSource> input_;
    QPDFTokenizer tokenizer_;
    ContentLimits limits_;
    ContentDamage damage_;
    std::vector<QPDFObjectHandle> operands_;
    std::size_t operations_ = 0;
    bool fatal_ = false;  // a limit was passed or qpdf threw: no skipping past it
    bool spent_ = false;
};

namespace {

bool is_white(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

bool is_inline_image(const Operation& operation) {
    return operation.op == Operator::InlineImage && operation.operands_fit();
}

bool is_printable(char c) {
    return c > ' ' && c < 0x7F;
}

bool is_delimiter(char c) {
    return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos;
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '*';
}

// A reader finds an inline image's end by looking for "EI" (ISO 32000 8.9.7 has no other way) and
// then, as qpdf does when it reads our output again, by checking that the ten tokens after it look
// like operands and operators: no word mixes letters with other bytes or holds bytes that are not
// text. Whatever is written after an inline image must pass that look.
bool looks_like_operator(std::string_view word) {
    bool letters = false, others = false;
    for (const char c : word) {
        if (!is_printable(c)) return false;
        (is_letter(c) ? letters : others) = true;
    }
    return !(letters && others);
}

enum class OperatorWord { Writable, Damage, Broken };

// An operator the list does not know is written back as it was read: a word of regular characters
// (ISO 32000 7.2.2). One that could not be an operator's name (bytes that are not text, letters
// mixed with digits) is damage: viewers skip it with its operands, and written after an inline image
// it would hide the image's end, so it is left out. Blanks or delimiters would change the operations
// around it: no parse makes such a word.
OperatorWord operator_word(std::string_view word) {
    if (word.empty() || std::ranges::any_of(word, [](char c) { return is_white(c) || is_delimiter(c); }))
        return OperatorWord::Broken;
    return looks_like_operator(word) ? OperatorWord::Writable : OperatorWord::Damage;
}

// The key under which an inline image's dictionary holds an entry, abbreviated or not; the
// abbreviation when neither is there.
std::string inline_key(QPDFObjectHandle dict, const std::string& abbreviation, const std::string& full) {
    return dict.hasKey(full) && !dict.hasKey(abbreviation) ? full : abbreviation;
}

// Puts ASCIIHexDecode before the image's own filters, with a null for its parameters.
void add_hex_filter(QPDFObjectHandle dict) {
    const std::string filter_key = inline_key(dict, "/F", "/Filter");
    const std::string parms_key = inline_key(dict, "/DP", "/DecodeParms");
    const auto prepend = [&](const std::string& key, const QPDFObjectHandle& first) {
        QPDFObjectHandle value = dict.getKey(key);
        std::vector<QPDFObjectHandle> items{first};
        if (value.isArray())
            for (const QPDFObjectHandle& item : value.getArrayAsVector()) items.push_back(item);
        else if (!value.isNull())
            items.push_back(value);
        dict.replaceKey(key, items.size() == 1 ? items.front() : QPDFObjectHandle::newArray(items));
    };
    const bool has_parms = !dict.getKey(parms_key).isNull();
    prepend(filter_key, QPDFObjectHandle::newName("/AHx"));
    if (has_parms) prepend(parms_key, QPDFObjectHandle::newNull());
}

// Inline image data in hexadecimal with a blank wherever digits and letters meet, so that it holds
// no "EI" and every word of it passes the look after an earlier image's end. Without its optional
// ">", a token of its own that would not pass.
std::string spaced_hex(std::string_view data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(data.size() * 3);
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        for (const char digit : {kDigits[byte >> 4], kDigits[byte & 0xF]}) {
            if (!hex.empty() && is_letter(hex.back()) != is_letter(digit)) hex += ' ';
            hex += digit;
        }
    }
    return hex;
}

// Data that passes as it is: words of digits alone or of letters alone between blanks, and no "EI".
bool reads_plainly(std::string_view data) {
    if (data.find("EI") != std::string_view::npos) return false;
    bool letters = false, digits = false;
    for (const char c : data) {
        if (is_white(c)) {
            letters = digits = false;
        } else if (c >= '0' && c <= '9') {
            digits = true;
        } else if (is_letter(c) && c != '*') {
            letters = true;
        } else {
            return false;
        }
        if (letters && digits) return false;
    }
    return true;
}

void append_inline_image(Bytes& out, const Operation& image) {
    QPDFObjectHandle dict = image.operands[0], data_string = image.operands[1];
    std::string data = data_string.getStringValue();
    if (!reads_plainly(data)) {
        dict = dict.shallowCopy();
        add_hex_filter(dict);
        data = spaced_hex(data);
    }
    append(out, "BI\n");
    for (auto& [key, value] : dict.getDictAsMap()) {
        QPDFObjectHandle v = value;
        append(out, QPDFObjectHandle::newName(key).unparse());
        append(out, " ");
        append(out, v.unparse());
        append(out, "\n");
    }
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

Operation Operation::of(std::string_view word, std::vector<QPDFObjectHandle> operands) {
    if (const std::optional<Operator> known = operator_named(word)) return {*known, std::move(operands)};
    Operation unknown(Operator::Unknown, std::move(operands));
    unknown.unknown = word;
    return unknown;
}

ContentReader::ContentReader(ByteView content, const ContentLimits& limits, ContentDamage damage)
    : parser_(std::make_unique<Parser>(content, limits, damage)) {}

ContentReader::~ContentReader() = default;

Result<std::optional<Operation>> ContentReader::next() {
    return parser_->next();
}

Result<std::vector<Operation>> parse_content(ByteView content, const ContentLimits& limits,
                                             ContentDamage damage) {
    return guarded([&]() -> Result<std::vector<Operation>> {
        ContentReader reader(content, limits, damage);
        std::vector<Operation> operations;
        while (std::optional<Operation> operation = QV_TRY(reader.next()))
            operations.push_back(std::move(*operation));
        return operations;
    });
}

Result<Bytes> encode_operations(std::span<const Operation> operations) {
    return guarded([&]() -> Result<Bytes> {
        Bytes out;
        for (const Operation& operation : operations) {
            if (operation.op == Operator::Unknown && operator_word(operation.text()) == OperatorWord::Damage)
                continue;
            if (!out.empty()) out.push_back('\n');
            if (is_inline_image(operation)) {
                append_inline_image(out, operation);
                continue;
            }
            if (operator_word(operation.text()) == OperatorWord::Broken)
                return Result<Bytes>(
                    fail(EngineError::pdf("not an operator: " + std::string(operation.text()))));
            for (QPDFObjectHandle operand : operation.operands) {
                append(out, operand.unparse());
                out.push_back(' ');
            }
            append(out, operation.text());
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
