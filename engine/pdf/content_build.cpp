/*
 * Turns numbers, colours and object ids into content-stream text and the dictionaries that go with
 * it. While content is being written, the naming functions enter objects into a ContentResources
 * and return the names to write. Afterwards the same ContentResources becomes the resources of a
 * new form or is merged into an existing dictionary, so an object has to be named before that step
 * for its name to resolve.
 */
#include "pdf/content_build.hpp"

#include <cmath>
#include <cstdio>

#include "pdf/qpdf_guard.hpp"
#include "pdf/streams.hpp"

namespace qv {

namespace {

// Indexed by the same kind (0 to 2) as names_of, so the two orders must change together, as must
// the loops that count to 3.
constexpr const char* kSubdictionaries[] = {"/Font", "/XObject", "/ExtGState"};

const ContentResources::NameMap& names_of(const ContentResources& resources, int kind) {
    return kind == 0 ? resources.fonts : kind == 1 ? resources.xobjects : resources.ext_gstates;
}

// Dictionary numbers get the same rounding as content text: a box edge of 0.12345 is written as
// 0.123.
QPDFObjectHandle real(float value) {
    return QPDFObjectHandle::newReal(format_number(value));
}

int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string format_number(float value) {
    if (!std::isfinite(value)) return "0";
    const double scaled = std::round(double(value) * 1000);  // halves away from zero
    // Keeps the cast below within the range of long long. Floats this large are whole numbers, so
    // printing without decimals loses nothing, and even the largest has 39 digits, which fit the
    // buffer.
    if (std::fabs(scaled) >= 9e18) {
        char whole[64];
        std::snprintf(whole, sizeof whole, "%.0f", double(value));
        return whole;
    }
    const long long milli = static_cast<long long>(scaled);
    // Also catches small negatives: -0.0004 scales to -0.4 and rounds to zero, so no sign is
    // written.
    if (milli == 0) return "0";
    // The sign is split off so that quotient and remainder are both non-negative: -1.25 gives
    // -1250, then 1250, and so "-1" and ".25".
    const unsigned long long magnitude = milli < 0 ? 0ULL - static_cast<unsigned long long>(milli) : milli;
    std::string text = milli < 0 ? "-" : "";
    text += std::to_string(magnitude / 1000);
    // Padding to three digits keeps the leading zeros: 1.05 leaves 50, printed "050" and trimmed
    // to "05". A nonzero fraction has a nonzero digit, so the trimming stops before the text is
    // empty.
    if (unsigned fraction = magnitude % 1000; fraction != 0) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03u", fraction);
        std::string_view f(digits, 3);
        while (f.back() == '0') f.remove_suffix(1);
        text += '.';
        text += f;
    }
    return text;
}

void fill_color_op(Bytes& content, RgbColor color) {
    const std::string op =
        format_number(color.r) + " " + format_number(color.g) + " " + format_number(color.b) + " rg\n";
    content.insert(content.end(), op.begin(), op.end());
}

float short_hex_channel(std::string_view three_digits, int channel) {
    if (channel < 0 || std::size_t(channel) >= three_digits.size()) return 0;
    const int digit = hex_digit(static_cast<unsigned char>(three_digits[std::size_t(channel)]));
    // Times 17 doubles a hexadecimal digit: c is 12, 12 * 17 = 204 = 0xCC, and 204 / 255 = 0.8.
    return digit < 0 ? 0.0f : float(digit * 17) / 255.0f;
}

std::string name_resource(ContentResources::NameMap& map, std::string_view base, ObjectId object) {
    // The map is keyed by name, so finding an object means scanning it; a repeated object gets its
    // first name back.
    for (const auto& [name, id] : map)
        if (id == object) return name;
    // With the default prefix, fonts become QvF0, QvF1 and so on. This relies on entries never
    // being removed: a smaller count could repeat a name, and emplace would keep the older object
    // under it.
    std::string name = std::string(base) + std::to_string(map.size());
    map.emplace(name, object);
    return name;
}

std::string name_font(ContentResources& resources, ObjectId object) {
    return name_resource(resources.fonts, resources.effective_prefix() + "F", object);
}

std::string name_xobject(ContentResources& resources, ObjectId object) {
    return name_resource(resources.xobjects, resources.effective_prefix() + "X", object);
}

std::string name_ext_gstate(ContentResources& resources, ObjectId object) {
    return name_resource(resources.ext_gstates, resources.effective_prefix() + "G", object);
}

QPDFObjectHandle resources_dictionary(QPDF& doc, const ContentResources& resources) {
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    for (int kind = 0; kind < 3; ++kind) {
        const auto& names = names_of(resources, kind);
        if (names.empty()) continue;
        QPDFObjectHandle sub = QPDFObjectHandle::newDictionary();
        for (const auto& [name, id] : names) sub.replaceKey("/" + name, doc.getObject(id));
        dict.replaceKey(kSubdictionaries[kind], sub);
    }
    return dict;
}

Status merge_resource_dicts(const ContentResources& names, QPDF& doc, QPDFObjectHandle resources) {
    return guarded([&]() -> Status {
        // The handle is a by-value parameter, but qpdf handles share their object, so the changes
        // below reach the caller's dictionary.
        resources = resolve_object(doc, resources);
        if (!resources.isDictionary()) return fail(EngineError::pdf("resources are not a dictionary"));
        for (int kind = 0; kind < 3; ++kind) {
            const auto& entries = names_of(names, kind);
            if (entries.empty()) continue;
            QPDFObjectHandle sub = resolve_object(doc, resources.getKey(kSubdictionaries[kind]));
            // A missing or mistyped entry starts out empty. A shallow copy is enough because only
            // top-level keys are set; the entries still refer to the same objects.
            if (!sub.isDictionary())
                sub = QPDFObjectHandle::newDictionary();
            else if (sub.isIndirect())
                sub = sub.shallowCopy();
            for (const auto& [name, id] : entries) sub.replaceKey("/" + name, doc.getObject(id));
            resources.replaceKey(kSubdictionaries[kind], sub);
        }
        return {};
    });
}

Result<ObjectId> add_form_xobject(QPDF& doc, Bytes content, const ContentResources& resources,
                                  const RectCorners& bbox, const std::optional<Matrix>& matrix) {
    // Compressing comes first, so a failure here returns before doc has gained an object.
    Bytes compressed = QV_TRY(flate_compress(content));
    content = {};
    return guarded([&] {
        QPDFObjectHandle form = doc.newStream(std::string(as_chars(compressed)));
        QPDFObjectHandle dict = form.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        dict.replaceKey("/BBox", QPDFObjectHandle::newArray(
                                     {real(bbox.x0), real(bbox.y0), real(bbox.x1), real(bbox.y1)}));
        dict.replaceKey("/Resources", resources_dictionary(doc, resources));
        if (matrix)
            dict.replaceKey("/Matrix",
                            QPDFObjectHandle::newArray({real(matrix->a), real(matrix->b), real(matrix->c),
                                                        real(matrix->d), real(matrix->e), real(matrix->f)}));
        // newStream takes the bytes as they are, already compressed; without this entry readers
        // would take them for plain content.
        dict.replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
        return form.getObjGen();
    });
}

}  // namespace qv
