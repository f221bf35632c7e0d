/*
 * Turns values into JSON text appended to one output string, compact or indented. Calls arrive in
 * document order, and two pieces of state place the separators: a stack with one flag per open
 * array or object, telling whether it has an item yet, and a flag that is set between a key and
 * its value. Scalars, opening brackets and keys all pass through before_value, which writes the
 * comma and line break from that state. Each begin call therefore needs its matching end call, and
 * each key exactly one value after it.
 */
#include <charconv>
#include <cmath>

#include "base/json.hpp"
#include "base/utf8.hpp"

namespace qv::json {
namespace {

// The shortest round-trip digits written as a JSON number: plain notation with ".0" after an
// integral value while the decimal point stays within `plain_digits` places, else an exponent.
template <typename F>
void append_shortest(std::string& out, F value, int plain_digits) {
    char buffer[64];
    // The value must be finite, as "inf" and "nan" have no exponent part to split off; both
    // callers check this first.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string_view text(buffer, end);
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const std::size_t e_at = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e_at))
        if (c != '.') digits += c;
    int exponent = 0;
    const std::string_view exponent_text = text.substr(e_at + 1);
    // from_chars accepts a minus sign but no plus, so the plus in "e+03" is stepped over.
    std::from_chars(exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
                    exponent_text.data() + exponent_text.size(), exponent);
    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    // 1500 arrives as "1.5e+03": digits "15" and point 4, so two zeros are added to give "1500.0".
    // Zero also lands here, as "0.0".
    if (point >= length && point <= plain_digits) {
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (point > 0 && point <= plain_digits) {
        // The point falls inside the digits: "125" with point 2 gives "12.5".
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        // 0.00015 has digits "15" and point -3, hence three zeros after "0.". 0.00001 still fits
        // with point -4, while 0.000001 has point -5 and becomes "1e-6".
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits.front();
        if (length > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += std::to_string(point - 1);
    }
}

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (const std::size_t n = utf8_sequence_length(text, i)) {
                out.append(text.substr(i, n));
                i += n;
            } else {
                // Rare: replace the rest of the text in one go rather than byte by byte.
                out += to_valid_utf8(text.substr(i));
                break;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
}

}  // namespace

void Writer::indent() {
    if (style_ != Style::Pretty) return;
    out_ += '\n';
    out_.append(has_items_.size() * 2, ' ');
}

void Writer::before_value() {
    // The key has already written the comma and indentation, so its value follows directly.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // At the top level there is no container, so nothing separates successive values.
    if (has_items_.empty()) return;
    if (has_items_.back()) out_ += ',';
    has_items_.back() = true;
    indent();
}

void Writer::open(char bracket) {
    before_value();
    out_ += bracket;
    has_items_.push_back(false);
}

void Writer::close(char bracket) {
    const bool had_items = has_items_.back();
    // Popped before indenting, so that the closing bracket lines up with the line that opened the
    // container. An empty one gets no line break and stays "{}" or "[]".
    has_items_.pop_back();
    if (had_items) indent();
    out_ += bracket;
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void Writer::number(std::uint64_t value) {
    before_value();
    out_ += std::to_string(value);
}

void Writer::number(std::int64_t value) {
    before_value();
    out_ += std::to_string(value);
}

void Writer::number(float value) {
    before_value();
    // JSON has no infinity or NaN, so these become null. Passing the float on unwidened keeps its
    // own shortest digits: 0.1f gives "0.1", not the longer digits of the nearest double.
    if (std::isfinite(value))
        append_shortest(out_, value, 13);
    else
        out_ += "null";
}

void Writer::number(double value) {
    before_value();
    if (std::isfinite(value))
        append_shortest(out_, value, 16);
    else
        out_ += "null";
}

void Writer::string(std::string_view text) {
    before_value();
    append_escaped(out_, text);
}

// The text goes in unchanged and counts as one item, so it must be exactly one complete JSON
// value; it is not indented again in pretty style.
void Writer::raw(std::string_view json) {
    before_value();
    out_ += json;
}

void Writer::key(std::string_view name) {
    before_value();
    append_escaped(out_, name);
    out_ += style_ == Style::Pretty ? ": " : ":";
    after_key_ = true;
}

void Writer::begin_object() {
    open('{');
}
void Writer::end_object() {
    close('}');
}
void Writer::begin_array() {
    open('[');
}
void Writer::end_array() {
    close(']');
}

void Writer::value(const Value& value) {
    switch (value.type()) {
    case Value::value_t::boolean: boolean(value.get<bool>()); break;
    case Value::value_t::number_integer: number(value.get<std::int64_t>()); break;
    case Value::value_t::number_unsigned: number(value.get<std::uint64_t>()); break;
    case Value::value_t::number_float: number(value.get<double>()); break;
    case Value::value_t::string: string(value.get_ref<const std::string&>()); break;
    case Value::value_t::array:
        begin_array();
        // The parameter hides the method of the same name, hence this->. Each nesting level of the
        // document adds one level of recursion.
        for (const Value& item : value) this->value(item);
        end_array();
        break;
    case Value::value_t::object:
        begin_object();
        for (const auto& [name, member] : value.items()) {
            key(name);
            this->value(member);
        }
        end_object();
        break;
    // Covers null itself and also binary values, which have no JSON form.
    default: null(); break;
    }
}

}  // namespace qv::json
