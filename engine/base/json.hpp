#pragma once
// JSON values, their reading errors and the writer of compact and pretty JSON text.
//
// A free value (settings, a project manifest, ink strokes) is a `json::Value`: nlohmann's json,
// whose objects are maps ordered by key, so they are written in ascending byte order of their keys.
// Records with fixed fields are declared in "base/json_record.hpp" and read and written through it.
//
// What bites:
// - Parse text with `parse_json_value` or `parse_json_as`, not with nlohmann's own parser: they
//   limit nesting to 128 levels (the writer recurses), report errors with a line and column and
//   find keys that a record's text repeats.
// - Strings are written as UTF-8; an invalid UTF-8 sequence in a string (a file name, say) is
//   written as U+FFFD, so the output is always valid JSON.

#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace qv::json {

using Value = nlohmann::json;

// A step from a value to one of its members or elements.
using PathStep = std::variant<std::string, std::size_t>;

struct JsonError {
    JsonError() = default;
    // Implicit, so that a reader can answer `return {"missing field `x`"};`.
    JsonError(std::string message_, std::size_t line_ = 0, std::size_t column_ = 0)
        : message(std::move(message_)), line(line_), column(column_) {}

    std::string message;
    // Where a text reader stopped, both counted from 1; 0 for readers of parsed values.
    std::size_t line = 0;
    std::size_t column = 0;
    // Where in the value the fault lies, outermost step first; a text reader turns it into the
    // line and column. It never appears in the message.
    std::vector<PathStep> path;

    bool operator==(const JsonError&) const = default;
};

template <typename T>
using Read = std::expected<T, JsonError>;

// "{message} at line {} column {}" when the error has a position, else the message alone.
std::string json_error_text(const JsonError& error);

// The reader's texts. `describe` names what was found: "null", "boolean `true`", "integer `5`",
// "floating point `2.5`", "string \"x\"", "sequence" or "map".
std::string describe(const Value& value);
JsonError invalid_type(const Value& found, std::string_view expected);
JsonError invalid_value(std::string_view found, std::string_view expected);
JsonError invalid_length(std::size_t length, std::string_view expected);
JsonError missing_field(std::string_view key);
JsonError unknown_variant(std::string_view name, std::span<const std::string_view> expected);

// Writes JSON text into a buffer that the caller owns, as it is produced: no tree is built.
class Writer {
  public:
    enum class Style { Compact, Pretty };

    explicit Writer(std::string& out, Style style = Style::Compact) : out_(out), style_(style) {}

    void null();
    void boolean(bool value);
    void number(std::uint64_t value);
    void number(std::int64_t value);
    void number(std::uint32_t value) { number(static_cast<std::uint64_t>(value)); }
    void number(std::int32_t value) { number(static_cast<std::int64_t>(value)); }
    // The shortest text that reads back as the same value, "150.0" for an integral one; null when
    // the value is not finite.
    void number(float value);
    void number(double value);
    void string(std::string_view text);
    void value(const Value& value);
    // A whole value already in the compact form.
    void raw(std::string_view json);

    void begin_object();
    void key(std::string_view name);
    void end_object();
    void begin_array();
    void end_array();

  private:
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void indent();

    std::string& out_;
    Style style_;
    std::vector<bool> has_items_;  // one per open container
    bool after_key_ = false;
};

// How a C++ type reads from and writes to JSON. Specialised below for the scalars, optional values,
// vectors, string maps and free values, and in "base/json_record.hpp" for records and enumerations.
// A specialisation has
//     static Read<T> read(const Value&);
//     static void write(Writer&, const T&);
template <typename T, typename = void>
struct Codec;

template <typename T>
Read<T> read_json(const Value& value) {
    return Codec<T>::read(value);
}

// Reads a member or element and records the step in the error's path, for custom codecs.
template <typename T>
Read<T> read_at(const Value& value, PathStep step) {
    auto result = Codec<T>::read(value);
    if (!result) result.error().path.insert(result.error().path.begin(), std::move(step));
    return result;
}

template <typename T>
void write_json(Writer& writer, const T& value) {
    Codec<T>::write(writer, value);
}

// Compact JSON of the value appended to `out`.
template <typename T>
void append_json(std::string& out, const T& value) {
    Writer writer(out);
    write_json(writer, value);
}

template <typename T>
std::string to_json(const T& value) {
    std::string out;
    append_json(out, value);
    return out;
}

// Two blanks per level, "key": value, "[]" and "{}" for empty containers, no final line break.
template <typename T>
std::string to_pretty_json(const T& value) {
    std::string out;
    Writer writer(out, Writer::Style::Pretty);
    write_json(writer, value);
    return out;
}

// A free value parsed from text; a key written twice keeps its last value.
Read<Value> parse_json_value(std::string_view text);

// The text checked as parse_json_value checks it (one value, blanks around it, 128 levels) and
// written again in the compact form, without a tree: what it takes in memory is the text's size,
// where a tree of small values takes many times that. Members keep their order, a repeated key
// stays repeated (a reader keeps the last, as parse_json_value does), numbers are written as the
// writer writes them.
Read<std::string> compact_json_text(std::string_view text);

// A value kept as its compact JSON text and written as it stands.
struct RawJson {
    std::string text = "null";
};

namespace detail {

// The keys that a parsed text repeats, by object, for `parse_json_as`.
struct RepeatedKeys;

struct ParsedText {
    Value value;
    std::shared_ptr<const RepeatedKeys> repeated;
};
Read<ParsedText> parse_text(std::string_view text);

// Makes the repeated keys of one text visible to the record readers on this thread while it lives.
class RepeatedKeysScope {
  public:
    explicit RepeatedKeysScope(const RepeatedKeys* keys);
    ~RepeatedKeysScope();
    RepeatedKeysScope(const RepeatedKeysScope&) = delete;
    RepeatedKeysScope& operator=(const RepeatedKeysScope&) = delete;

