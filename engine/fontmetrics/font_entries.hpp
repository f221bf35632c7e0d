#pragma once
// Reading the entries of font dictionaries the way every kind of font reads them: each value
// followed through references, and a null, a missing key and a value of the wrong type all absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "fontmetrics/font_metrics.hpp"

namespace qv {

// The key's value, resolved; null when absent or unreadable.
QPDFObjectHandle font_entry(QPDF& doc, QPDFObjectHandle dictionary, std::string_view key);

// An integer or a real as a 32-bit float; none for one that a float cannot hold.
std::optional<float> number_value(QPDFObjectHandle value);
std::optional<float> number_entry(QPDF& doc, const QPDFObjectHandle& dictionary, std::string_view key);

// A number as an unsigned 32-bit value: negative values give 0, the fraction is dropped, and values
// past the range give its top.
std::uint32_t saturated_u32(QPDFObjectHandle number);

// A name's text without its "/", as UTF-8 with invalid sequences replaced.
std::optional<std::string> name_entry(QPDF& doc, const QPDFObjectHandle& dictionary, std::string_view key);

// /FirstChar and /Widths: widths[FirstChar + i] = element i × scale for every element that is a
// number, the others counted and skipped. False when there is no /Widths array.
bool read_first_char_widths(QPDF& doc, const QPDFObjectHandle& font, float scale,
                            std::unordered_map<std::uint32_t, float>& widths);

// A stream's decoded data as text, invalid UTF-8 replaced; empty when it is not a stream or does not
// decode.
std::string stream_text(QPDFObjectHandle stream);

// The /Ascent and /Descent of the dictionary's /FontDescriptor, kept within sensible bounds.
void apply_descriptor_metrics(QPDF& doc, const QPDFObjectHandle& dictionary, FontMetrics& metrics);

}  // namespace qv
