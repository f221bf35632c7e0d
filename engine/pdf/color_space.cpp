/*
 * Turns a PDF colour space object into a ColorSpace value. Names and arrays enter through one
 * recursive reader, which carries a depth so that spaces referring to themselves come to an end. A
 * default-made ColorSpace is of kind unsupported, so the plain `{}` returned throughout means "not
 * readable". Exceptions from the PDF library are turned into the same answer at the public entry,
 * and callers have just one outcome to check.
 */
#include "pdf/color_space.hpp"

#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "pdf/objects.hpp"
#include "pdf/streams.hpp"

namespace qv {

namespace {

using Kind = ColorSpace::Kind;

// An Indexed base may itself be an array that refers back to the Indexed space; real files nest one
// level.
constexpr int kMaxNesting = 4;

// A lookup table holds at most 256 entries of a few components (ISO 32000 8.6.6.3); the bound leaves
// room for files that store more than they use.
constexpr std::size_t kMaxLookupBytes = std::size_t{1} << 20;

ColorSpace of_kind(Kind kind) {
    ColorSpace space;
    space.kind = kind;
    return space;
}

// /G, /RGB and /CMYK are the short names used by inline images. The calibrated spaces are treated
// as their device counterparts, without their white point or gamma.
std::optional<Kind> device_kind(const std::string& name) {
    if (name == "/DeviceGray" || name == "/G" || name == "/CalGray") return Kind::gray;
    if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB") return Kind::rgb;
    if (name == "/DeviceCMYK" || name == "/CMYK") return Kind::cmyk;
    return std::nullopt;
}

// Converting a double outside the target's range is undefined in C++, so the ends are cut first:
// -3 and NaN give 0, 5e9 gives 4294967295, and 254.9 is cut to 254.
std::uint32_t saturated_u32(double value) {
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= double(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return std::uint32_t(value);
}

// Declared early because the readers call each other: read, read_array, read_indexed and read
// again for the base.
ColorSpace read(QPDF& doc, QPDFObjectHandle object, const std::optional<QPDFObjectHandle>& resources,
                int depth);

ColorSpace read_indexed(QPDF& doc, std::vector<QPDFObjectHandle>& items, int depth) {
    ColorSpace space = of_kind(Kind::indexed);
    space.base = std::make_shared<const ColorSpace>(
        items.size() > 1 ? read(doc, items[1], std::nullopt, depth + 1) : of_kind(Kind::rgb));
    space.hival = 255;
    if (items.size() > 2) {
        QPDFObjectHandle hival = resolve_object(doc, items[2]);
        if (hival.isNumber()) space.hival = saturated_u32(hival.getNumericValue());
    }
    if (items.size() > 3) {
        QPDFObjectHandle lookup = resolve_object(doc, items[3]);
        if (lookup.isString()) {
            const std::string bytes = lookup.getStringValue();
            space.lookup.assign(bytes.begin(), bytes.end());
        } else if (lookup.isStream()) {
            if (auto data = decode_stream_data(lookup, kMaxLookupBytes)) space.lookup = std::move(*data);
        }
    }
    return space;
}

ColorSpace read_array(QPDF& doc, QPDFObjectHandle array, int depth) {
    std::vector<QPDFObjectHandle> items = array.getArrayAsVector();
    if (items.empty()) return {};
    QPDFObjectHandle family = resolve_object(doc, items[0]);
    if (!family.isName()) return {};
    const std::string name = family.getName();
    if (name == "/Indexed" || name == "/I") return read_indexed(doc, items, depth);
    if (name == "/Lab") return of_kind(Kind::lab);
    if (name == "/CalRGB" || name == "/DeviceRGB") return of_kind(Kind::rgb);
    if (name == "/CalGray" || name == "/DeviceGray") return of_kind(Kind::gray);
    if (name == "/DeviceCMYK") return of_kind(Kind::cmyk);
    if (name == "/ICCBased") {
        // Stays 0 when the profile or its /N cannot be read, which then counts as rgb.
        long long n = 0;
        if (items.size() > 1) {
            QPDFObjectHandle profile = resolve_object(doc, items[1]);
            if (profile.isStream()) {
                QPDFObjectHandle count = resolve_object(doc, profile.getDict().getKey("/N"));
                if (count.isInteger()) n = count.getIntValue();
            }
        }
        return of_kind(n == 1 ? Kind::gray : n == 4 ? Kind::cmyk : Kind::rgb);
    }
    if (name == "/Separation" || name == "/DeviceN") {
        ColorSpace space = of_kind(Kind::separation);
        // One colorant holds for Separation, and for a DeviceN whose names are not an array.
        space.colorants = 1;
        if (name == "/DeviceN" && items.size() > 1) {
            QPDFObjectHandle names = resolve_object(doc, items[1]);
            if (names.isArray()) space.colorants = std::uint32_t(names.getArrayNItems());
        }
        return space;
    }
    return {};
}

ColorSpace read(QPDF& doc, QPDFObjectHandle object, const std::optional<QPDFObjectHandle>& resources,
                int depth) {
    // An Indexed space that is its own base is read at depths 0 to 4; at depth 5 the innermost
    // base becomes unsupported.
    if (depth > kMaxNesting) return {};
    object = resolve_object(doc, object);
    if (object.isName()) {
        const std::string name = object.getName();
        // Device names are tried before the resources, so an entry there with the same name has no
        // effect.
        if (auto kind = device_kind(name)) return of_kind(*kind);
        if (!resources) return {};
        QPDFObjectHandle dict = resolve_object(doc, *resources);
        if (!dict.isDictionary()) return {};
        QPDFObjectHandle spaces = resolve_object(doc, dict.getKey("/ColorSpace"));
        if (!spaces.isDictionary() || !spaces.hasKey(name)) return {};
        // Passing no resources on keeps names from leading to further names: /CS0 may stand for an
        // array or a device name, but not for /CS1.
        return read(doc, spaces.getKey(name), std::nullopt, depth + 1);
    }
    if (object.isArray()) return read_array(doc, object, depth);
    return {};
}

}  // namespace

std::uint32_t ColorSpace::components() const {
    switch (kind) {
    case Kind::gray: return 1;
    case Kind::rgb: return 3;
    case Kind::cmyk: return 4;
    case Kind::lab: return 3;
    case Kind::indexed: return 1;
    // A DeviceN with an empty names array has 0 colorants; answering 1 keeps the sample count of a
    // supported space above zero.
    case Kind::separation: return colorants == 0 ? 1 : colorants;
    case Kind::unsupported: return 0;
    }
    return 0;
}

ColorSpace read_color_space(QPDF& doc, const QPDFObjectHandle& object,
                            const std::optional<QPDFObjectHandle>& resources) {
    // What was read before an exception is dropped, so a caller gets no half-filled space.
    try {
        return read(doc, object, resources, 0);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace qv
