/*
 * Gathers the character codes that a document's content shows with its fonts, then tests with
 * FreeType whether the embedded programs can draw them at the widths the document states.
 * ShownText walks page contents, annotation appearances and nested forms, pooling codes by font.
 * FontCheck then takes those fonts one at a time, looks up the glyphs for the shown codes and
 * compares advances with widths. Both add fault codes to one shared set, where a font's fault
 * carries its name after a colon. The check also writes to the document: near-miss widths and
 * stream lengths that do not fit the program are corrected in place.
 */
#include "pdfa/font_check.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "base/utf8.hpp"
#include "fontmetrics/load_font_metrics.hpp"
#include "pdf/content.hpp"
#include "pdf/objects.hpp"
#include "pdf/streams.hpp"
#include "pdfa/font_embedding.hpp"

namespace qv {
namespace {

using Object = QPDFObjectHandle;

// Forms nest only as deep as a page draws them; a deeper one is a loop or a hostile file.
constexpr std::size_t max_form_depth = 32;

// Thousandths of an em: a width this near its glyph's advance differs from it by rounding.
constexpr double small_width_difference = 2.5;

// FreeType handles are pointers, so a unique_ptr with this deleter owns them directly.
// FT_Done_FreeType also destroys the faces still open in the library, so a Face must be gone
// before its Library is.
struct LibraryFree {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceFree {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryFree>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceFree>;

// The leading slash is dropped: /ABCDEF+Serif gives "ABCDEF+Serif". A font without a /BaseFont
// name is called "Font", so the same fault in two such fonts is reported once.
std::string font_name(Object font) {
    Object base = font.getKey("/BaseFont");
    return base.isName() ? to_valid_utf8(std::string_view(base.getName()).substr(1)) : std::string("Font");
}

// The fonts the content shows text with and the codes it shows, read as readers read them: one byte
// a code for a simple font, two under an Identity encoding.
class ShownText {
  public:
    explicit ShownText(QPDF& doc) : doc_(doc) {}

    // The page's content streams are joined before parsing because PDF treats them as one stream:
    // the font chosen in the first still holds in the second.
    void walk_page(QPDFPageObjectHelper& page) {
        // Resources may be inherited from a parent in the page tree, which getAttribute follows.
        // The false asks qpdf not to copy a shared dictionary into the page.
        Object resources = page.getAttribute("/Resources", false);
        std::vector<Object> streams;
        Object contents = page.getObjectHandle().getKey("/Contents");
        if (contents.isStream()) streams.push_back(contents);
        if (contents.isArray())
            for (Object item : contents.aitems())
                if (item.isStream()) streams.push_back(item);
        Bytes joined;
        for (Object& stream : streams) {
            Result<Bytes> data = decode_stream_data(stream);
            if (!data) return;  // the colour conversion names content it cannot read
            joined.insert(joined.end(), data->begin(), data->end());
            // The line break keeps the last token of one stream from running into the first of the
            // next.
            joined.push_back('\n');
        }
        // No font is passed, so page text shown before a font is chosen counts as a fault, unlike
        // text in a form found through resources alone.
        walk(joined, resolve_object(doc_, resources));
        Object annotations = resolve_object(doc_, page.getObjectHandle().getKey("/Annots"));
        if (!annotations.isArray()) return;
        for (Object annotation : annotations.aitems()) {
            annotation = resolve_object(doc_, annotation);
            Object appearances =
                annotation.isDictionary() ? resolve_object(doc_, annotation.getKey("/AP")) : Object();
            Object normal =
                appearances.isDictionary() ? resolve_object(doc_, appearances.getKey("/N")) : Object();
            // A normal appearance is either one stream or a dictionary of streams keyed by state,
            // as for a check box. The forms of all states are walked, not just the one now
            // selected.
            if (normal.isStream()) {
                walk_form(normal);
            } else if (normal.isDictionary()) {
                for (auto& [state, form] : normal.ditems())
                    if (Object resolved = resolve_object(doc_, form); resolved.isStream())
                        walk_form(resolved);
            }
        }
    }

