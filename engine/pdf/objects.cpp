/*
 * Reads values out of qpdf objects so that damaged files give an empty answer. resolve_object()
 * turns an unreadable object into null, and the readers build on it by testing the type they need;
 * most also catch what qpdf throws during the lookup. Absent, malformed and unreadable values
 * therefore mostly look alike to callers, as an empty optional, list or string. Number readers
 * differ in strictness: read_number_array() rejects a whole array over one bad item, while
 * operand_numbers() skips it.
 */
#include "pdf/objects.hpp"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string>

#include <qpdf/QUtil.hh>

#include "pdf/text_encoding.hpp"

namespace qv {

namespace {

// Bounds the walk up the page tree, so /Parent links that form a loop end with no value.
constexpr int kMaxInheritanceLevels = 64;

// The type of a handle, or null for one that qpdf cannot resolve (a damaged object stream throws).
qpdf_object_type_e type_of(QPDFObjectHandle& object) {
    // Asking for the type is what makes qpdf load the object, so a damaged one shows itself here.
    try {
        return object.getTypeCode();
    } catch (const std::exception&) {
        return ::ot_null;
    }
}

// Brings a real to its shortest form: "+1.50" becomes "1.5", and "-0.0" becomes "0" because
// negative zero equals zero. Text that does not parse is returned as written.
std::string real_text(const std::string& written) {
    double value = 0;
    const char* begin = written.data();
    const char* end = begin + written.size();
    // std::from_chars accepts a minus sign but no leading plus.
    if (begin != end && *begin == '+') ++begin;
    if (std::from_chars(begin, end, value).ec != std::errc{}) return written;
    if (value == 0) return "0";
    char out[64];
    const auto result = std::to_chars(out, out + sizeof out, value);
    return std::string(out, result.ptr);
}

}  // namespace

// qpdf resolves references itself: a handle of an indirect object is that object, a reference to an
// object the file lacks reads as null, and an indirect object whose whole value is another reference
// is not kept as a chain. What is left is to turn an object that cannot be read into null.
QPDFObjectHandle resolve_object(QPDF& /*doc*/, QPDFObjectHandle object) {
    return type_of(object) == ::ot_null ? QPDFObjectHandle::newNull() : object;
}

std::optional<QPDFObjectHandle> inherited_attribute(QPDF& doc, ObjectId page, std::string_view key) {
    try {
        const std::string name(key);
        QPDFObjectHandle node = doc.getObject(page);
        for (int level = 0; level < kMaxInheritanceLevels; ++level) {
            if (!node.isDictionary()) return std::nullopt;
            // The nearest node wins: a value on the page itself hides one on its ancestors.
            if (node.hasKey(name)) return node.getKey(name);
            QPDFObjectHandle parent = node.getKey("/Parent");
            // Parents are followed through references alone; the root has none, which ends the
            // search.
            if (!parent.isIndirect()) return std::nullopt;
            node = parent;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::vector<float>> read_number_array(QPDF& doc, QPDFObjectHandle object) {
    try {
        object = resolve_object(doc, object);
        if (!object.isArray()) return std::nullopt;
        std::vector<float> numbers;
        const int count = object.getArrayNItems();
        numbers.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            QPDFObjectHandle item = resolve_object(doc, object.getArrayItem(i));
            // One item that is not a number rejects the array, since skipping it would shift the
            // later numbers to wrong positions.
            if (!item.isNumber()) return std::nullopt;
            numbers.push_back(float(item.getNumericValue()));
        }
        return numbers;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<RectCorners> read_rect(QPDF& doc, const QPDFObjectHandle& object) {
    const auto n = read_number_array(doc, object);
    if (!n || n->size() < 4) return std::nullopt;
    const auto& v = *n;
    // The corners may come in any order: [612 792 0 0] gives (0, 0) to (612, 792). Numbers after
    // the fourth are ignored.
    return RectCorners{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                       std::max(v[1], v[3])};
}

// Positions are not kept: the operands 1, /P, 2 give {1, 2}.
std::vector<float> operand_numbers(std::span<const QPDFObjectHandle> objects) {
    std::vector<float> numbers;
    for (QPDFObjectHandle item : objects)
        if (item.isInteger() || item.isReal()) numbers.push_back(float(item.getNumericValue()));
    return numbers;
}

// Order and duplicates are kept, and items written directly in the array are left out because they
// have no id.
std::vector<ObjectId> array_reference_ids(std::span<const QPDFObjectHandle> objects) {
    std::vector<ObjectId> ids;
    for (const QPDFObjectHandle& item : objects)
        if (item.isIndirect()) ids.push_back(item.getObjGen());
    return ids;
}

std::vector<ObjectId> dict_reference_list(QPDF& doc, QPDFObjectHandle dictionary, std::string_view key) {
    try {
        dictionary = resolve_object(doc, dictionary);
        if (!dictionary.isDictionary()) return {};
        QPDFObjectHandle value = resolve_object(doc, dictionary.getKey(std::string(key)));
        if (!value.isArray()) return {};
        return array_reference_ids(value.getArrayAsVector());
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<QPDFObjectHandle> oc_groups_entry(QPDF& doc, QPDFObjectHandle dictionary) {
    try {
        dictionary = resolve_object(doc, dictionary);
        if (!dictionary.isDictionary()) return std::nullopt;
        QPDFObjectHandle groups = resolve_object(doc, dictionary.getKey("/OCGs"));
        // Null covers both a missing and an unreadable entry. Other types are returned unchecked,
        // so the caller tests for an array or a dictionary.
        if (groups.isNull()) return std::nullopt;
        return groups;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A handle that qpdf hands out for a reference is already the object it names, so its text is that
// object's.
std::string object_to_text(QPDFObjectHandle object) {
    try {
        switch (type_of(object)) {
        case ::ot_boolean: return object.getBoolValue() ? "true" : "false";
        case ::ot_integer: return std::to_string(object.getIntValue());
        case ::ot_real: return real_text(object.getRealValue());
        // The slash that qpdf keeps on names is dropped before the bytes are made valid UTF-8.
        case ::ot_name: return valid_utf8(object.getName().substr(1));
        case ::ot_string: return text_string_to_utf8(object.getStringValue());
        // Containers, streams and null have no text.
        default: return {};
        }
    } catch (const std::exception&) {
        return {};
    }
}

// An empty string can mean a missing /Info, a missing key or a value that is itself empty.
std::string info_text(QPDF& doc, std::string_view key) {
    try {
        QPDFObjectHandle info = resolve_object(doc, doc.getTrailer().getKey("/Info"));
        if (!info.isDictionary()) return {};
        return object_to_text(resolve_object(doc, info.getKey(std::string(key))));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace qv
