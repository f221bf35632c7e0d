#include "pdfa/repairs.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qpdf/Buffer.hh>

#include "pdf/objects.hpp"
#include "pdfa/font_embedding.hpp"
#include "pdfa/icc_profile.hpp"

namespace qv {
namespace {

QPDFObjectHandle name(const char* text) {
    return QPDFObjectHandle::newName(text);
}

bool is_font(QPDFObjectHandle object) {
    return object.isDictionary() && !object.isStream() && object.getKey("/Type").isNameAndEquals("/Font");
}

void map_cid_glyphs(QPDFObjectHandle font) {
    if (font.getKey("/Subtype").isNameAndEquals("/CIDFontType2") && !font.hasKey("/CIDToGIDMap"))
        font.replaceKey("/CIDToGIDMap", name("/Identity"));
}

// The entries an archival reader insists on, with the values a reader assumes when they are missing.
void complete_descriptor(QPDF& doc, QPDFObjectHandle font) {
    QPDFObjectHandle descriptor = resolve_object(doc, font.getKey("/FontDescriptor"));
    if (!descriptor.isDictionary() || descriptor.isStream()) return;
    descriptor.replaceKey("/Type", name("/FontDescriptor"));
    if (!descriptor.getKey("/FontName").isName()) {
        QPDFObjectHandle base = font.getKey("/BaseFont");
        descriptor.replaceKey("/FontName", base.isName() ? base : name("/Font"));
    }
    if (!descriptor.getKey("/Flags").isInteger())
        descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(32));
    if (!descriptor.getKey("/FontBBox").isArray())
        descriptor.replaceKey("/FontBBox", QPDFObjectHandle::parse("[0 -200 1000 900]"));
    for (const auto& [key, value] : std::array<std::pair<const char*, int>, 5>{{{"/ItalicAngle", 0},
                                                                                {"/Ascent", 800},
                                                                                {"/Descent", -200},
                                                                                {"/CapHeight", 700},
                                                                                {"/StemV", 80}}})
        if (!descriptor.getKey(key).isNumber())
            descriptor.replaceKey(key, QPDFObjectHandle::newInteger(value));
}

// A name no reader knows as an encoding is read as none: the program's own encoding.
void drop_unknown_encoding(QPDF& doc, QPDFObjectHandle font) {
    static constexpr std::array<std::string_view, 4> known{"/StandardEncoding", "/MacRomanEncoding",
                                                           "/WinAnsiEncoding", "/MacExpertEncoding"};
    const auto unknown = [](QPDFObjectHandle value) {
        return value.isName() && std::ranges::find(known, value.getName()) == known.end();
    };
    QPDFObjectHandle subtype = font.getKey("/Subtype");
    if (!subtype.isNameAndEquals("/Type1") && !subtype.isNameAndEquals("/TrueType") &&
        !subtype.isNameAndEquals("/MMType1"))
        return;
    if (unknown(font.getKey("/Encoding"))) font.removeKey("/Encoding");
    QPDFObjectHandle encoding = resolve_object(doc, font.getKey("/Encoding"));
    if (encoding.isDictionary() && !encoding.isStream() && unknown(encoding.getKey("/BaseEncoding")))
        encoding.removeKey("/BaseEncoding");
}

// A Type 3 font's encoding as one list of differences: archival readers do not read a base encoding
// under a font that has no glyph names of its own, so every code that names one of its procedures
// is listed, and the base goes.
void list_type3_codes(QPDF& doc, QPDFObjectHandle font) {
    if (!font.getKey("/Subtype").isNameAndEquals("/Type3")) return;
    QPDFObjectHandle encoding = resolve_object(doc, font.getKey("/Encoding"));
    QPDFObjectHandle procedures = resolve_object(doc, font.getKey("/CharProcs"));
    if (!encoding.isDictionary() || encoding.isStream() || !encoding.hasKey("/BaseEncoding") ||
        !procedures.isDictionary())
        return;
    const std::optional<GlyphNames> names = drawn_glyph_names(doc, font);
    if (!names) return;
    QPDFObjectHandle differences = QPDFObjectHandle::newArray();
    for (std::size_t code = 0; code < names->size(); ++code) {
        const std::string glyph = "/" + (*names)[code];
        if ((*names)[code].empty() || !procedures.hasKey(glyph)) continue;
        differences.appendItem(QPDFObjectHandle::newInteger(static_cast<long long>(code)));
        differences.appendItem(name(glyph.c_str()));
    }
    encoding.replaceKey("/Differences", differences);
    encoding.removeKey("/BaseEncoding");
}

void repair_fonts(QPDF& doc, QPDFObjectHandle font) {
    map_cid_glyphs(font);
    list_type3_codes(doc, font);
    drop_unknown_encoding(doc, font);
    complete_descriptor(doc, font);
    QPDFObjectHandle descendants = resolve_object(doc, font.getKey("/DescendantFonts"));
    if (!descendants.isArray()) return;
    for (QPDFObjectHandle descendant : descendants.aitems()) {
        descendant = resolve_object(doc, descendant);
        if (!descendant.isDictionary()) continue;
        map_cid_glyphs(descendant);
        complete_descriptor(doc, descendant);
    }
}

// Actions that change the document, play media or run code.
bool forbidden_action(QPDF& doc, QPDFObjectHandle action) {
    action = resolve_object(doc, action);
    if (!action.isDictionary()) return false;
    // GoToE opens an attached file, and an archival export carries no attachments.
    static constexpr std::array<std::string_view, 12> forbidden{
        "/Launch",      "/Sound",     "/Movie", "/ResetForm",  "/ImportData", "/Hide",
        "/SetOCGState", "/Rendition", "/Trans", "/GoTo3DView", "/JavaScript", "/GoToE"};
    QPDFObjectHandle kind = action.getKey("/S");
    for (std::string_view one : forbidden)
        if (kind.isNameAndEquals(std::string(one))) return true;
    return false;
}

// Only the normal appearance: an archival file shows every annotation one way.
void repair_annotation(QPDFObjectHandle annotation) {
    QPDFObjectHandle appearance = annotation.getKey("/AP");
    if (appearance.isDictionary()) {
        appearance.removeKey("/R");
        appearance.removeKey("/D");
    }
}

// An embedded CMap's dictionary names it and its writing mode as its program does.
void repair_cmap(QPDFObjectHandle stream) {
    QPDFObjectHandle dict = stream.getDict();
    if (!dict.getKey("/Type").isNameAndEquals("/CMap")) return;
    std::shared_ptr<Buffer> data;
    try {
        data = stream.getStreamData(qpdf_dl_generalized);
    } catch (const std::exception&) {
        return;
    }
    if (!data) return;
    const std::string_view text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    // The word after a key, as "/CMapName /Name def" and "/WMode 1 def" write it.
    const auto value_of = [&](std::string_view key) -> std::string_view {
        const std::size_t at = text.find(key);
        if (at == std::string_view::npos) return {};
        std::size_t start = at + key.size();
        while (start < text.size() && (text[start] == ' ' || text[start] == '\n' || text[start] == '\r'))
            ++start;
        std::size_t end = start;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != '\r') ++end;
        return text.substr(start, end - start);
    };
    if (const std::string_view cmap_name = value_of("/CMapName"); cmap_name.size() > 1 && cmap_name[0] == '/')
        dict.replaceKey("/CMapName", QPDFObjectHandle::newName(std::string(cmap_name)));
    if (const std::string_view mode = value_of("/WMode"); mode == "0" || mode == "1")
        dict.replaceKey("/WMode", QPDFObjectHandle::newInteger(mode == "1" ? 1 : 0));
}