    // Keyed by object id, so an indirect font used on many pages has one entry holding the union
    // of its codes, and its program is loaded once.
    std::map<QPDFObjGen, std::pair<Object, std::set<std::uint32_t>>> fonts;
    std::set<std::string> faults;

  private:
    // A form drawn by Do starts with the font of the content that draws it; one only found in
    // resources starts with none known, and text it shows without choosing a font is not judged.
    void walk_form(Object form, std::optional<Object> font = std::nullopt) {
        // Loops and repeats are told by object id, which a direct object lacks.
        if (!form.isIndirect()) return;
        const QPDFObjGen id = form.getObjGen();
        // This test must come before the one on walked_. If A draws B and B draws A, forms_ holds
        // A and B when A comes up again; walked_ holds A too and would end the walk without naming
        // the loop.
        if (std::ranges::find(forms_, id) != forms_.end()) {
            faults.insert("pdfa.formRecursion");
            return;
        }
        // The depth is tested before the id is inserted, so a form refused for its depth is not
        // marked as walked and can still be read when reached by a shorter path.
        if (forms_.size() >= max_form_depth || !walked_.insert(id).second) return;
        Result<Bytes> data = decode_stream_data(form);
        if (!data) return;
        forms_.push_back(id);
        // The form sees its own /Resources and not those of the content drawing it. Choosing a
        // font in a form without that dictionary therefore gives a null font, and text shown with
        // it is a fault.
        walk(*data, resolve_object(doc_, form.getDict().getKey("/Resources")), std::move(font));
        forms_.pop_back();
    }

    // A name that is not found gives a null object, not an empty optional: show() then treats the
    // font as chosen but missing.
    Object resource(Object resources, const char* kind, Object name) {
        if (!resources.isDictionary() || !name.isName()) return {};
        Object group = resolve_object(doc_, resources.getKey(kind));
        return group.isDictionary() ? resolve_object(doc_, group.getKey(name.getName())) : Object();
    }

    // The font has three states: an empty optional is unknown and not judged, an object that is no
    // dictionary is a fault, and a dictionary gets its codes recorded.
    void show(const std::optional<Object>& chosen, Object operand) {
        if (!chosen) return;
        Object font = *chosen;
        if (!font.isDictionary()) {
            faults.insert("pdfa.textWithoutFont");
            return;
        }
        auto& [entry, codes] = fonts[font.getObjGen()];
        entry = font;
        // A composite font's string is cut into pairs, high byte first: bytes 01 2C are code 300.
        // An odd last byte makes no code. The casts to unsigned char matter where char is signed:
        // byte E9 would otherwise become a huge code instead of 233.
        const bool two_bytes = font.getKey("/Subtype").isNameAndEquals("/Type0");
        const auto take = [&](Object item) {
            if (!item.isString()) return;
            const std::string bytes = item.getStringValue();
            if (two_bytes) {
                for (std::size_t at = 0; at + 1 < bytes.size(); at += 2)
                    codes.insert((std::uint32_t(static_cast<unsigned char>(bytes[at])) << 8) |
                                 static_cast<unsigned char>(bytes[at + 1]));
            } else {
                for (const char c : bytes) codes.insert(static_cast<unsigned char>(c));
            }
        };
        // An array operand mixes strings with spacing numbers; take() passes over the numbers.
        if (operand.isArray())
            for (const Object& item : operand.aitems()) take(item);
        else
            take(operand);
    }

