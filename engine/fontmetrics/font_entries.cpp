/*
 * Reads typed values from font dictionaries, where an absent or unsuitable value comes back as
 * null, an empty optional, an empty string or zero. Lookups by key go through one function that
 * follows references, and the typed readers add their checks to it. The functions that fill a
 * caller's table or metrics write only values that passed those checks and leave the rest as it
 * was.
 */
#include "fontmetrics/font_entries.hpp"

#include <cmath>

#include "base/utf8.hpp"
#include "pdf/objects.hpp"
#include "pdf/streams.hpp"

namespace qv {
namespace {

// A CMap is a few kilobytes, a large CJK one a few megabytes.
constexpr std::size_t kMaxCmapBytes = std::size_t{32} << 20;

}  // namespace

QPDFObjectHandle font_entry(QPDF& doc, QPDFObjectHandle dictionary, std::string_view key) {
    // Lets callers look up a key in the result of an earlier lookup without testing it first.
    if (!dictionary.isDictionary()) return QPDFObjectHandle::newNull();
    return resolve_object(doc, dictionary.getKey(std::string(key)));
}

std::optional<float> number_value(QPDFObjectHandle value) {
    if (!value.isNumber()) return std::nullopt;
    const auto number = static_cast<float>(value.getNumericValue());
    // A real too large for a float would carry infinity into every position computed from it.
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<float> number_entry(QPDF& doc, const QPDFObjectHandle& dictionary, std::string_view key) {
    return number_value(font_entry(doc, dictionary, key));
}

std::uint32_t saturated_u32(QPDFObjectHandle number) {
    if (number.isInteger()) {
        const long long value = number.getIntValue();
        return value <= 0 ? 0 : value >= UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value);
    }
    const double value = number.isReal() ? number.getNumericValue() : 0.0;
    if (!(value > 0)) return 0;  // NaN too
    // The bound is tested before the cast because converting a double outside the target's range
    // is undefined. 2.9 gives 2, and 5e9 gives 4,294,967,295.
    return value >= double{UINT32_MAX} ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

std::optional<std::string> name_entry(QPDF& doc, const QPDFObjectHandle& dictionary, std::string_view key) {
    QPDFObjectHandle value = font_entry(doc, dictionary, key);
    if (!value.isName()) return std::nullopt;
    // The view points into the temporary string from getName, which lives only to the end of this
    // statement, so it must not be stored.
    return to_valid_utf8(std::string_view(value.getName()).substr(1));
}

bool read_first_char_widths(QPDF& doc, const QPDFObjectHandle& font, float scale,
                            std::unordered_map<std::uint32_t, float>& widths) {
    QPDFObjectHandle first_char = font_entry(doc, font, "/FirstChar");
    const std::uint64_t first = first_char.isNumber() ? saturated_u32(first_char) : 0;
    QPDFObjectHandle array = font_entry(doc, font, "/Widths");
    if (!array.isArray()) return false;
    const int count = array.getArrayNItems();
    // With /FirstChar 32, scale 0.001 and /Widths [250 null 333], code 32 gets 0.25 and 34 gets
    // 0.333, while 33 is left alone. Without /FirstChar, counting starts at 0.
    for (int i = 0; i < count && first + std::uint64_t(i) <= UINT32_MAX; ++i)
        if (const std::optional<float> w = number_value(resolve_object(doc, array.getArrayItem(i))))
            widths[static_cast<std::uint32_t>(first + std::uint64_t(i))] = *w * scale;
    // True even for an empty array or one without numbers.
    return true;
}

std::string stream_text(QPDFObjectHandle stream) {
    if (!stream.isStream()) return {};
    const Result<Bytes> data = decode_stream_data(stream, kMaxCmapBytes);
    // A failed decode looks the same to the caller as an empty stream.
    if (!data) return {};
    return to_valid_utf8(as_chars(*data));
}

void apply_descriptor_metrics(QPDF& doc, const QPDFObjectHandle& dictionary, FontMetrics& metrics) {
    QPDFObjectHandle descriptor = font_entry(doc, dictionary, "/FontDescriptor");
    if (!descriptor.isDictionary()) return;
    // Zero or a negative value keeps the earlier ascent; a positive one is raised to at least 0.7,
    // so 500 gives 0.7 and 950 gives 0.95.
    if (const std::optional<float> ascent = number_entry(doc, descriptor, "/Ascent"); ascent && *ascent > 0)
        metrics.ascent = std::max(*ascent / 1000, 0.7F);
    // Descent is negative, so the minimum moves it away from the baseline: -100 gives -0.15, and
    // -300 gives -0.3.
    if (const std::optional<float> descent = number_entry(doc, descriptor, "/Descent");
        descent && *descent < 0)
        metrics.descent = std::min(*descent / 1000, -0.15F);
}

}  // namespace qv
