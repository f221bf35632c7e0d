/*
 * Builds the message texts for faults met while JSON is turned into C++ values. The functions
 * share no state: each makes a string or a JsonError from its arguments, and the record and
 * enumeration codecs hand such errors back to their caller. describe supplies the "found" half of
 * a type error, with debug_quoted for strings and float_text for floating point numbers.
 * json_error_text turns a finished error into display text.
 */
#include <charconv>
#include <iterator>

#include "base/json.hpp"
#include "base/utf8.hpp"

namespace qv::json {
namespace {

// A string as the reader quotes it in its messages: between double quotes, with the quote, the
// backslash and control characters escaped.
std::string debug_quoted(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // pass the control character test below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0: out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\u{";
                if (c >= 16) out += hex[c >> 4];
                out += hex[c & 15];
                out += '}';
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

std::string float_text(double value) {
    // Fixed notation has no exponent, so the buffer must hold 309 digits for the largest double
    // and some 340 characters for the tiniest ones.
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    std::string text(buffer, end);
    // Keeps an integral value recognisable as floating point: 3 becomes "3.0".
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string json_error_text(const JsonError& error) {
    if (error.line == 0) return error.message;
    return error.message + " at line " + std::to_string(error.line) + " column " +
           std::to_string(error.column);
}

std::string describe(const Value& value) {
    switch (value.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    // Fetched as unsigned because values above the int64 maximum would not fit the signed case.
    case Value::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Value::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case Value::value_t::string: return "string " + debug_quoted(value.get_ref<const std::string&>());
    case Value::value_t::array: return "sequence";
    case Value::value_t::object: return "map";
    default: return "bytes";
    }
}

JsonError invalid_type(const Value& found, std::string_view expected) {
    return {"invalid type: " + describe(found) + ", expected " + std::string(expected)};
}

JsonError invalid_value(std::string_view found, std::string_view expected) {
    return {"invalid value: " + std::string(found) + ", expected " + std::string(expected)};
}

JsonError invalid_length(std::size_t length, std::string_view expected) {
    return {"invalid length " + std::to_string(length) + ", expected " + std::string(expected)};
}

JsonError missing_field(std::string_view key) {
    return {"missing field `" + std::string(key) + "`"};
}

JsonError unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
    std::string message = "unknown variant `" + std::string(name) + "`, ";
    if (expected.empty()) return {message + "there are no variants"};
    message += "expected ";
    // Two names are joined by "or"; three or more read "expected one of `a`, `b`, `c`", and a
    // single one just "expected `a`".
    if (expected.size() == 2)
        return {message + "`" + std::string(expected[0]) + "` or `" + std::string(expected[1]) + "`"};
    if (expected.size() > 2) message += "one of ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i > 0) message += ", ";
        message += "`" + std::string(expected[i]) + "`";
    }
    return {message};
}

namespace detail {

std::string_view integer_name(std::size_t size, bool is_signed) {
    switch (size) {
    case 1: return is_signed ? "i8" : "u8";
    case 2: return is_signed ? "i16" : "u16";
    case 4: return is_signed ? "i32" : "u32";
    // Any size other than 1, 2 or 4 is named as 64-bit.
    default: return is_signed ? "i64" : "u64";
    }
}

}  // namespace detail
}  // namespace qv::json