    // The default is a null font, meaning none chosen yet. It is passed by value, so a font chosen
    // inside a form does not leak back to the content that drew it.
    void walk(const Bytes& content, Object resources, std::optional<Object> font = Object()) {
        Result<std::vector<Operation>> operations = parse_content(content);
        if (!operations) return;
        // The font is part of the graphics state, so Save and Restore must carry it. A Restore
        // without a matching Save leaves the font as it is.
        std::vector<std::optional<Object>> saved;
        for (const Operation& operation : *operations) {
            // Operations that fail this test are skipped, because the cases below take the first
            // or last operand without checking that it exists.
            if (operation.op == Operator::Unknown || !operation.operands_fit()) {
                faults.insert("pdfa.contentOperator");
                continue;
            }
            switch (operation.op) {
            case Operator::Save: saved.push_back(font); break;
            case Operator::Restore:
                if (!saved.empty()) {
                    font = saved.back();
                    saved.pop_back();
                }
                break;
            case Operator::SetFont: font = resource(resources, "/Font", operation.operands[0]); break;
            // The shown text is the last operand in all four: the operator that also sets spacing
            // has two numbers before its string, the others have the text alone.
            case Operator::ShowText:
            case Operator::ShowTextAdjusted:
            case Operator::NextLineShowText:
            case Operator::NextLineSpacingShowText: show(font, operation.operands.back()); break;
            case Operator::PaintXObject:
                if (Object form = resource(resources, "/XObject", operation.operands[0]);
                    form.isStream() && form.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
                    walk_form(form, font);
                break;
            default: break;
            }
        }
        // Archival readers follow every form the resources hold, drawn or not.
        Object forms =
            resources.isDictionary() ? resolve_object(doc_, resources.getKey("/XObject")) : Object();
        // This pass must follow the operators. A form drawn above was walked with its font, and
        // walked_ now turns it away; visited here first, it would be read with no known font and
        // its early text left unjudged. A form whose own resources list it is reported as
        // recursion even if it never draws itself.
        if (forms.isDictionary())
            for (auto& [key, value] : forms.ditems())
                if (Object form = resolve_object(doc_, value);
                    form.isStream() && form.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
                    walk_form(form);
    }

    QPDF& doc_;
    // The chain of forms now being walked, outermost first; its length is the nesting depth.
    std::vector<QPDFObjGen> forms_;
    // Forms already entered. They are not walked again, which keeps shared forms from multiplying
    // the work.
    std::set<QPDFObjGen> walked_;
};

// Bytes past the end are left out instead of read, and an offset wholly outside gives 0, so
// callers can pass offsets taken from the font itself. Bytes 01 02 give 258.
std::uint32_t big_endian(const Bytes& bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i) value = (value << 8) | bytes[at + i];
    return value;
}

bool truetype_glyphs_located(const Bytes& font) {
    if (font.size() < 12) return false;
    const std::size_t tables = big_endian(font, 4, 2);
    std::map<std::string, std::pair<std::size_t, std::size_t>> found;
    // The table directory follows a 12-byte header in records of 16 bytes: tag, checksum, offset,
    // length. The third record thus starts at 44, with its offset at 52 and its length at 56.
    // Records cut off by the end of the data are not read.
    for (std::size_t i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i) {
        const std::size_t record = 12 + 16 * i;
        found[std::string(reinterpret_cast<const char*>(font.data()) + record, 4)] = {
            big_endian(font, record + 8, 4), big_endian(font, record + 12, 4)};
    }
    const auto head = found.find("head"), maxp = found.find("maxp"), loca = found.find("loca"),
               hhea = found.find("hhea");
    if (loca == found.end() || found.find("glyf") == found.end()) return true;  // CFF outlines
    if (head == found.end() || maxp == found.end() || hhea == found.end()) return false;
    // The offset format is at byte 50 of 'head', the glyph count at byte 4 of 'maxp' and the
    // metric count at byte 34 of 'hhea'. With 100 glyphs, 'loca' needs 101 offsets: 202 bytes in
    // format 0, 404 in format 1.
    const std::uint32_t format = big_endian(font, head->second.first + 50, 2);
    const std::size_t glyphs = big_endian(font, maxp->second.first + 4, 2);
    // Offsets of one of the two sizes, one more than the glyphs, and no more metrics than glyphs.
    return format <= 1 && loca->second.second / (format == 1 ? 4 : 2) >= glyphs + 1 &&
           big_endian(font, hhea->second.first + 34, 2) <= glyphs;
}

// The glyph of a simple font's code as readers find it (ISO 32000-1, 9.6.6.4): a TrueType program's
// (3,1) map by the code's glyph name, else its (1,0) map, or for a symbolic font its (3,0) map by
// the code and 0xF000 above it; a Type 1 or CFF program's glyph of that name, else its own encoding.
FT_UInt simple_glyph(FT_Face face, bool truetype, bool symbolic, const std::optional<GlyphNames>& names,
                     std::uint32_t code) {
    // Selecting a map changes the face, so it is done for each lookup. A missing map and a missing
    // character both give 0, the .notdef glyph, which callers take as not found.
    const auto in_map = [&](FT_UShort platform, FT_UShort encoding, FT_ULong value) -> FT_UInt {
        for (int i = 0; i < face->num_charmaps; ++i)
            if (face->charmaps[i]->platform_id == platform && face->charmaps[i]->encoding_id == encoding &&
                FT_Set_Charmap(face, face->charmaps[i]) == 0)
                return FT_Get_Char_Index(face, value);
        return 0;
    };
    const std::string name = names ? (*names)[code] : std::string();
    if (!truetype) {
        // A name the program lacks does not end the search: the code is then looked up in the
        // program's own encoding.
        if (!name.empty())
            if (const FT_UInt glyph = FT_Get_Name_Index(face, name.c_str()); glyph != 0) return glyph;
        for (int i = 0; i < face->num_charmaps; ++i)
            if ((face->charmaps[i]->encoding == FT_ENCODING_ADOBE_CUSTOM ||
                 face->charmaps[i]->encoding == FT_ENCODING_ADOBE_STANDARD) &&
                FT_Set_Charmap(face, face->charmaps[i]) == 0)
                return FT_Get_Char_Index(face, code);
        return 0;
    }
    if (symbolic) {
        // For code 0x41 the (3,0) map is asked for 0x41, then 0xF041, since symbol fonts commonly
        // place their characters in that private range.
        if (const FT_UInt glyph = in_map(3, 0, code); glyph != 0) return glyph;
        if (const FT_UInt glyph = in_map(3, 0, 0xF000 + code); glyph != 0) return glyph;
        return in_map(1, 0, code);
    }
    const bool unicode =
        std::ranges::any_of(std::span(face->charmaps, static_cast<std::size_t>(face->num_charmaps)),
                            [](FT_CharMap map) { return map->platform_id == 3 && map->encoding_id == 1; });
    // Once a (3,1) map exists it decides alone: a name with no known character, or a character the
    // map lacks, gives 0 without trying the (1,0) map.
    if (unicode) {
        const std::optional<char32_t> c = named_character(name);
        return c ? in_map(3, 1, *c) : 0;
    }
    return in_map(1, 0, code);
}

// Unscaled loading gives font units, turned here into thousandths of an em as in /Widths: 1139
// units of 2048 are 556.15. A glyph that fails to load counts as 0 wide, and a face with no em
// size is kept from dividing by zero.
double advance(FT_Face face, FT_UInt glyph) {
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM) != 0)
        return 0;
    return face->units_per_EM > 0
               ? 1000.0 * static_cast<double>(face->glyph->metrics.horiAdvance) / face->units_per_EM
               : 0;
}

// Where a stricter reader than FreeType stops: a TrueType program whose 'loca' table is of no known
// format or holds fewer offsets than its glyphs need, or that has more metrics than glyphs, and the
// lengths a program's stream gives of its parts. Lengths that
// do not tell the parts are written as the program's own.
bool program_lengths_hold(Object file, const Bytes& program, bool truetype) {
    QPDFObjectHandle dict = file.getDict();
    // A missing or non-integer length becomes -1, which equals no real size and so leads to a
    // rewrite where a length is required.
    const auto length = [&](const char* key) {
        QPDFObjectHandle value = dict.getKey(key);
        return value.isInteger() ? value.getIntValue() : -1;
    };
    const auto size = static_cast<long long>(program.size());
    if (truetype) {
        // For TrueType, /Length1 is the size of the whole decoded program.
        if (length("/Length1") != size) dict.replaceKey("/Length1", QPDFObjectHandle::newInteger(size));
        return truetype_glyphs_located(program);
    }
    if (!dict.hasKey("/Length1") && !dict.hasKey("/Length2")) return true;  // FontFile3
    const std::string_view text(reinterpret_cast<const char*>(program.data()), program.size());
    const std::size_t eexec = text.find("eexec");
    if (eexec == std::string_view::npos) return false;
    // The clear part of a Type 1 program runs through "eexec" and the blanks after it. With eexec
    // at 1000 and one line break, it is 1006 bytes long.
    std::size_t clear = eexec + 5;
    while (clear < text.size() && (text[clear] == '\r' || text[clear] == '\n' || text[clear] == ' ')) ++clear;
    // Searched from the end, because the encrypted part can hold any bytes. Without a cleartomark
    // the trailer is empty and the encrypted part runs to the end.
    const std::size_t mark = text.rfind("cleartomark");
    std::size_t trailer = text.size();
    if (mark != std::string_view::npos && mark > clear) {
        // The trailer is the zeros before cleartomark and what follows it.
        trailer = mark;
        while (trailer > clear && (text[trailer - 1] == '0' || text[trailer - 1] == '\r' ||
                                   text[trailer - 1] == '\n' || text[trailer - 1] == ' '))
            --trailer;
    }
    const auto l1 = static_cast<long long>(clear), l2 = static_cast<long long>(trailer - clear),
               l3 = size - static_cast<long long>(trailer);
    if (l2 <= 0) return false;
    // /Length1 must match exactly, while /Length2 need only be positive and fit in the program. A
    // rewrite sets all three lengths together so that they add up to its size: 1006, 8000 and 532
    // for 9538 bytes.
    if (length("/Length1") != l1 || length("/Length2") <= 0 ||
        length("/Length1") + length("/Length2") > size) {
        dict.replaceKey("/Length1", QPDFObjectHandle::newInteger(l1));
        dict.replaceKey("/Length2", QPDFObjectHandle::newInteger(l2));
        dict.replaceKey("/Length3", QPDFObjectHandle::newInteger(l3));
    }
    return true;
}

// Keeps one FreeType library for all the fonts it is given. The document and the fault set are
// held by reference and must outlive it.
class FontCheck {
  public:
    FontCheck(QPDF& doc, std::set<std::string>& faults) : doc_(doc), faults_(faults) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) == 0) library_.reset(library);
    }

