#pragma once
// Records and enumerations declared once, read and written by one generic reader and writer.
//
//     enum class CompressionLevel { None, Standard, Strong };
//     struct Compression {
//         CompressionLevel level = CompressionLevel::Standard;  // member initialisers are the defaults
//         float image_dpi = 150;
//         std::uint8_t jpeg_quality = 75;
//     };
//
//     template <>
//     struct json::Enum<CompressionLevel> {
//         static constexpr std::array values = {std::pair{CompressionLevel::None, "none"}, ...};
//     };
//     template <>
//     struct json::Record<Compression> {
//         static constexpr std::string_view name = "Compression";
//         static constexpr auto fields = std::tuple(json::field("level", &Compression::level),
//                                                   json::field("imageDpi", &Compression::image_dpi),
//                                                   json::field("jpegQuality", &Compression::jpeg_quality));
//     };
//
//     json::Read<Compression> c = json::read_json<Compression>(value);   // error text: c.error().message
//     std::string text = json::to_json(*c);                               // {"level":"standard",...}
//
// Reading follows one set of rules for every record:
// - An object is read key by key in ascending byte order of the keys; unknown keys are ignored. A
//   `field` that is absent keeps the value of a default-constructed record; a `required` one is
//   answered with "missing field `{}`", except a std::optional member, which is then empty.
// - An array holds the values in declared order. When it ends early the rest keep their defaults
//   and the first `required` one, std::optional members too, is answered with "invalid length {},
//   expected struct {} with {} elements" naming its position; a longer array with "invalid length
//   {}, expected fewer elements in array" naming the array's length.
// - Anything else is "invalid type: {}, expected struct {}". The first fault ends the reading, and
//   a nested record's text is passed up unchanged.
// - An enumeration is its name as a string, or an object with that one key and null as value.
// Writing gives an object with every field, in declared order.

#include <array>
#include <concepts>
#include <string>
#include <string_view>
#include <tuple>

#include "base/json.hpp"

namespace qv::json {

enum class Presence { Default, Required };

template <typename T, typename M>
struct Field {
    std::string_view key;
    M T::*member;
    Presence presence;
};

template <typename T, typename M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
    return {key, member, Presence::Default};
}

template <typename T, typename M>
constexpr Field<T, M> required(std::string_view key, M T::*member) {
    return {key, member, Presence::Required};
}

// Specialise with `static constexpr std::string_view name` and `static constexpr auto fields`.
template <typename T>
struct Record;

// Specialise with `static constexpr std::array values` of (enumerator, name) pairs in declared order.
template <typename E>
struct Enum;

template <typename T>
concept IsRecord = requires {
    Record<T>::name;
    Record<T>::fields;
};

template <typename E>
concept IsEnum = std::is_enum_v<E> && requires {
    Enum<E>::values;
};

namespace detail {

template <typename T>
inline constexpr bool is_optional = false;
template <typename T>
inline constexpr bool is_optional<std::optional<T>> = true;

// Calls `visit(index, field)` for each field in order while it answers true.
template <typename Fields, typename Visit>
constexpr void for_each_field(const Fields& fields, Visit&& visit) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (visit(I, std::get<I>(fields)) && ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Fields>>{});
}

template <typename E>
constexpr auto enum_names() {
    std::array<std::string_view, Enum<E>::values.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = Enum<E>::values[i].second;
    return names;
}

}  // namespace detail

template <IsEnum E>
constexpr std::string_view enum_name(E value) {
    for (const auto& [enumerator, name] : Enum<E>::values)
        if (enumerator == value) return name;
    return {};
}

template <IsEnum E>
struct Codec<E> {
    static Read<E> read(const Value& value) {
        if (value.is_string()) return by_name(value.get_ref<const std::string&>());
        if (!value.is_object()) return std::unexpected(invalid_type(value, "string or map"));
        if (value.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
        const auto& [name, content] = *value.get_ref<const Value::object_t&>().begin();
        auto result = by_name(name);
        if (result && !content.is_null()) return std::unexpected(invalid_type(content, "unit"));
        return result;
    }

    static void write(Writer& writer, E value) { writer.string(enum_name(value)); }

  private:
    static Read<E> by_name(std::string_view name) {
        for (const auto& [enumerator, known] : Enum<E>::values)
            if (known == name) return enumerator;
        static constexpr auto names = detail::enum_names<E>();
        return std::unexpected(unknown_variant(name, names));
    }
};

template <IsRecord T>
struct Codec<T> {
    static constexpr auto& fields = Record<T>::fields;
    static constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;

    static Read<T> read(const Value& value) {
        if (value.is_object()) return read_object(value);
        if (value.is_array()) return read_array(value);
        return std::unexpected(invalid_type(value, "struct " + std::string(Record<T>::name)));
    }

    static void write(Writer& writer, const T& record) {
        writer.begin_object();
        detail::for_each_field(fields, [&](std::size_t, const auto& field) {
            writer.key(field.key);
            write_json(writer, record.*field.member);
            return true;
        });
        writer.end_object();
    }

  private:
    static Read<T> read_object(const Value& object) {
        T record{};
        std::array<bool, field_count> seen{};
        std::optional<JsonError> error;
        for (const auto& [key, member] : object.items()) {
            detail::for_each_field(fields, [&](std::size_t index, const auto& field) {
                if (field.key != key) return true;
                seen[index] = true;
                error = detail::repeated_key_error(object, key);
                if (error) return false;
                using Member = std::remove_cvref_t<decltype(record.*field.member)>;
                auto read = read_at<Member>(member, key);
                if (read)
                    record.*field.member = std::move(*read);
                else
                    error = std::move(read).error();
                return false;
            });
            if (error) return std::unexpected(std::move(*error));
        }
        detail::for_each_field(fields, [&](std::size_t index, const auto& field) {
            using Member = std::remove_cvref_t<decltype(record.*field.member)>;
            if (!seen[index] && field.presence == Presence::Required && !detail::is_optional<Member>)
                error = missing_field(field.key);
            return !error;
        });
        if (error) return std::unexpected(std::move(*error));
        return record;
    }

    static Read<T> read_array(const Value& array) {
        T record{};
        const std::size_t given = array.size();
        std::optional<JsonError> error;
        detail::for_each_field(fields, [&](std::size_t index, const auto& field) {
            using Member = std::remove_cvref_t<decltype(record.*field.member)>;
            if (index >= given) {
                if (field.presence == Presence::Required)
                    error = invalid_length(index, "struct " + std::string(Record<T>::name) + " with " +
                                                      std::to_string(field_count) + " elements");
                return !error;
            }
            auto read = read_at<Member>(array[index], index);
            if (read)
                record.*field.member = std::move(*read);
            else
                error = std::move(read).error();
            return !error;
        });
        if (error) return std::unexpected(std::move(*error));
        if (given > field_count) return std::unexpected(invalid_length(given, "fewer elements in array"));
        return record;
    }
};

}  // namespace qv::json