  private:
    const RepeatedKeys* previous_;
};

// "duplicate field `{}`", placed in the text, when the text being read repeated `key` in `object`.
std::optional<JsonError> repeated_key_error(const Value& object, std::string_view key);

// Fills in the line and column of an error that carries only a path.
void locate(JsonError& error, std::string_view text);

std::string_view integer_name(std::size_t size, bool is_signed);

}  // namespace detail

// A record read from JSON text. Unlike a parsed value, a text may repeat a key: a repeated field
// of a record is answered with "duplicate field `{}`". Every error ends with " at line {} column {}".
template <typename T>
Read<T> parse_json_as(std::string_view text) {
    auto parsed = detail::parse_text(text);
    if (!parsed) return std::unexpected(std::move(parsed).error());
    const detail::RepeatedKeysScope scope(parsed->repeated.get());
    auto result = Codec<T>::read(parsed->value);
    if (!result) detail::locate(result.error(), text);
    return result;
}

template <>
struct Codec<bool> {
    static Read<bool> read(const Value& value) {
        if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
        return value.get<bool>();
    }
    static void write(Writer& writer, bool value) { writer.boolean(value); }
};

template <>
struct Codec<std::string> {
    static Read<std::string> read(const Value& value) {
        if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
        return value.get_ref<const std::string&>();
    }
    static void write(Writer& writer, std::string_view value) { writer.string(value); }
};

template <>
struct Codec<std::string_view> {
    static void write(Writer& writer, std::string_view value) { writer.string(value); }
};

template <typename F>
struct Codec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static Read<F> read(const Value& value) {
        if (!value.is_number()) return std::unexpected(invalid_type(value, sizeof(F) == 4 ? "f32" : "f64"));
        return value.get<F>();
    }
    static void write(Writer& writer, F value) { writer.number(value); }
};

template <typename I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static Read<I> read(const Value& value) {
        const std::string_view name = detail::integer_name(sizeof(I), std::is_signed_v<I>);
        if (value.is_number_unsigned()) {
            const auto n = value.get<std::uint64_t>();
            if (n > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
                return std::unexpected(invalid_value("integer `" + std::to_string(n) + "`", name));
            return static_cast<I>(n);
        }
        if (value.is_number_integer()) {
            const auto n = value.get<std::int64_t>();
            if (std::cmp_less(n, std::numeric_limits<I>::min()) ||
                std::cmp_greater(n, std::numeric_limits<I>::max()))
                return std::unexpected(invalid_value("integer `" + std::to_string(n) + "`", name));
            return static_cast<I>(n);
        }
        return std::unexpected(invalid_type(value, name));
    }
    static void write(Writer& writer, I value) {
        if constexpr (std::is_signed_v<I>)
            writer.number(static_cast<std::int64_t>(value));
        else
            writer.number(static_cast<std::uint64_t>(value));
    }
};

// Null reads as absent; an absent value is written as null.
template <typename T>
struct Codec<std::optional<T>> {
    static Read<std::optional<T>> read(const Value& value) {
        if (value.is_null()) return std::optional<T>();
        auto inner = Codec<T>::read(value);
        if (!inner) return std::unexpected(std::move(inner).error());
        return std::optional<T>(std::move(*inner));
    }
    static void write(Writer& writer, const std::optional<T>& value) {
        if (value)
            Codec<T>::write(writer, *value);
        else
            writer.null();
    }
};

template <typename T>
struct Codec<std::vector<T>> {
    static Read<std::vector<T>> read(const Value& value) {
        if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
        std::vector<T> items;
        items.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            auto item = read_at<T>(value[i], i);
            if (!item) return std::unexpected(std::move(item).error());
            items.push_back(std::move(*item));
        }
        return items;
    }
    static void write(Writer& writer, const std::vector<T>& items) {
        writer.begin_array();
        for (const T& item : items) Codec<T>::write(writer, item);
        writer.end_array();
    }
};

template <typename T>
struct Codec<std::map<std::string, T>> {
    static Read<std::map<std::string, T>> read(const Value& value) {
        if (!value.is_object()) return std::unexpected(invalid_type(value, "a map"));
        std::map<std::string, T> items;
        for (const auto& [key, member] : value.items()) {
            auto item = read_at<T>(member, key);
            if (!item) return std::unexpected(std::move(item).error());
            items.emplace(key, std::move(*item));
        }
        return items;
    }
    static void write(Writer& writer, const std::map<std::string, T>& items) {
        writer.begin_object();
        for (const auto& [key, item] : items) {
            writer.key(key);
            Codec<T>::write(writer, item);
        }
        writer.end_object();
    }
};

// Pairs and tuples are written as arrays, as [name, count] in a report.
template <typename... T>
struct Codec<std::tuple<T...>> {
    static void write(Writer& writer, const std::tuple<T...>& items) {
        writer.begin_array();
        std::apply([&](const auto&... item) { (write_json(writer, item), ...); }, items);
        writer.end_array();
    }
};

template <typename A, typename B>
struct Codec<std::pair<A, B>> {
    static void write(Writer& writer, const std::pair<A, B>& items) {
        writer.begin_array();
        write_json(writer, items.first);
        write_json(writer, items.second);
        writer.end_array();
    }
};

template <>
struct Codec<Value> {
    static Read<Value> read(const Value& value) { return value; }
    static void write(Writer& writer, const Value& value) { writer.value(value); }
};

template <>
struct Codec<RawJson> {
    static Read<RawJson> read(const Value& value) { return RawJson{to_json(value)}; }
    static void write(Writer& writer, const RawJson& value) { writer.raw(value.text); }
};

}  // namespace qv::json
