#pragma once
// Building content streams: number text, colours, and the resources that new content names.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "pdf/geometry.hpp"
#include "pdf/objects.hpp"

namespace qv {

// A number as content-stream text: rounded to three decimals (halves away from zero), no decimal point
// when whole, no trailing zeros, "0" for NaN and infinities, never "-0".
std::string format_number(float value);

// Appends "r g b rg\n".
void fill_color_op(Bytes& content, RgbColor color);

// One channel (0 to 2) of a short colour such as "c00" (the text after "#"): the digit doubled, over
// 255. A byte that is not an ASCII hexadecimal digit, or a channel past the text, reads as 0.
float short_hex_channel(std::string_view three_digits, int channel);

// Resource names of one content stream being written, and the objects they stand for.
struct ContentResources {
    using NameMap = std::map<std::string, ObjectId>;  // name without the slash → object

    std::string prefix;  // empty stands for "Qv"
    NameMap fonts;
    NameMap xobjects;
    NameMap ext_gstates;

    std::string effective_prefix() const { return prefix.empty() ? std::string("Qv") : prefix; }
};

// The name under which map holds object, entering it as base + the map's entry count when it is new.
std::string name_resource(ContentResources::NameMap& map, std::string_view base, ObjectId object);

// name_resource on the font, XObject and ExtGState maps with the prefix and "F", "X" or "G".
std::string name_font(ContentResources& resources, ObjectId object);
std::string name_xobject(ContentResources& resources, ObjectId object);
std::string name_ext_gstate(ContentResources& resources, ObjectId object);

// A new direct /Resources dictionary with /Font, /XObject and /ExtGState of references (a map that is
// empty gives no entry).
QPDFObjectHandle resources_dictionary(QPDF& doc, const ContentResources& resources);

// Adds the names to the /Font, /XObject and /ExtGState subdictionaries of resources (a dictionary of
// doc, changed in place; missing subdictionaries are made). A subdictionary that is an indirect object
// is replaced by a direct copy first, so dictionaries that other pages share never change. A name
// already present is overwritten. Fails when resources is not a dictionary.
Status merge_resource_dicts(const ContentResources& names, QPDF& doc, QPDFObjectHandle resources);

// A new Form XObject in doc: /BBox, /Resources from the names, /Matrix when given, the content
// Flate-compressed.
Result<ObjectId> add_form_xobject(QPDF& doc, Bytes content, const ContentResources& resources,
                                  const RectCorners& bbox,
                                  const std::optional<Matrix>& matrix = std::nullopt);

}  // namespace qv