    void check(Object font, const std::set<std::uint32_t>& codes) {
        if (!library_) return;
        const std::string name = font_name(font);
        // Type 3 glyphs are content streams, not a font program, so these fonts leave before a
        // descriptor is looked for.
        if (font.getKey("/Subtype").isNameAndEquals("/Type3")) return check_type3(font, codes, name);
        const bool composite = font.getKey("/Subtype").isNameAndEquals("/Type0");
        Object described = font;
        if (composite) {
            Object descendants = resolve_object(doc_, font.getKey("/DescendantFonts"));
            // A composite font must have exactly one descendant; the descriptor and program are
            // found through that descendant, not the outer font.
            described = descendants.isArray() && descendants.getArrayNItems() == 1
                            ? resolve_object(doc_, descendants.getArrayItem(0))
                            : Object();
            if (!described.isDictionary()) {
                faults_.insert("pdfa.fontProgram:" + name);  // no font to draw with at all
                return;
            }
        }
        Object descriptor = resolve_object(doc_, described.getKey("/FontDescriptor"));
        if (!descriptor.isDictionary()) return;
        Object file;
        bool truetype = false;
        for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"})
            if (Object stream = resolve_object(doc_, descriptor.getKey(key)); stream.isStream()) {
                file = stream;
                truetype = std::string_view(key) == "/FontFile2";
            }
        if (!file.isStream()) return;  // named by the output check
        Result<Bytes> program = decode_stream_data(file);
        FT_Face raw = nullptr;
        if (!program || FT_New_Memory_Face(library_.get(), program->data(),
                                           static_cast<FT_Long>(program->size()), 0, &raw) != 0) {
            faults_.insert("pdfa.fontProgram:" + name);
            return;
        }
        // FreeType reads the program from the caller's memory without copying it. The face is
        // declared after the bytes and so is destroyed before them; keep that order.
        const Face face(raw);
        if (!program_lengths_hold(file, *program, truetype)) {
            faults_.insert("pdfa.fontProgram:" + name);
            return;
        }
        if (composite) return check_cid(font, described, face.get(), codes, name);
        // Widened only after the length check, which goes by the key the program is stored under.
        // An OpenType program in /FontFile3 is thus searched through its character maps like a
        // TrueType one.
        truetype = truetype || FT_IS_SFNT(face.get()) != 0;
        Object flags = descriptor.getKey("/Flags");
        // Names are left out for a symbolic font without an /Encoding, so its glyphs are found by
        // code alone.
        const bool symbolic = flags.isInteger() && (flags.getIntValue() & 4) != 0;
        const bool encoded = !resolve_object(doc_, font.getKey("/Encoding")).isNull();
        const std::optional<GlyphNames> names =
            encoded || !symbolic ? drawn_glyph_names(doc_, font) : std::nullopt;
        Object first = font.getKey("/FirstChar");
        Object widths = resolve_object(doc_, font.getKey("/Widths"));
        Object missing = descriptor.getKey("/MissingWidth");
        for (const std::uint32_t code : codes) {
            const FT_UInt glyph = simple_glyph(face.get(), truetype, symbolic, names, code);
            if (glyph == 0) {
                faults_.insert("pdfa.fontGlyph:" + name);
                continue;
            }
            // With /FirstChar 32 and 224 widths, codes 32 to 255 are listed and code 65 reads
            // entry 33. Testing the lower bound first keeps the index from going negative. Other
            // codes take /MissingWidth, or 0 without it.
            const bool listed = first.isInteger() && widths.isArray() && code >= first.getIntValue() &&
                                code - first.getIntValue() < widths.getArrayNItems();
            const int at = listed ? static_cast<int>(code - first.getIntValue()) : 0;
            Object w = listed ? resolve_object(doc_, widths.getArrayItem(at)) : missing;
            const double width = w.isNumber() ? w.getNumericValue() : 0;
            const double drawn = advance(face.get(), glyph);
            // For a glyph 556.15 wide, a stated 556 passes, 554 is rewritten as the glyph's width
            // and 550 is a fault. The rewrite reaches the document because qpdf handles refer to
            // its objects. An indirect array may be shared with other fonts, so it is not changed
            // and the difference is reported.
            if (std::abs(width - drawn) < 1) continue;
            // A width a rounding away from its glyph's is written as the glyph's: no reader places
            // the text a visible step apart for it.
            if (listed && std::abs(width - drawn) <= small_width_difference && !widths.isIndirect())
                widths.setArrayItem(at, QPDFObjectHandle::newReal(drawn, 3));
            else
                faults_.insert("pdfa.fontWidths:" + name);
        }
    }

