#include "pdfa/font_embedding.hpp"

#include <cmath>
#include <string>
#include <unordered_map>

#include "base/utf8.hpp"
#include "pdf/streams.hpp"
#include "pdfa/font_substitute.hpp"

namespace qv {
namespace {

// Direct objects nest only as deep as their file writes them; a damaged one may try more.
constexpr int max_walk_depth = 100;

QPDFObjectHandle name(const std::string& text) {
    return QPDFObjectHandle::newName(text);
}

// The entry as it is written: a reference does not count as the value it names.
bool is_direct_name(QPDFObjectHandle dictionary, const char* key, const char* value) {
    QPDFObjectHandle entry = dictionary.getKey(key);
    return !entry.isIndirect() && entry.isNameAndEquals(value);
}

bool is_font_dictionary(const QPDFObjectHandle& dictionary) {
    return is_direct_name(dictionary, "/Type", "/Font");
}

// Moves the font dictionaries that are values of dictionaries into objects of their own; the ones
// it made are walked by the next pass, with whatever fonts they hold in turn.
bool hoist_inline_fonts(QPDF& doc, QPDFObjectHandle object, int depth) {
    if (depth > max_walk_depth) return false;
    bool moved = false;
    if (object.isArray()) {
        for (int i = 0; i < object.getArrayNItems(); ++i) {
            QPDFObjectHandle item = object.getArrayItem(i);
            if (!item.isIndirect()) moved |= hoist_inline_fonts(doc, item, depth + 1);
        }
        return moved;
    }
    QPDFObjectHandle dictionary = object.isStream() ? object.getDict() : object;
    if (!dictionary.isDictionary()) return false;
    for (const std::string& key : dictionary.getKeys()) {
        QPDFObjectHandle value = dictionary.getKey(key);
        if (value.isIndirect()) continue;
        if (value.isDictionary() && is_font_dictionary(value)) {
            dictionary.replaceKey(key, doc.makeIndirectObject(value));
            moved = true;
        } else {
            moved |= hoist_inline_fonts(doc, value, depth + 1);
        }
    }
    return moved;
}

void hoist_all_inline_fonts(QPDF& doc) {
    bool moved = true;
    while (moved) {
        moved = false;
        for (const QPDFObjectHandle& object : doc.getAllObjects())
            moved |= hoist_inline_fonts(doc, object, 0);
    }
}

bool has_font_program(QPDF& doc, QPDFObjectHandle font) {
    QPDFObjectHandle descriptor = resolve_object(doc, font.getKey("/FontDescriptor"));
    return descriptor.isDictionary() && (descriptor.hasKey("/FontFile") || descriptor.hasKey("/FontFile2") ||
                                         descriptor.hasKey("/FontFile3"));
}

std::optional<SimpleEncoding> accepted_encoding(QPDFObjectHandle font) {
    if (!font.hasKey("/Encoding")) return SimpleEncoding::Standard;
    if (is_direct_name(font, "/Encoding", "/WinAnsiEncoding")) return SimpleEncoding::WinAnsi;
    if (is_direct_name(font, "/Encoding", "/StandardEncoding")) return SimpleEncoding::Standard;
    return std::nullopt;
}

// What a face's fonts share: one font file and one descriptor a document.
struct ServedFace {
    QPDFObjectHandle descriptor;
    std::string postscript_name;
};

QPDFObjectHandle reals(std::initializer_list<float> values) {
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (float value : values) array.appendItem(QPDFObjectHandle::newReal(value, 3));
    return array;
}

QPDFObjectHandle font_file_stream(QPDF& doc, const LoadedFont& face) {
    const ByteView file = face.data->bytes();
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&doc);
    Result<Bytes> compressed = flate_compress(file);
    if (compressed && compressed->size() + 19 < file.size())
        stream.replaceStreamData(std::string(as_chars(*compressed)), name("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
    else
        stream.replaceStreamData(std::string(as_chars(file)), QPDFObjectHandle::newNull(),
                                 QPDFObjectHandle::newNull());
    stream.getDict().replaceKey("/Length1",
                                QPDFObjectHandle::newInteger(static_cast<long long>(file.size())));
    return stream;
}

QPDFObjectHandle font_descriptor(QPDF& doc, const LoadedFont& face) {
    const float scale = 1000.0F / face.units_per_em;
    const int flags =
        32 + (face.fixed_pitch ? 1 : 0) + (face.serif ? 2 : 0) + (face.italic_angle != 0 ? 64 : 0);
    QPDFObjectHandle descriptor = QPDFObjectHandle::newDictionary();
    descriptor.replaceKey("/Type", name("/FontDescriptor"));
    descriptor.replaceKey("/FontName", name("/" + face.postscript_name));
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(flags));
    descriptor.replaceKey("/FontBBox", reals({face.bbox[0] * scale, face.bbox[1] * scale,
                                              face.bbox[2] * scale, face.bbox[3] * scale}));
    descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newReal(face.italic_angle, 3));
    descriptor.replaceKey("/Ascent", QPDFObjectHandle::newReal(face.ascender * scale, 3));
    descriptor.replaceKey("/Descent", QPDFObjectHandle::newReal(face.descender * scale, 3));
    descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newReal(face.cap_height * scale, 3));
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
    descriptor.replaceKey("/FontFile2", font_file_stream(doc, face));  // a new stream is an object already
    return doc.makeIndirectObject(descriptor);
}

