#include "pdfa/font_embedding.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>

#include "base/utf8.hpp"
#include "fontmetrics/load_font_metrics.hpp"
#include "fonts/face_handle.hpp"
#include "fonts/subset.hpp"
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

}  // namespace

static GlyphNames names_of(SimpleEncoding encoding) {
    GlyphNames names;
    for (int code = 0; code < 256; ++code)
        names[code] = std::string(encoding_glyph_name(encoding, static_cast<std::uint8_t>(code)));
    return names;
}

static std::optional<SimpleEncoding> base_encoding(QPDFObjectHandle name) {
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

namespace {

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

// The encodings a non-symbolic TrueType font may name as they stand.
bool is_plain_truetype_encoding(QPDF& doc, QPDFObjectHandle font) {
    QPDFObjectHandle encoding = resolve_object(doc, font.getKey("/Encoding"));
    return encoding.isNameAndEquals("/WinAnsiEncoding") || encoding.isNameAndEquals("/MacRomanEncoding");
}

void map_embedded_codes(QPDF& doc, QPDFObjectHandle font) {
    QPDFObjectHandle descriptor = resolve_object(doc, font.getKey("/FontDescriptor"));
    if (!descriptor.isDictionary()) return;
    QPDFObjectHandle file = descriptor.getKey("/FontFile2");
    if (!file.isStream()) return;
    Result<Bytes> program = decode_stream_data(file);
    if (!program) return;
    const std::optional<FontCmaps> maps = FontCmaps::read(*program);
    if (!maps) return;
    QPDFObjectHandle flags = descriptor.getKey("/Flags");
    std::optional<CodeGlyphs> glyphs;
    std::optional<GlyphNames> names;
    if (needs_code_map(doc, font, descriptor, *maps)) {
        glyphs = maps->symbolic_glyphs();
    } else if (!(flags.isInteger() && (flags.getIntValue() & 4) != 0) &&
               !is_plain_truetype_encoding(doc, font)) {
        // A non-symbolic font in an encoding of its own, whose names its Unicode map finds: drawn
        // the same through a map of its codes.
        names = drawn_glyph_names(doc, font);
        if (!names) return;
        glyphs.emplace();
        for (std::size_t code = 0; code < 256; ++code)
            if (const std::optional<char32_t> c = named_character((*names)[code]))
                (*glyphs)[code] = maps->unicode_glyph(*c);
    } else {
        return;
    }
    if (!glyphs || std::ranges::all_of(*glyphs, [](std::uint16_t g) { return g == 0; })) return;
    const std::optional<Bytes> mapped = with_code_cmap(*program, *glyphs);
    if (!mapped) return;
    QPDFObjectHandle own = doc.makeIndirectObject(descriptor.shallowCopy());
    own.replaceKey("/FontFile2", font_file_stream(doc, *mapped));
    const long long old = flags.isInteger() ? flags.getIntValue() : 0;
    own.replaceKey("/Flags", QPDFObjectHandle::newInteger((old & ~32LL) | 4));
    font.replaceKey("/FontDescriptor", own);
    font.removeKey("/Encoding");
    if (names && !font.hasKey("/ToUnicode")) font.replaceKey("/ToUnicode", to_unicode_stream(doc, *names));
}

// A stand-in for a font that no standard name identifies: a face of the style its name and
// descriptor give, from the faces Linux desktops have, drawn at the widths the file gives. Readers
// draw such a font with a face of their own at those widths; an embedded face whose advances are
// those widths looks the same to them, and its program agrees with its widths.
struct StandInStyle {
    bool fixed = false, serif = false, bold = false, italic = false;
};

bool has_any(std::string_view text, std::initializer_list<std::string_view> parts) {
    return std::ranges::any_of(parts, [&](std::string_view part) { return text.find(part) != text.npos; });
}

StandInStyle stand_in_style(QPDF& doc, QPDFObjectHandle font, std::string_view base_name) {
    std::string name =
        std::string(base_name.substr(base_name.find('+') == base_name.npos ? 0 : base_name.find('+') + 1));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    StandInStyle style;
    QPDFObjectHandle descriptor = resolve_object(doc, font.getKey("/FontDescriptor"));
    const auto number = [&](const char* key) {
        QPDFObjectHandle value = descriptor.isDictionary() ? descriptor.getKey(key) : QPDFObjectHandle();
        return value.isNumber() ? value.getNumericValue() : 0.0;
    };
    const auto flags = static_cast<long long>(number("/Flags"));
    style.fixed = (flags & 1) != 0 || has_any(name, {"mono", "courier", "consol", "typewriter"});
    style.serif =
        !style.fixed && ((flags & 2) != 0 || has_any(name, {"times", "roman", "serif", "garamond", "minion",
                                                            "georgia", "cambria", "book"}));
    style.bold = number("/FontWeight") >= 600 ||
                 has_any(name, {"bold", "black", "heavy", "semibold", "demi", "-bd", ",bd"});
    style.italic = (flags & 64) != 0 || number("/ItalicAngle") != 0 || has_any(name, {"italic", "oblique"});
    return style;
}

class StandInFaces {
  public:
    explicit StandInFaces(const FontRegistry& fonts) : fonts_(fonts) {}

    // The face of the style that draws the most of the characters, Liberation first, DejaVu where
    // it draws more (Greek, Arabic, symbols); null when none is installed or draws any.
    SharedFont choose(const StandInStyle& style, const std::vector<char32_t>& characters) {
        const std::string_view liberation = style.fixed   ? "Liberation Mono"
                                            : style.serif ? "Liberation Serif"
                                                          : "Liberation Sans";
        const std::string_view dejavu = style.fixed   ? "DejaVu Sans Mono"
                                        : style.serif ? "DejaVu Serif"
                                                      : "DejaVu Sans";
        SharedFont best;
        std::size_t best_count = 0;
        for (std::string_view family : {liberation, dejavu}) {
            SharedFont face = load(family, style.bold, style.italic);
            if (!face) face = load(family, false, false);
            if (!face) continue;
            const auto count = static_cast<std::size_t>(std::ranges::count_if(
                characters, [&](char32_t c) { return glyph_for_char(*face, c).value_or(0) != 0; }));
            if (count > best_count) {
                best = face;
                best_count = count;
            }
            if (best_count == characters.size()) break;
        }
        return best;
    }

  private:
    SharedFont load(std::string_view family, bool bold, bool italic) {
        const auto entry = std::ranges::find_if(fonts_.fonts(), [&](const FontInfo& info) {
            return info.family == family && info.bold == bold && info.italic == italic &&
                   info.face_index == 0;
        });
        if (entry == fonts_.fonts().end()) return nullptr;
        SharedFont face = fonts_.load_font(entry->id);
        return face && face->id == entry->id && !face->is_cff && face->units_per_em > 0 ? face : nullptr;
    }

    const FontRegistry& fonts_;
};

// The first character of a code's text, where the text is one character.
std::optional<char32_t> single_character(const std::string& text) {
    if (text.empty() || utf8_sequence_length(text, 0) != text.size()) return std::nullopt;
    return decode_utf8_at(text, 0).value;
}

// The face cut to the glyphs, at their own ids, with the advances; the whole face where it does not
// subset.
std::optional<Bytes> stand_in_program(const LoadedFont& face, const std::optional<CodeGlyphs>& codes,
                                      const GlyphAdvances& advances) {
    std::set<std::uint16_t> kept;
    for (const auto& [glyph, width] : advances) kept.insert(glyph);
    const Result<Bytes> subset = subset_font(face, kept);
    return with_advances(subset ? ByteView(*subset) : face.data->bytes(), codes, advances);
}

std::uint16_t font_units(const LoadedFont& face, double thousandths) {
    return static_cast<std::uint16_t>(
        std::clamp(std::lround(thousandths * face.units_per_em / 1000.0), 0L, 65535L));
}

QPDFObjectHandle code_text_stream(QPDF& doc, const std::array<std::optional<char32_t>, 256>& characters) {
    GlyphNames names;
    for (std::size_t code = 0; code < 256; ++code)
        if (characters[code])
            names[code] =
                "u" + hex(static_cast<unsigned>(*characters[code]), *characters[code] > 0xFFFF ? 6 : 4);
    return to_unicode_stream(doc, names);
}

// The widths of codes 0 to 255 as the font gives them (/FirstChar and /Widths), else as readers take
// them for a standard font that gives none; none when there are neither.
std::optional<std::array<std::optional<double>, 256>> code_widths(QPDF& doc, QPDFObjectHandle font,
                                                                  const FontMetrics& metrics) {
    std::array<std::optional<double>, 256> widths{};
    QPDFObjectHandle first = font.getKey("/FirstChar");
    QPDFObjectHandle array = resolve_object(doc, font.getKey("/Widths"));
    if (first.isInteger() && array.isArray() && array.getArrayNItems() > 0) {
        for (int i = 0; i < array.getArrayNItems(); ++i) {
            const long long code = first.getIntValue() + i;
            QPDFObjectHandle width = resolve_object(doc, array.getArrayItem(i));
            if (code >= 0 && code < 256)
                widths[static_cast<std::size_t>(code)] = width.isNumber() ? width.getNumericValue() : 0;
        }
        return widths;
    }
    if (metrics.widths_estimated || metrics.widths.empty()) return std::nullopt;
    for (const auto& [code, width] : metrics.widths)
        if (code < 256) widths[code] = 1000.0 * width;
    return widths;
}

void write_widths(QPDFObjectHandle font, const std::array<std::optional<double>, 256>& widths) {
    std::size_t first = 0, last = 255;
    while (first < 255 && !widths[first]) ++first;
    while (last > first && !widths[last]) --last;
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (std::size_t code = first; code <= last; ++code)
        array.appendItem(QPDFObjectHandle::newReal(widths[code].value_or(0), 3));
    font.replaceKey("/FirstChar", QPDFObjectHandle::newInteger(static_cast<long long>(first)));
    font.replaceKey("/LastChar", QPDFObjectHandle::newInteger(static_cast<long long>(last)));
    font.replaceKey("/Widths", array);
}

// A simple font at its widths: each code drawn with the glyph of its text (ToUnicode), else of its
// glyph name, through a map of its own, as symbolic fonts are. The names are trusted where the font
// gives an encoding or is not symbolic; a symbolic font's own encoding is its program's secret.
void stand_in_simple(QPDF& doc, QPDFObjectHandle font, StandInFaces& faces, const std::string& base_name) {
    const FontMetrics metrics = load_font_metrics(doc, font);
    const std::optional<std::array<std::optional<double>, 256>> widths = code_widths(doc, font, metrics);
    if (!widths) return;
    QPDFObjectHandle descriptor = resolve_object(doc, font.getKey("/FontDescriptor"));
    QPDFObjectHandle flags = descriptor.isDictionary() ? descriptor.getKey("/Flags") : QPDFObjectHandle();
    const bool symbolic = flags.isInteger()
                              ? (flags.getIntValue() & 4) != 0
                              : !descriptor.isDictionary() && !substitute_for_base_font(base_name);
    const bool names_hold = !resolve_object(doc, font.getKey("/Encoding")).isNull() || !symbolic;
    const std::optional<GlyphNames> names = names_hold ? drawn_glyph_names(doc, font) : std::nullopt;
    std::array<std::optional<char32_t>, 256> characters{};
    std::vector<char32_t> wanted;
    for (std::size_t code = 0; code < 256; ++code) {
        if (!(*widths)[code]) continue;
        // The glyph its name gives first: that is the glyph readers draw, whatever text it stands for.
        std::optional<char32_t> c = names ? named_character((*names)[code]) : std::nullopt;
        if (const auto text = metrics.to_unicode.find(static_cast<std::uint32_t>(code));
            !c && text != metrics.to_unicode.end())
            c = single_character(text->second);
        if (!c && metrics.differences)
            if (const auto named = metrics.differences->find(static_cast<std::uint8_t>(code));
                named != metrics.differences->end())
                c = named->second;
        if (c && *c > 32) wanted.push_back(*c);
        characters[code] = c;
    }
    const SharedFont face = faces.choose(stand_in_style(doc, font, base_name), wanted);
    if (!face) return;
    CodeGlyphs glyphs{};
    GlyphAdvances advances;
    for (std::size_t code = 0; code < 256; ++code) {
        if (!(*widths)[code]) continue;
        std::uint32_t glyph = characters[code] ? glyph_for_char(*face, *characters[code]).value_or(0) : 0;
        if (glyph == 0 && names && !(*names)[code].empty()) {
            hb_codepoint_t named = 0;
            const std::string& glyph_name = (*names)[code];
            if (hb_font_get_glyph_from_name(hb_font_of(*face), glyph_name.data(),
                                            static_cast<int>(glyph_name.size()), &named))
                glyph = named;
        }
        if (glyph == 0 || glyph > 0xFFFF) continue;
        glyphs[code] = static_cast<std::uint16_t>(glyph);
        advances.emplace(glyphs[code], font_units(*face, *(*widths)[code]));
    }
    if (advances.empty()) return;
    const std::optional<Bytes> program = stand_in_program(*face, glyphs, advances);
    if (!program) return;
    font.replaceKey("/Subtype", name("/TrueType"));
    font.replaceKey("/BaseFont", name("/" + face->postscript_name));
    font.replaceKey("/FontDescriptor", font_descriptor(doc, *face, *program, true));
    if (!font.getKey("/Widths").isArray()) write_widths(font, *widths);
    font.removeKey("/Encoding");
    if (!font.hasKey("/ToUnicode")) font.replaceKey("/ToUnicode", code_text_stream(doc, characters));
}

// A CID font below an Identity encoding, whose codes are its CIDs: each CID is drawn with the glyph
// of its text (ToUnicode) through a CIDToGIDMap, at its /W width.
void stand_in_cid(QPDF& doc, QPDFObjectHandle type0, QPDFObjectHandle cid_font, StandInFaces& faces) {
    QPDFObjectHandle encoding = type0.getKey("/Encoding");
    if (!encoding.isNameAndEquals("/Identity-H") && !encoding.isNameAndEquals("/Identity-V")) return;
    const FontMetrics metrics = load_font_metrics(doc, type0);
    std::map<std::uint32_t, char32_t> characters;
    std::vector<char32_t> wanted;
    for (const auto& [cid, text] : metrics.to_unicode)
        if (const std::optional<char32_t> c = single_character(text); c && cid <= 0xFFFF) {
            characters.emplace(cid, *c);
            if (*c > 32) wanted.push_back(*c);
        }
    if (characters.empty()) return;
    QPDFObjectHandle base = cid_font.getKey("/BaseFont");
    const SharedFont face = faces.choose(
        stand_in_style(doc, cid_font, base.isName() ? to_valid_utf8(base.getName().substr(1)) : ""), wanted);
    if (!face) return;
    GlyphAdvances advances;
    std::string map(2 * (characters.rbegin()->first + 1), '\0');
    for (const auto& [cid, c] : characters) {
        const std::uint32_t glyph = glyph_for_char(*face, c).value_or(0);
        if (glyph == 0 || glyph > 0xFFFF) continue;
        map[2 * cid] = static_cast<char>(glyph >> 8);
        map[2 * cid + 1] = static_cast<char>(glyph & 0xFF);
        const auto width = metrics.widths.find(cid);
        advances.emplace(static_cast<std::uint16_t>(glyph),
                         font_units(*face, 1000.0 * (width != metrics.widths.end() ? width->second
                                                                                   : metrics.default_width)));
    }
    if (advances.empty()) return;
    const std::optional<Bytes> program = stand_in_program(*face, std::nullopt, advances);
    if (!program) return;
    QPDFObjectHandle gid_map = QPDFObjectHandle::newStream(&doc);
    gid_map.replaceStreamData(map, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    cid_font.replaceKey("/Subtype", name("/CIDFontType2"));
    cid_font.replaceKey("/BaseFont", name("/" + face->postscript_name));
    cid_font.replaceKey("/FontDescriptor", font_descriptor(doc, *face, *program, true));
    cid_font.replaceKey("/CIDToGIDMap", gid_map);
    if (!resolve_object(doc, cid_font.getKey("/CIDSystemInfo")).isDictionary())
        cid_font.replaceKey(
            "/CIDSystemInfo",
            QPDFObjectHandle::parse("<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"));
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

void embed_stand_in_fonts(QPDF& doc, const FontRegistry& fonts) {
    StandInFaces faces(fonts);
    for (QPDFObjectHandle object : doc.getAllObjects()) {
        if (!object.isDictionary() || object.isStream() || !is_font_dictionary(object)) continue;
        if (is_direct_name(object, "/Subtype", "/Type0")) {
            QPDFObjectHandle descendants = resolve_object(doc, object.getKey("/DescendantFonts"));
            if (!descendants.isArray() || descendants.getArrayNItems() != 1) continue;
            QPDFObjectHandle cid_font = resolve_object(doc, descendants.getArrayItem(0));
            if (cid_font.isDictionary() && !has_font_program(doc, cid_font))
                stand_in_cid(doc, object, cid_font, faces);
            continue;
        }
        const bool simple = is_direct_name(object, "/Subtype", "/Type1") ||
                            is_direct_name(object, "/Subtype", "/MMType1") ||
                            is_direct_name(object, "/Subtype", "/TrueType");
        if (!simple || has_font_program(doc, object)) continue;
        QPDFObjectHandle base = object.getKey("/BaseFont");
        stand_in_simple(doc, object, faces, base.isName() ? to_valid_utf8(base.getName().substr(1)) : "");
    }
}

void map_embedded_truetype_codes(QPDF& doc) {
    for (QPDFObjectHandle object : doc.getAllObjects())
        if (object.isDictionary() && !object.isStream() && is_font_dictionary(object) &&
            is_direct_name(object, "/Subtype", "/TrueType"))
            map_embedded_codes(doc, object);
}

}  // namespace qv
