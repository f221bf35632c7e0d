#include "pdfa/font_embedding.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <unordered_map>

#include "base/utf8.hpp"
#include "pdf/streams.hpp"
#include "pdfa/font_substitute.hpp"
#include "pdfa/simple_encodings.hpp"
#include "pdfa/symbolic_program.hpp"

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

using GlyphNames = std::array<std::string, 256>;

GlyphNames names_of(SimpleEncoding encoding) {
    GlyphNames names;
    for (int code = 0; code < 256; ++code)
        names[code] = std::string(encoding_glyph_name(encoding, static_cast<std::uint8_t>(code)));
    return names;
}

std::optional<SimpleEncoding> base_encoding(QPDFObjectHandle name) {
    if (name.isNull()) return SimpleEncoding::Standard;
    if (name.isNameAndEquals("/WinAnsiEncoding")) return SimpleEncoding::WinAnsi;
    if (name.isNameAndEquals("/StandardEncoding")) return SimpleEncoding::Standard;
    return std::nullopt;
}

// The glyph name of every code as the font draws it: StandardEncoding or WinAnsiEncoding, with the
// differences of an encoding dictionary over it. None for another base encoding, whose names this
// system has no table of.
std::optional<GlyphNames> drawn_glyph_names(QPDF& doc, QPDFObjectHandle font) {
    QPDFObjectHandle encoding = resolve_object(doc, font.getKey("/Encoding"));
    if (!encoding.isDictionary() || encoding.isStream()) {
        const std::optional<SimpleEncoding> base = base_encoding(encoding);
        return base ? std::optional(names_of(*base)) : std::nullopt;
    }
    const std::optional<SimpleEncoding> base =
        base_encoding(resolve_object(doc, encoding.getKey("/BaseEncoding")));
    if (!base) return std::nullopt;
    GlyphNames names = names_of(*base);
    QPDFObjectHandle differences = resolve_object(doc, encoding.getKey("/Differences"));
    if (!differences.isArray()) return names;
    long long code = 0;
    for (QPDFObjectHandle item : differences.aitems()) {
        if (item.isInteger()) {
            code = item.getIntValue();
        } else if (item.isName()) {
            if (code >= 0 && code < 256) names[static_cast<std::size_t>(code)] = item.getName().substr(1);
            ++code;
        }
    }
    return names;
}