// The font's own widths where it has them, so that its text keeps the places its source gave it;
// otherwise the substitute's, for codes 32 to 255.
void set_widths(QPDF& doc, QPDFObjectHandle font, SimpleEncoding encoding, const SubstituteStyle& style,
                const LoadedFont& face) {
    QPDFObjectHandle widths = resolve_object(doc, font.getKey("/Widths"));
    QPDFObjectHandle first = font.getKey("/FirstChar");
    if (widths.isArray() && widths.getArrayNItems() > 0 && first.isInteger() && first.getIntValue() >= 0 &&
        first.getIntValue() <= 255) {
        const long long first_char = first.getIntValue();
        font.replaceKey("/FirstChar", QPDFObjectHandle::newInteger(first_char));
        font.replaceKey("/LastChar", QPDFObjectHandle::newInteger(first_char + widths.getArrayNItems() - 1));
        font.replaceKey("/Widths", widths.isIndirect() ? widths.shallowCopy() : widths);
        return;
    }
    QPDFObjectHandle computed = QPDFObjectHandle::newArray();
    for (int code = 32; code <= 255; ++code)
        computed.appendItem(QPDFObjectHandle::newInteger(
            substitute_width(encoding, style, face, static_cast<std::uint8_t>(code))));
    font.replaceKey("/FirstChar", QPDFObjectHandle::newInteger(32));
    font.replaceKey("/LastChar", QPDFObjectHandle::newInteger(255));
    font.replaceKey("/Widths", computed);
}

// WinAnsiEncoding, with the codes where the font's own encoding names other glyphs as differences.
QPDFObjectHandle encoding_entry(SimpleEncoding encoding) {
    QPDFObjectHandle differences = QPDFObjectHandle::newArray();
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        const std::string_view glyph = encoding_glyph_name(encoding, byte);
        if (code < 32 && glyph.empty()) continue;
        const std::string named = glyph.empty() ? ".notdef" : std::string(glyph);
        if (code >= 32 && named == encoding_glyph_name(SimpleEncoding::WinAnsi, byte)) continue;
        differences.appendItem(QPDFObjectHandle::newInteger(code));
        differences.appendItem(name("/" + named));
    }
    if (differences.getArrayNItems() == 0) return name("/WinAnsiEncoding");
    QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
    dictionary.replaceKey("/Type", name("/Encoding"));
    dictionary.replaceKey("/BaseEncoding", name("/WinAnsiEncoding"));
    dictionary.replaceKey("/Differences", differences);
    return dictionary;
}

class FontServer {
  public:
    FontServer(QPDF& doc, const FontRegistry& fonts) : doc_(doc), fonts_(fonts) {}

    void serve(QPDFObjectHandle font) {
        QPDFObjectHandle base = font.getKey("/BaseFont");
        const std::string base_name =
            base.isName() ? to_valid_utf8(std::string_view(base.getName()).substr(1)) : std::string();
        const std::optional<SubstituteStyle> style = substitute_for_base_font(base_name);
        if (!style) return;
        const std::optional<SimpleEncoding> encoding = accepted_encoding(font);
        if (!encoding) return;
        const SharedFont face = find_substitute_face(fonts_, *style);
        if (!face || face->units_per_em <= 0) return;
        const ServedFace& served = face_objects(*face);
        font.replaceKey("/Subtype", name("/TrueType"));
        font.replaceKey("/BaseFont", name("/" + served.postscript_name));
        set_widths(doc_, font, *encoding, *style, *face);
        font.replaceKey("/FontDescriptor", served.descriptor);
        font.replaceKey("/Encoding", encoding_entry(*encoding));
    }

  private:
    const ServedFace& face_objects(const LoadedFont& face) {
        if (const auto it = served_.find(face.id); it != served_.end()) return it->second;
        return served_.emplace(face.id, ServedFace{font_descriptor(doc_, face), face.postscript_name})
            .first->second;
    }

    QPDF& doc_;
    const FontRegistry& fonts_;
    std::unordered_map<std::string, ServedFace> served_;
};

}  // namespace

std::vector<ObjectId> unembedded_simple_fonts(QPDF& doc) {
    std::vector<ObjectId> found;
    for (QPDFObjectHandle object : doc.getAllObjects()) {
        if (!object.isDictionary() || object.isStream() || !is_font_dictionary(object)) continue;
        const bool simple = is_direct_name(object, "/Subtype", "/Type1") ||
                            is_direct_name(object, "/Subtype", "/MMType1") ||
                            is_direct_name(object, "/Subtype", "/TrueType");
        if (simple && !has_font_program(doc, object)) found.push_back(object.getObjGen());
    }
    return found;
}

void embed_missing_fonts(QPDF& doc, const FontRegistry& fonts) {
    hoist_all_inline_fonts(doc);
    FontServer server(doc, fonts);
    for (const ObjectId id : unembedded_simple_fonts(doc)) server.serve(doc.getObject(id));
}

}  // namespace qv