  private:
    // A CIDFontType2 font under an Identity encoding: each code is its CID, drawn with the glyph its
    // CIDToGIDMap gives, at its /W width.
    void check_cid(Object font, Object cid_font, FT_Face face, const std::set<std::uint32_t>& codes,
                   const std::string& name) {
        // Under other encodings a code need not equal its CID, so those fonts are left unjudged.
        Object encoding = font.getKey("/Encoding");
        const bool truetype = cid_font.getKey("/Subtype").isNameAndEquals("/CIDFontType2");
        if ((!truetype && !cid_font.getKey("/Subtype").isNameAndEquals("/CIDFontType0")) ||
            (!encoding.isNameAndEquals("/Identity-H") && !encoding.isNameAndEquals("/Identity-V")))
            return;
        // Without a map stream, as with the name /Identity, the CID serves as the glyph id.
        Object map = truetype ? resolve_object(doc_, cid_font.getKey("/CIDToGIDMap")) : Object();
        std::optional<Bytes> gids;
        if (map.isStream()) {
            Result<Bytes> data = decode_stream_data(map);
            if (!data) return;
            gids = std::move(*data);
        }
        // A CID-keyed CFF program finds a CID's glyph through its charset; any other is read by id.
        std::map<std::uint32_t, std::uint32_t> charset;
        FT_Bool keyed = 0;
        // FreeType answers from glyph to CID, so the reverse is built once here instead of
        // searched for each code. If two glyphs claim one CID, the first is kept.
        if (!truetype && FT_Get_CID_Is_Internally_CID_Keyed(face, &keyed) == 0 && keyed)
            for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph)
                if (FT_UInt cid = 0;
                    FT_Get_CID_From_Glyph_Index(face, static_cast<FT_UInt>(glyph), &cid) == 0)
                    charset.emplace(cid, static_cast<std::uint32_t>(glyph));
        const FontMetrics metrics = load_font_metrics(doc_, font);
        for (const std::uint32_t cid : codes) {
            std::uint32_t glyph = cid;
            // The map holds two bytes per CID, high byte first: CID 5 is at bytes 10 and 11. A CID
            // past its end gives glyph 0, reported below as missing.
            if (gids) glyph = 2 * cid + 1 < gids->size() ? ((*gids)[2 * cid] << 8) | (*gids)[2 * cid + 1] : 0;
            if (keyed) {
                const auto found = charset.find(cid);
                glyph = found == charset.end() ? 0 : found->second;
            }
            if (glyph == 0 || glyph >= static_cast<std::uint32_t>(face->num_glyphs)) {
                faults_.insert("pdfa.fontGlyph:" + name);
                continue;
            }
            const auto width = metrics.widths.find(cid);
            // The metrics are in ems and advance() in thousandths, so 0.556 becomes 556 before
            // they are compared. Differences of 1 or more are reported here, never written back as
            // for simple fonts.
            const double wanted =
                1000.0 * (width != metrics.widths.end() ? width->second : metrics.default_width);
            if (std::abs(wanted - advance(face, glyph)) >= 1) faults_.insert("pdfa.fontWidths:" + name);
        }
    }

    // A Type 3 font draws a code with the procedure its encoding names.
    void check_type3(Object font, const std::set<std::uint32_t>& codes, const std::string& name) {
        Object encoding = resolve_object(doc_, font.getKey("/Encoding"));
        Object procedures = resolve_object(doc_, font.getKey("/CharProcs"));
        if (!encoding.isDictionary() || !procedures.isDictionary()) {
            faults_.insert("pdfa.fontGlyph:" + name);
            return;
        }
        std::map<std::uint32_t, std::string> names;
        Object differences = resolve_object(doc_, encoding.getKey("/Differences"));
        // A number sets the next code and the names after it take successive ones: [65 /A /B 97
        // /a] names codes 65, 66 and 97. Names that fall outside 0 to 255 are ignored.
        long long code = 0;
        if (differences.isArray())
            for (Object item : differences.aitems()) {
                if (item.isInteger()) code = item.getIntValue();
                if (item.isName() && code >= 0 && code < 256)
                    names[static_cast<std::uint32_t>(code++)] = item.getName();
            }
        // A code fails if it has no name or its name has no procedure. The first failure ends the
        // check, since further ones would add the same fault.
        for (const std::uint32_t shown : codes)
            if (const auto named = names.find(shown);
                named == names.end() || !procedures.hasKey(named->second)) {
                faults_.insert("pdfa.fontGlyph:" + name);
                return;
            }
    }

    QPDF& doc_;
    std::set<std::string>& faults_;
    Library library_;
};

}  // namespace

// The pages are all walked before a font is checked, since a later page may add codes to a font
// seen earlier. The answer comes out sorted and without repeats because it is copied from a set.
std::vector<std::string> archive_font_faults(QPDF& doc) {
    ShownText shown(doc);
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages()) shown.walk_page(page);
    FontCheck check(doc, shown.faults);
    for (const auto& [id, use] : shown.fonts) check.check(use.first, use.second);
    return {shown.faults.begin(), shown.faults.end()};
}

}  // namespace qv