// A name of the encodings' list, or one that spells its character ("uni20AC", "u1F600").
std::optional<char32_t> named_character(std::string_view glyph) {
    if (const std::optional<char32_t> known = glyph_unicode(glyph)) return known;
    const std::size_t prefix = glyph.starts_with("uni") ? 3 : glyph.starts_with("u") ? 1 : 0;
    const std::string_view digits = glyph.substr(prefix);
    if (prefix == 0 || digits.size() < 4 || digits.size() > 6 ||
        !std::ranges::all_of(digits, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    const auto value = static_cast<char32_t>(std::stoul(std::string(digits), nullptr, 16));
    return value <= 0x10FFFF ? std::optional(value) : std::nullopt;
}

bool is_win_ansi(const GlyphNames& names) {
    static const GlyphNames win_ansi = names_of(SimpleEncoding::WinAnsi);
    for (std::size_t code = 0; code < 256; ++code)
        if (names[code] != win_ansi[code] && !(code < 32 && names[code].empty())) return false;
    return true;
}

QPDFObjectHandle reals(std::initializer_list<float> values) {
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (float value : values) array.appendItem(QPDFObjectHandle::newReal(value, 3));
    return array;
}

QPDFObjectHandle font_file_stream(QPDF& doc, ByteView file) {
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

// Flags 32 (non-symbolic) for a face drawn in WinAnsiEncoding, 4 (symbolic) for one whose codes find
// their glyphs through a character map of their own.
QPDFObjectHandle font_descriptor(QPDF& doc, const LoadedFont& face, ByteView program, bool symbolic) {
    const float scale = 1000.0F / face.units_per_em;
    const int flags = (symbolic ? 4 : 32) + (face.fixed_pitch ? 1 : 0) + (face.serif ? 2 : 0) +
                      (face.italic_angle != 0 ? 64 : 0);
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
    descriptor.replaceKey("/FontFile2", font_file_stream(doc, program));  // a new stream is an object already
    return doc.makeIndirectObject(descriptor);
}

// The advances of the glyphs the codes draw, from code 32, or the first code below it that draws a
// glyph, to 255: an archival reader holds the widths to the program's.
void set_widths(QPDFObjectHandle font, const LoadedFont& face, const CodeGlyphs& glyphs) {
    long long first_char = 32;
    for (long long code = 0; code < 32; ++code)
        if (glyphs[static_cast<std::size_t>(code)] != 0) {
            first_char = code;
            break;
        }
    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    for (long long code = first_char; code <= 255; ++code) {
        const std::optional<float> advance = glyph_advance(face, glyphs[static_cast<std::size_t>(code)]);
        widths.appendItem(
            QPDFObjectHandle::newInteger(advance ? std::lround(*advance * 1000.0F / face.units_per_em) : 0));
    }
    font.replaceKey("/FirstChar", QPDFObjectHandle::newInteger(first_char));
    font.replaceKey("/LastChar", QPDFObjectHandle::newInteger(255));
    font.replaceKey("/Widths", widths);
}

std::string hex(unsigned value, int digits) {
    static constexpr char figures[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = figures[value & 15];
    return text;
}

// The text of each code, for a font whose codes readers can no longer read through glyph names.
QPDFObjectHandle to_unicode_stream(QPDF& doc, const GlyphNames& names) {
    std::string entries;
    int count = 0;
    for (unsigned code = 0; code < 256; ++code) {
        const std::optional<char32_t> c = named_character(names[code]);
        if (!c) continue;
        entries += "<" + hex(code, 2) + "> <";
        std::string text;
        append_utf8(text, *c);
        for (char16_t unit : to_utf16(text)) entries += hex(unit, 4);
        entries += ">\n";
        ++count;
    }
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" +
        std::to_string(count) + " beginbfchar\n" + entries +
        "endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&doc);
    stream.replaceStreamData(cmap, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return stream;
}

// What a face's fonts share: one font file and one descriptor a document, or, for the fonts drawn in
// one other encoding, one program with that encoding's character map.
struct ServedFace {
    QPDFObjectHandle descriptor;
    std::string postscript_name;
};

class FontServer {
  public:
    FontServer(QPDF& doc, const FontRegistry& fonts) : doc_(doc), fonts_(fonts) {}

    void serve(QPDFObjectHandle font) {
        QPDFObjectHandle base = font.getKey("/BaseFont");
        const std::string base_name =
            base.isName() ? to_valid_utf8(std::string_view(base.getName()).substr(1)) : std::string();
        const std::optional<SubstituteStyle> style = substitute_for_base_font(base_name);
        if (!style) return;
        const std::optional<GlyphNames> names = drawn_glyph_names(doc_, font);
        if (!names) return;
        const SharedFont face = find_substitute_face(fonts_, *style);
        if (!face || face->units_per_em <= 0) return;
        CodeGlyphs glyphs{};
        for (std::size_t code = 0; code < 256; ++code)
            if (const std::optional<char32_t> c = named_character((*names)[code]))
                glyphs[code] = static_cast<std::uint16_t>(glyph_for_char(*face, *c).value_or(0));
        const bool win_ansi = is_win_ansi(*names);
        const ServedFace* served = win_ansi ? &face_objects(*face) : symbolic_objects(*face, *names, glyphs);
        if (!served) return;
        font.replaceKey("/Subtype", name("/TrueType"));
        font.replaceKey("/BaseFont", name("/" + served->postscript_name));
        set_widths(font, *face, glyphs);
        font.replaceKey("/FontDescriptor", served->descriptor);
        if (win_ansi) {
            font.replaceKey("/Encoding", name("/WinAnsiEncoding"));
        } else {
            font.removeKey("/Encoding");
            if (!font.hasKey("/ToUnicode")) font.replaceKey("/ToUnicode", to_unicode_stream(doc_, *names));
        }
    }

  private:
    const ServedFace& face_objects(const LoadedFont& face) {
        if (const auto it = served_.find(face.id); it != served_.end()) return it->second;
        return served_
            .emplace(face.id,
                     ServedFace{font_descriptor(doc_, face, face.data->bytes(), false), face.postscript_name})
            .first->second;
    }

    const ServedFace* symbolic_objects(const LoadedFont& face, const GlyphNames& names,
                                       const CodeGlyphs& glyphs) {
        std::string key = face.id;
        for (const std::string& glyph : names) key += "/" + glyph;
        if (const auto it = served_.find(key); it != served_.end()) return &it->second;
        const std::optional<Bytes> program = with_code_cmap(face.data->bytes(), glyphs);
        if (!program) return nullptr;
        return &served_
                    .emplace(key,
                             ServedFace{font_descriptor(doc_, face, *program, true), face.postscript_name})
                    .first->second;
    }

    QPDF& doc_;
    const FontRegistry& fonts_;
    std::unordered_map<std::string, ServedFace> served_;
};

// An embedded symbolic TrueType program that archival readers cannot read the codes of as the font
// gives them: one with an Encoding or more than one character map. Its program gets one map of the
// glyphs its codes draw now (code c, else 0xF000 + c, in the (3,0) map, else c in the (1,0) map, as
// readers look them up), and the Encoding goes; a font that shares its program or descriptor with
// others gets copies of its own. A non-symbolic font in an encoding of its own is left alone: which
// glyph a reader draws for a name its program's maps lack is the reader's guess.
bool needs_code_map(QPDF& doc, QPDFObjectHandle font, QPDFObjectHandle descriptor, const FontCmaps& maps) {
    QPDFObjectHandle flags = descriptor.getKey("/Flags");
    const bool symbolic = flags.isInteger() && (flags.getIntValue() & 4) != 0;
    return symbolic && (!resolve_object(doc, font.getKey("/Encoding")).isNull() || maps.subtables() > 1);
}

void map_embedded_codes(QPDF& doc, QPDFObjectHandle font) {
    QPDFObjectHandle descriptor = resolve_object(doc, font.getKey("/FontDescriptor"));
    if (!descriptor.isDictionary()) return;
    QPDFObjectHandle file = descriptor.getKey("/FontFile2");
    if (!file.isStream()) return;
    Result<Bytes> program = decode_stream_data(file);
    if (!program) return;
    const std::optional<FontCmaps> maps = FontCmaps::read(*program);
    if (!maps || !needs_code_map(doc, font, descriptor, *maps)) return;
    QPDFObjectHandle flags = descriptor.getKey("/Flags");
    const std::optional<CodeGlyphs> glyphs = maps->symbolic_glyphs();
    if (!glyphs || std::ranges::all_of(*glyphs, [](std::uint16_t g) { return g == 0; })) return;
    const std::optional<Bytes> mapped = with_code_cmap(*program, *glyphs);
    if (!mapped) return;
    QPDFObjectHandle own = doc.makeIndirectObject(descriptor.shallowCopy());
    own.replaceKey("/FontFile2", font_file_stream(doc, *mapped));
    const long long old = flags.isInteger() ? flags.getIntValue() : 0;
    own.replaceKey("/Flags", QPDFObjectHandle::newInteger((old & ~32LL) | 4));
    font.replaceKey("/FontDescriptor", own);
    font.removeKey("/Encoding");
}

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

void map_embedded_truetype_codes(QPDF& doc) {
    for (QPDFObjectHandle object : doc.getAllObjects())
        if (object.isDictionary() && !object.isStream() && is_font_dictionary(object) &&
            is_direct_name(object, "/Subtype", "/TrueType"))
            map_embedded_codes(doc, object);
}

}  // namespace qv