// PostScript for printers is forbidden, and no viewer runs it: a PostScript XObject becomes an empty
// form, and a form's PostScript stand-in goes.
void repair_postscript(QPDFObjectHandle stream) {
    QPDFObjectHandle dict = stream.getDict();
    dict.removeKey("/PS");
    if (dict.getKey("/Subtype2").isNameAndEquals("/PS")) dict.removeKey("/Subtype2");
    if (!dict.getKey("/Subtype").isNameAndEquals("/PS")) return;
    stream.replaceStreamData("", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    dict.replaceKey("/Subtype", name("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 0 0]"));
}

// An ICC profile's N is the component count of the colour space its header names.
void repair_icc_profile(QPDFObjectHandle stream) {
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle n = dict.getKey("/N");
    if (!n.isInteger() || dict.hasKey("/Subtype")) return;
    std::shared_ptr<Buffer> data;
    try {
        data = stream.getStreamData(qpdf_dl_generalized);
    } catch (const std::exception&) {
        return;
    }
    if (!data || data->getSize() < 40) return;
    const std::string_view header(reinterpret_cast<const char*>(data->getBuffer()), 40);
    if (header.substr(36, 4) != "acsp") return;
    const std::string_view space = header.substr(16, 4);
    const int components = space == "GRAY" ? 1 : space == "RGB " ? 3 : space == "CMYK" ? 4 : 0;
    if (components != 0 && n.getIntValue() != components)
        dict.replaceKey("/N", QPDFObjectHandle::newInteger(components));
    // Profiles newer than the ICC specification of PDF 1.7 (4.2, of 2004) are not for archival
    // readers; an RGB one gives way to the sRGB profile of the output intent, as most of them are.
    const auto version = static_cast<unsigned>(static_cast<unsigned char>(header[8]) << 8 |
                                               static_cast<unsigned char>(header[9]));
    if (components == 3 && version > 0x0420) {
        const Bytes srgb = build_srgb_icc_profile();
        stream.replaceStreamData(std::string(srgb.begin(), srgb.end()), QPDFObjectHandle::newNull(),
                                 QPDFObjectHandle::newNull());
        dict.replaceKey("/N", QPDFObjectHandle::newInteger(3));
        dict.replaceKey("/Alternate", name("/DeviceRGB"));
    }
}

// Direct objects nest only as deep as their file writes them; a damaged one may try more.
constexpr int max_walk_depth = 64;

// The fonts of a resources dictionary, /Type /Font given where a writer left it out: readers take
// them as fonts all the same, and archival readers want the entry.
void name_fonts(QPDF& doc, QPDFObjectHandle dict) {
    QPDFObjectHandle fonts = resolve_object(doc, dict.getKey("/Font"));
    if (!fonts.isDictionary() || fonts.isStream()) return;
    for (auto& [key, value] : fonts.ditems()) {
        QPDFObjectHandle font = resolve_object(doc, value);
        if (font.isDictionary() && !font.isStream() && !font.hasKey("/Type") &&
            font.getKey("/Subtype").isName())
            font.replaceKey("/Type", name("/Font"));
    }
}

void repair_dictionary(QPDF& doc, QPDFObjectHandle dict) {
    name_fonts(doc, dict);
    if (is_font(dict)) repair_fonts(doc, dict);
    // Automatic actions, wherever they stand: catalog, pages, annotations.
    dict.removeKey("/AA");
    if (dict.hasKey("/A") && forbidden_action(doc, dict.getKey("/A"))) dict.removeKey("/A");
    if (dict.hasKey("/Rect") && dict.hasKey("/Subtype")) repair_annotation(dict);
    if (dict.getKey("/Type").isNameAndEquals("/ExtGState") || dict.hasKey("/TR") || dict.hasKey("/TR2")) {
        dict.removeKey("/TR");
        if (dict.hasKey("/TR2") && !dict.getKey("/TR2").isNameAndEquals("/Default")) dict.removeKey("/TR2");
    }
}

// Each object of the document and the direct objects inside it; a reference is walked as the object
// it names, once.
void walk(QPDF& doc, QPDFObjectHandle object, int depth) {
    if (depth > max_walk_depth || (depth > 0 && object.isIndirect())) return;
    if (object.isArray()) {
        for (const QPDFObjectHandle& item : object.aitems()) walk(doc, item, depth + 1);
        return;
    }
    if (object.isStream()) {
        QPDFObjectHandle dict = object.getDict();
        if (dict.getKey("/Subtype").isNameAndEquals("/Image")) dict.removeKey("/Interpolate");
        repair_postscript(object);
        repair_cmap(object);
        repair_icc_profile(object);
        object = dict;
    } else if (!object.isDictionary()) {
        return;
    } else {
        repair_dictionary(doc, object);
    }
    for (const std::string& key : object.getKeys()) {
        QPDFObjectHandle value = object.getKey(key);
        if (!value.isIndirect()) walk(doc, value, depth + 1);
    }
}

}  // namespace

void repair_for_archive(QPDF& doc) {
    for (const QPDFObjectHandle& object : doc.getAllObjects()) walk(doc, object, 0);
}

}  // namespace qv
