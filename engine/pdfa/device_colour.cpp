/*
 * Rewrites DeviceCMYK painting in a document as DeviceRGB, in place. paint_cmyk_in_rgb drives the
 * work: page content first, then forms, tiling patterns, images and colour space arrays, then
 * transparency groups, and the resources dictionaries last, because the content passes look up in
 * them which names stand for CMYK. Colours go through to_rgb, or through calculator code with the
 * same formula where a function has to compute them. What cannot be turned stays as it was and
 * leaves a code in the one set handed down as left, which becomes the result.
 */
#include "pdfa/device_colour.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "pdf/content.hpp"
#include "pdf/objects.hpp"
#include "pdf/streams.hpp"

namespace qv {
namespace {

using Object = QPDFObjectHandle;

// Each code names a kind of obstacle, not an object: two images that cannot be read give a single
// pdfa.cmykImage, since the codes are gathered in a set.
constexpr std::string_view unreadable_content = "pdfa.unreadContent";
constexpr std::string_view cmyk_shading = "pdfa.cmykShading";
constexpr std::string_view cmyk_image = "pdfa.cmykImage";
constexpr std::string_view cmyk_inline_image = "pdfa.cmykInlineImage";
constexpr std::string_view cmyk_alternate = "pdfa.cmykAlternate";
constexpr std::string_view cmyk_space = "pdfa.cmykSpace";

// Each channel is (1 - ink) * (1 - k). For c 1, m 0.5, y 0, k 0.2 the white is 0.8 and the result
// 0, 0.4, 0.8. Inks outside 0 to 1 are clamped first, so the channels stay in that range and can
// be scaled to a byte.
std::array<double, 3> to_rgb(double c, double m, double y, double k) {
    const auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    const double white = 1 - clamp(k);
    return {(1 - clamp(c)) * white, (1 - clamp(m)) * white, (1 - clamp(y)) * white};
}

// Sees through a reference and through an array of one element, so [/DeviceCMYK] counts as well. A
// resource name such as /CS0 is not looked up here; Recolour keeps those names itself.
bool is_cmyk(QPDF& doc, Object space) {
    space = resolve_object(doc, space);
    if (space.isArray() && space.getArrayNItems() == 1) space = resolve_object(doc, space.getArrayItem(0));
    return space.isNameAndEquals("/DeviceCMYK") || space.isNameAndEquals("/CMYK");
}

// Needs at least four operands, which the callers check. One that is not a number counts as 0. The
// operands 0 1 1 0 become 1 0 0.
std::vector<Object> rgb_operands(std::vector<Object> cmyk) {
    std::vector<double> values;
    for (Object& operand : cmyk) values.push_back(operand.isNumber() ? operand.getNumericValue() : 0);
    const auto [r, g, b] = to_rgb(values[0], values[1], values[2], values[3]);
    return {Object::newReal(r, 4), Object::newReal(g, 4), Object::newReal(b, 4)};
}

// Turns the operations of one content stream. The constructor collects the resource names that
// stand for CMYK; apply then follows which space is current for filling and for stroking, because
// an operator such as scn carries only numbers and does not say what they mean. The set given as
// left is held by reference and must outlive the object.
class Recolour {
  public:
    Recolour(QPDF& doc, Object resources, std::set<std::string>& left) : doc_(doc), left_(left) {
        Object spaces =
            resources.isDictionary() ? resolve_object(doc, resources.getKey("/ColorSpace")) : Object();
        // The keys keep their leading slash, as getName() returns it, so the names in the content
        // compare with them directly.
        if (spaces.isDictionary())
            for (auto& [key, space] : spaces.ditems())
                if (is_cmyk(doc, space)) cmyk_names_.insert(key);
    }

    // The operations with CMYK colours as RGB; whether any changed.
    bool apply(std::vector<Operation>& operations) {
        bool changed = false;
        struct State {
            bool fill = false, stroke = false;
        };
        // The current colour space is part of the graphics state that q saves and Q restores.
        // Without the stack, a space set between the two would decide how the numbers after Q are
        // read.
        std::vector<State> saved;
        State now;
        for (Operation& operation : operations) {
            switch (operation.op) {
            case Operator::Save: saved.push_back(now); break;
            case Operator::Restore:
                // A Q without its q leaves the current state alone.
                if (!saved.empty()) {
                    now = saved.back();
                    saved.pop_back();
                }
                break;
            case Operator::SetFillCmyk:
            case Operator::SetStrokeCmyk:
                // A malformed operator keeps its operands, and with them its CMYK meaning.
                if (operation.operands.size() != 4) break;
                operation.operands = rgb_operands(operation.operands);
                operation.op =
                    operation.op == Operator::SetFillCmyk ? Operator::SetFillRgb : Operator::SetStrokeRgb;
                changed = true;
                break;
            case Operator::SetFillColourSpace:
            case Operator::SetStrokeColourSpace: {
                const bool cmyk = names_cmyk(operation.operands);
                (operation.op == Operator::SetFillColourSpace ? now.fill : now.stroke) = cmyk;
                // Only the literal device name is changed here. A resource name stays, since
                // recolour_resources later makes its entry DeviceRGB. In both cases the state
                // still says CMYK, so the numbers that follow are turned to match the new space.
                if (cmyk && operation.operands.back().isNameAndEquals("/DeviceCMYK")) {
                    operation.operands.back() = Object::newName("/DeviceRGB");
                    changed = true;
                }
                break;
            }
            case Operator::SetFillColour:
            case Operator::SetFillColourPattern:
            case Operator::SetStrokeColour:
            case Operator::SetStrokeColourPattern: {
                const bool fill =
                    operation.op == Operator::SetFillColour || operation.op == Operator::SetFillColourPattern;
                // Four operands are the mark of a colour not yet turned. After the change there
                // are three, so a stream shared by several pages is not turned a second time.
                if ((fill ? now.fill : now.stroke) && operation.operands.size() == 4) {
                    operation.operands = rgb_operands(operation.operands);
                    changed = true;
                }
                break;
            }
            // The samples of an inline image are not converted, only reported. Its space may be
            // the short /CMYK, the full name or a resource name, under either key.
            case Operator::InlineImage:
                if (!operation.operands.empty() && operation.operands[0].isDictionary()) {
                    Object dict = operation.operands[0];
                    Object space = dict.hasKey("/CS") ? dict.getKey("/CS") : dict.getKey("/ColorSpace");
                    if (is_cmyk(doc_, space) || (space.isName() && cmyk_names_.contains(space.getName())))
                        left_.insert(std::string(cmyk_inline_image));
                }
                break;
            default: break;
            }
        }
        return changed;
    }

  private:
    // True only when there is a last operand and it is a name; apply relies on that when it calls
    // back() on the operands.
    bool names_cmyk(std::vector<Object> operands) const {
        if (operands.empty() || !operands.back().isName()) return false;
        const std::string name = operands.back().getName();
        return name == "/DeviceCMYK" || cmyk_names_.contains(name);
    }

    QPDF& doc_;
    std::set<std::string>& left_;
    std::set<std::string> cmyk_names_;
};

// A "%" outside strings: content with a comment.
bool has_comment(std::string_view text) {
    // Strings are stepped over, so (50%) Tj has no comment while re%x has one.
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%') return true;
        if (text[at] == '<' && at + 1 < text.size() && text[at + 1] != '<') {
            // With no closing bracket find gives npos, which min brings down to the size of the
            // text, and the scan ends.
            at = std::min(text.find('>', at), text.size());
        } else if (text[at] == '(') {
            // Parentheses nest inside a string, so only the one that brings the depth back to 0
            // closes it. A backslash skips the next character, which keeps \) from counting.
            for (int depth = 1; depth > 0 && ++at < text.size();) {
                if (text[at] == '\\')
                    ++at;
                else if (text[at] == '(')
                    ++depth;
                else if (text[at] == ')')
                    --depth;
            }
        } else if (text[at] == '<') {
            ++at;  // a dictionary's "<<"
        }
    }
    return false;
}

// The stream's content through the recolouring, written back when it changed.
void recolour_stream(QPDF& doc, Object stream, const Object& resources, std::set<std::string>& left) {
    // Every failure in this function reports unreadable content and returns before the stream is
    // written, so its old data remains.
    Result<Bytes> data = decode_stream_data(stream);
    if (!data) {
        left.insert(std::string(unreadable_content));
        return;
    }
    const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    // Comments are written anew without: some readers take "re%..." for an operator of that name.
    const bool comments = has_comment(text);
    // Most content draws in no CMYK at all, and is not parsed for nothing.
    if (!comments && text.find('k') == std::string_view::npos && text.find('K') == std::string_view::npos &&
        text.find("sc") == std::string_view::npos && text.find("SC") == std::string_view::npos &&
        text.find("BI") == std::string_view::npos)
        return;
    Result<std::vector<Operation>> operations = parse_content(*data);
    if (!operations) {
        left.insert(std::string(unreadable_content));
        return;
    }
    // apply stands first in the condition because it must run in either case: if it came after the
    // test for comments, content with a comment would be written back with its CMYK colours
    // unturned.
    if (!Recolour(doc, resources, left).apply(*operations) && !comments) return;
    Result<Bytes> written = encode_operations(*operations);
    if (!written) {
        left.insert(std::string(unreadable_content));
        return;
    }
    // The null filter and parameters declare the new data as unfiltered, in place of what
    // described the old data.
    stream.replaceStreamData(std::string(as_chars(*written)), Object::newNull(), Object::newNull());
}

// The samples of a CMYK image as 8-bit RGB, or none when they cannot be read: JPEG data through the
// library's decoder (Adobe's writers store CMYK JPEG inverted, and say so in their APP14 marker),
// other data through their filters, at 8 bits a component.
std::optional<Bytes> rgb_samples(Object image) {
    Object dict = image.getDict();
    Object width = dict.getKey("/Width"), height = dict.getKey("/Height");
    if (!width.isInteger() || !height.isInteger() || width.getIntValue() <= 0 || height.getIntValue() <= 0)
        return std::nullopt;
    const auto pixels =
        static_cast<std::size_t>(width.getIntValue()) * static_cast<std::size_t>(height.getIntValue());
    // Holds the result to 300 million bytes, at three a pixel.
    if (pixels > 100'000'000) return std::nullopt;
    // Filters are listed in the order they are undone, so the last one produces the samples:
    // [/FlateDecode /DCTDecode] is still JPEG data.
    Object filter = dict.getKey("/Filter");
    const bool jpeg = filter.isNameAndEquals("/DCTDecode") ||
                      (filter.isArray() && filter.getArrayNItems() > 0 &&
                       filter.getArrayItem(filter.getArrayNItems() - 1).isNameAndEquals("/DCTDecode"));
    Object bits = dict.getKey("/BitsPerComponent");
    // JPEG data carries its own sample depth, so the entry matters only for the other filters.
    if (!jpeg && !(bits.isInteger() && bits.getIntValue() == 8)) return std::nullopt;
    std::shared_ptr<Buffer> data;
    bool inverted = false;
    try {
        // The generalized level leaves image codecs alone, so JPEG needs the full one. Data that
        // qpdf cannot decode makes the call throw, which ends as no samples.
        data = image.getStreamData(jpeg ? qpdf_dl_all : qpdf_dl_generalized);
        if (jpeg) {
            const std::shared_ptr<Buffer> raw = image.getRawStreamData();
            const std::string_view head(reinterpret_cast<const char*>(raw->getBuffer()),
                                        std::min<std::size_t>(raw->getSize(), 65536));
            inverted = head.find("Adobe") != std::string_view::npos;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Four bytes a pixel are needed: a 10 by 10 image takes 400. Bytes beyond that are ignored,
    // and with fewer the loop below would read past the buffer.
    if (!data || data->getSize() < pixels * 4) return std::nullopt;
    // A Decode array that runs downwards, as [1 0 1 0 1 0 1 0], flips the samples once more, so
    // together with an inverted JPEG the two cancel out. The first pair decides for all four inks.
    Object decode = dict.getKey("/Decode");
    if (decode.isArray() && decode.getArrayNItems() >= 2 && decode.getArrayItem(0).isNumber() &&
        decode.getArrayItem(1).isNumber() &&
        decode.getArrayItem(0).getNumericValue() > decode.getArrayItem(1).getNumericValue())
        inverted = !inverted;
    const unsigned char* in = data->getBuffer();
    Bytes rgb(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::array<double, 4> cmyk{};
        for (std::size_t c = 0; c < 4; ++c) {
            const double value = in[4 * i + c] / 255.0;
            cmyk[c] = inverted ? 1 - value : value;
        }
        const auto [r, g, b] = to_rgb(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
        rgb[3 * i] = static_cast<std::uint8_t>(std::lround(r * 255));
        rgb[3 * i + 1] = static_cast<std::uint8_t>(std::lround(g * 255));
        rgb[3 * i + 2] = static_cast<std::uint8_t>(std::lround(b * 255));
    }
    return rgb;
}

// Handles images that are directly in CMYK; one with an indexed palette keeps its samples and has
// the palette turned by walk_spaces. The samples are read before the dictionary is touched, so an
// image that fails stays whole.
void recolour_image(QPDF& doc, Object image, std::set<std::string>& left) {
    Object dict = image.getDict();
    if (!is_cmyk(doc, dict.getKey("/ColorSpace"))) return;
    const std::optional<Bytes> rgb = rgb_samples(image);
    if (!rgb) {
        left.insert(std::string(cmyk_image));
        return;
    }
    // These entries describe the old data. The direction of Decode is already worked into the
    // samples, and its eight numbers would not fit three components.
    for (const char* key : {"/Filter", "/DecodeParms", "/Decode"}) dict.removeKey(key);
    if (dict.getKey("/Mask").isArray()) dict.removeKey("/Mask");  // its key colours were CMYK ones
    dict.replaceKey("/ColorSpace", Object::newName("/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", Object::newInteger(8));
    // The compressed form is taken only where it saves more than 19 bytes.
    if (Result<Bytes> compressed = flate_compress(*rgb); compressed && compressed->size() + 19 < rgb->size())
        image.replaceStreamData(std::string(as_chars(*compressed)), Object::newName("/FlateDecode"),
                                Object::newNull());
    else
        image.replaceStreamData(std::string(as_chars(*rgb)), Object::newNull(), Object::newNull());
}

// [/Indexed /DeviceCMYK hival palette] becomes the same over DeviceRGB, its palette turned.
bool recolour_palette(QPDF& doc, Object space) {
    // Once turned, the base is DeviceRGB and this test fails, so meeting the same array again
    // changes nothing.
    if (!space.isArray() || space.getArrayNItems() != 4 ||
        !space.getArrayItem(0).isNameAndEquals("/Indexed") || !is_cmyk(doc, space.getArrayItem(1)))
        return false;
    Object table = resolve_object(doc, space.getArrayItem(3));
    std::string palette;
    if (table.isString()) {
        palette = table.getStringValue();
    } else if (table.isStream()) {
        Result<Bytes> data = decode_stream_data(table);
        if (!data) return false;
        palette.assign(as_chars(*data));
    } else {
        return false;
    }
    std::string rgb;
    // Four bytes make one entry and become three: 00 FF FF 00 turns into FF 00 00. The entries
    // keep their number and order, so hival and the indices in the image data still hold. An
    // incomplete entry at the end is dropped.
    for (std::size_t at = 0; at + 4 <= palette.size(); at += 4) {
        const auto value = [&](std::size_t c) { return static_cast<unsigned char>(palette[at + c]) / 255.0; };
        for (const double channel : to_rgb(value(0), value(1), value(2), value(3)))
            rgb += static_cast<char>(std::lround(channel * 255));
    }
    // The new palette goes into the array as a string even when the old one was a stream; that
    // stream is not altered, as another space may use it.
    space.setArrayItem(1, Object::newName("/DeviceRGB"));
    space.setArrayItem(3, Object::newString(rgb));
    return true;
}

// Declared ahead for recolour_shading. The depth counts how far stitching functions are nested,
// and outside callers leave it at 0.
std::optional<Object> rgb_function(QPDF& doc, Object function, int depth = 0);

// A shading in DeviceCMYK painted in DeviceRGB: its function (one, giving all four inks) turned as a
// tint transform is, its background turned. A mesh whose colours lie in its data stays.
bool recolour_shading(QPDF& doc, Object shading) {
    Object dict = shading.isStream() ? shading.getDict() : shading;
    Object function = resolve_object(doc, dict.getKey("/Function"));
    if (function.isArray() || function.isNull()) return false;
    // The function is turned before anything is written, because a shading that named DeviceRGB
    // with a function still giving four values would be broken.
    const std::optional<Object> turned = rgb_function(doc, function);
    if (!turned) return false;
    dict.replaceKey("/Function", *turned);
    dict.replaceKey("/ColorSpace", Object::newName("/DeviceRGB"));
    Object background = dict.getKey("/Background");
    if (background.isArray() && background.getArrayNItems() == 4) {
        std::vector<Object> inks = background.getArrayAsVector();
        dict.replaceKey("/Background", Object::newArray(rgb_operands(inks)));
    }
    return true;
}

// Every resources dictionary's CMYK colour spaces become DeviceRGB once the content using them is
// turned, and its shadings where their function can be turned; the other shadings are reported.
void recolour_resources(QPDF& doc, Object resources, std::set<std::string>& left) {
    // Must run after the content that uses these names: a Recolour built later would find
    // DeviceRGB under them and leave four-ink operands unturned.
    Object spaces = resolve_object(doc, resources.getKey("/ColorSpace"));
    if (spaces.isDictionary())
        for (const std::string& key : spaces.getKeys())
            if (is_cmyk(doc, spaces.getKey(key))) spaces.replaceKey(key, Object::newName("/DeviceRGB"));
    Object shadings = resolve_object(doc, resources.getKey("/Shading"));
    if (shadings.isDictionary())
        for (auto& [key, shading] : shadings.ditems()) {
            // The dictionary serves only for the test, and the shading itself is passed on, since
            // it may be a stream. One already turned no longer names CMYK, so a shading shared by
            // several resources is not turned or reported again.
            Object dict = resolve_object(doc, shading);
            if (dict.isStream()) dict = dict.getDict();
            if (dict.isDictionary() && is_cmyk(doc, dict.getKey("/ColorSpace")) &&
                !recolour_shading(doc, resolve_object(doc, shading)))
                left.insert(std::string(cmyk_shading));
        }
}

// PostScript calculator code that turns the c m y k on the stack into r g b, as to_rgb does.
constexpr std::string_view cmyk_to_rgb_code =
    " 1 exch sub dup 5 1 roll exch 1 exch sub mul 4 1 roll 1 exch sub 2 index mul 4 1 roll 1 exch sub mul 3 "
    "1 roll";

// Six decimals: 0.5 becomes 0.500000.
std::string number_text(double value) {
    return std::to_string(value);  // fixed notation, which the calculator reads
}

// A tint transform into CMYK as calculator code that leaves c m y k on the stack: a calculator
// function's own code, or an exponential function of one input written out. None for the others.
std::optional<std::string> cmyk_tint_code(QPDF& doc, Object function) {
    function = resolve_object(doc, function);
    Object dict = function.isStream() ? function.getDict() : function;
    if (!dict.isDictionary()) return std::nullopt;
    Object type = dict.getKey("/FunctionType");
    if (!type.isInteger()) return std::nullopt;
    if (type.getIntValue() == 4 && function.isStream()) {
        Result<Bytes> data = decode_stream_data(function);
        if (!data) return std::nullopt;
        const std::string_view code(reinterpret_cast<const char*>(data->data()), data->size());
        // Everything between the first opening and the last closing brace is taken, so the inner
        // braces of if and ifelse stay in the code. The outer pair is left off because more code
        // is appended before the whole is wrapped again.
        const std::size_t open = code.find('{'), close = code.rfind('}');
        if (open == std::string_view::npos || close == std::string_view::npos || close <= open)
            return std::nullopt;
        return std::string(code.substr(open + 1, close - open - 1));
    }
    if (type.getIntValue() != 2) return std::nullopt;
    // All four inks must be spelled out at both ends; an absent C0 or C1 is not an array and gives
    // none.
    Object c0 = dict.getKey("/C0"), c1 = dict.getKey("/C1"), n = dict.getKey("/N");
    if (!c0.isArray() || !c1.isArray() || c0.getArrayNItems() != 4 || c1.getArrayNItems() != 4 ||
        !n.isNumber())
        return std::nullopt;
    // Writes C0 + x^N * (C1 - C0) for each ink. The first step leaves t = x^N on the stack; each
    // round copies t, computes one ink and swaps it below t, so after four rounds the stack is c m
    // y k t and the final pop removes t. With C0 0.2, C1 1 and t 0.5 an ink comes to 0.6.
    std::string code = " " + number_text(n.getNumericValue()) + " exp";
    for (int i = 0; i < 4; ++i) {
        Object from = c0.getArrayItem(i), to = c1.getArrayItem(i);
        if (!from.isNumber() || !to.isNumber()) return std::nullopt;
        code += " dup " + number_text(to.getNumericValue() - from.getNumericValue()) + " mul " +
                number_text(from.getNumericValue()) + " add exch";
    }
    return code + " pop";
}

// [/Separation name /DeviceCMYK tint] and its DeviceN kin get DeviceRGB as their alternate, with the
// tint transform followed by the turn into RGB, where the transform can be written so.
// A sampled function's CMYK samples as 8-bit RGB ones, read through its Decode array (its Range by
// default), in a function of the same inputs. None for samples that are not four a point or that
// run past the data.
std::optional<Object> rgb_samples_function(QPDF& doc, Object function) {
    // Eight numbers in Range are four pairs, that is four outputs, the only kind that can be read
    // as inks.
    Object dict = function.getDict();
    Object size = dict.getKey("/Size"), bits = dict.getKey("/BitsPerSample"), range = dict.getKey("/Range");
    if (!size.isArray() || !bits.isInteger() || !range.isArray() || range.getArrayNItems() != 8)
        return std::nullopt;
    const long long width = bits.getIntValue();
    if (width < 1 || width > 32) return std::nullopt;
    // The product of the sizes: [16 16] gives 256 points and so 1024 ink samples.
    std::size_t points = 1;
    for (Object count : size.aitems()) {
        if (!count.isInteger() || count.getIntValue() < 1) return std::nullopt;
        points *= static_cast<std::size_t>(count.getIntValue());
        if (points > (std::size_t{1} << 20)) return std::nullopt;
    }
    Object decode = dict.getKey("/Decode");
    if (!decode.isArray() || decode.getArrayNItems() != 8) decode = range;
    // A low and a high value for each ink, at 2c and 2c + 1.
    std::array<double, 8> limits{};
    for (int i = 0; i < 8; ++i) {
        Object limit = decode.getArrayItem(i);
        if (!limit.isNumber()) return std::nullopt;
        limits[static_cast<std::size_t>(i)] = limit.getNumericValue();
    }
    Result<Bytes> data = decode_stream_data(function);
    // Counted in bits, since samples are packed without padding: 256 points at 12 bits need 12288
    // bits, or 1536 bytes.
    if (!data || data->size() * 8 < points * 4 * static_cast<std::size_t>(width)) return std::nullopt;
    const double top = std::ldexp(1.0, static_cast<int>(width)) - 1;
    const auto sample = [&](std::size_t index) {
        std::uint64_t raw = 0;
        // Samples are read from the highest bit down and may cross bytes. At a width of 4, sample
        // 3 starts at bit 12 and is the low half of the second byte.
        const std::size_t first = index * static_cast<std::size_t>(width);
        for (std::size_t bit = first; bit < first + static_cast<std::size_t>(width); ++bit)
            raw = (raw << 1) | (((*data)[bit / 8] >> (7 - bit % 8)) & 1U);
        return static_cast<double>(raw);
    };
    std::string rgb;
    rgb.reserve(points * 3);
    for (std::size_t point = 0; point < points; ++point) {
        std::array<double, 4> inks{};
        // Maps 0 to the low limit and the largest raw value to the high one. At 8 bits top is 255,
        // so a raw 51 with limits 0 and 1 is an ink of 0.2.
        for (std::size_t c = 0; c < 4; ++c)
            inks[c] = limits[2 * c] + sample(4 * point + c) * (limits[2 * c + 1] - limits[2 * c]) / top;
        for (const double channel : to_rgb(inks[0], inks[1], inks[2], inks[3]))
            rgb += static_cast<char>(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
    }
    Object turned = QPDFObjectHandle::newStream(&doc, rgb);
    // The points stay where they were, so Size, Domain and Encode carry over. The skipped keys
    // describe the old bytes or scale four inks; without a Decode the new Range applies. The two
    // entries set after the loop replace copied ones, so they must come later.
    for (const std::string& key : dict.getKeys())
        if (key != "/Length" && key != "/Filter" && key != "/DecodeParms" && key != "/Decode")
            turned.getDict().replaceKey(key, dict.getKey(key));
    turned.getDict().replaceKey("/BitsPerSample", Object::newInteger(8));
    turned.getDict().replaceKey("/Range", Object::parse("[0 1 0 1 0 1]"));
    return turned;
}

// A function giving c m y k as one giving r g b: calculator code for a calculator or exponential
// function, samples turned for a sampled one, each part turned for a stitching one.
std::optional<Object> rgb_function(QPDF& doc, Object function, int depth) {
    // Builds a new function and leaves the given one as it is, since another object may share it.
    // The inputs and Domain stay the same, so whatever calls the function needs no change. The
    // depth limit also ends a stitching function that contains itself.
    function = resolve_object(doc, function);
    Object dict = function.isStream() ? function.getDict() : function;
    if (depth > 8 || !dict.isDictionary() || !dict.getKey("/Domain").isArray()) return std::nullopt;
    Object type = dict.getKey("/FunctionType");
    if (type.isInteger() && type.getIntValue() == 0 && function.isStream())
        return rgb_samples_function(doc, function);
    if (type.isInteger() && type.getIntValue() == 3 && !function.isStream()) {
        Object parts = resolve_object(doc, dict.getKey("/Functions"));
        if (!parts.isArray()) return std::nullopt;
        std::vector<Object> turned_parts;
        for (const Object& part : parts.aitems()) {
            const std::optional<Object> turned = rgb_function(doc, part, depth + 1);
            // One part that cannot be turned fails the whole, as the parts of a stitching function
            // must agree in their number of outputs.
            if (!turned) return std::nullopt;
            turned_parts.push_back(*turned);
        }
        // A copy, so the original keeps its parts. Bounds and Encode concern the input and remain
        // valid; a Range, if there is one, has to shrink from four pairs to three.
        Object stitched = dict.shallowCopy();
        stitched.replaceKey("/Functions", Object::newArray(turned_parts));
        if (stitched.hasKey("/Range")) stitched.replaceKey("/Range", Object::parse("[0 1 0 1 0 1]"));
        return stitched;
    }
    const std::optional<std::string> tint = cmyk_tint_code(doc, function);
    if (!tint) return std::nullopt;
    // The tint code leaves c m y k. With w = 1 - k, the appended code takes the stack through w c
    // m b and g b w c to r g b.
    Object turned = QPDFObjectHandle::newStream(&doc, "{" + *tint + std::string(cmyk_to_rgb_code) + " }");
    turned.getDict().replaceKey("/FunctionType", Object::newInteger(4));
    turned.getDict().replaceKey("/Domain", dict.getKey("/Domain").shallowCopy());
    turned.getDict().replaceKey("/Range", Object::parse("[0 1 0 1 0 1]"));
    return turned;
}

// Needs an array of at least four entries, which walk_spaces checks. [/Separation /Gold
// /DeviceCMYK f] becomes [/Separation /Gold /DeviceRGB g], where g takes the same tint, so content
// painting in the space keeps its operands.
bool recolour_alternate(QPDF& doc, Object space) {
    const std::optional<Object> turned = rgb_function(doc, space.getArrayItem(3));
    if (!turned) return false;
    space.setArrayItem(2, Object::newName("/DeviceRGB"));
    space.setArrayItem(3, *turned);
    // The process colours a DeviceN space describes are CMYK ones no more.
    if (space.getArrayNItems() > 4)
        if (Object attributes = resolve_object(doc, space.getArrayItem(4)); attributes.isDictionary()) {
            Object process = resolve_object(doc, attributes.getKey("/Process"));
            if (process.isDictionary() && is_cmyk(doc, process.getKey("/ColorSpace")))
                attributes.removeKey("/Process");
        }
    return true;
}

// Whether a DeviceCMYK space is still named anywhere in the object, direct objects within it followed.
bool names_cmyk_space(Object object, int depth) {
    // Indirect objects are entered only at depth 0, because the caller passes in each object of
    // the document itself. This also keeps references that form a circle from being followed.
    if (depth > 32 || (depth > 0 && object.isIndirect())) return false;
    if (object.isNameAndEquals("/DeviceCMYK")) return true;
    if (object.isArray()) {
        for (const Object& item : object.aitems())
            if (names_cmyk_space(item, depth + 1)) return true;
        return false;
    }
    Object dict = object.isStream() ? object.getDict() : object;
    if (!dict.isDictionary()) return false;
    // An ICC profile's alternate is for readers without colour management, not a device colour.
    for (auto& [key, value] : dict.ditems())
        if (key != "/Alternate" && names_cmyk_space(value, depth + 1)) return true;
    return false;
}

// Follows direct values only, as names_cmyk_space does: an indirect one gets its own call from the
// loop over all objects.
void walk_spaces(QPDF& doc, Object object, std::set<std::string>& left, int depth) {
    if (depth > 32 || (depth > 0 && object.isIndirect())) return;
    if (object.isArray()) {
        // A turned palette space holds nothing more to look for. One over another base, as
        // [/Indexed [/Separation ...] 255 table], goes on to the walk over its items, where the
        // inner array is found.
        if (recolour_palette(doc, object)) return;
        if (object.getArrayNItems() >= 3 &&
            (object.getArrayItem(0).isNameAndEquals("/Separation") ||
             object.getArrayItem(0).isNameAndEquals("/DeviceN")) &&
            is_cmyk(doc, object.getArrayItem(2)) &&
            (object.getArrayNItems() < 4 || !recolour_alternate(doc, object)))
            left.insert(std::string(cmyk_alternate));
        // Also runs after the alternate was turned, which reaches the separations that a DeviceN
        // space lists among its attributes.
        for (const Object& item : object.aitems()) walk_spaces(doc, item, left, depth + 1);
        return;
    }
    Object dict = object.isStream() ? object.getDict() : object;
    if (!dict.isDictionary()) return;
    for (const std::string& key : dict.getKeys()) {
        Object value = dict.getKey(key);
        if (!value.isIndirect()) walk_spaces(doc, value, left, depth + 1);
    }
}

}  // namespace

std::vector<std::string> paint_cmyk_in_rgb(QPDF& doc) {
    std::set<std::string> left;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages()) {
        // Resources may be inherited from a parent in the page tree, which getAttribute looks up
        // and a plain getKey would not. The false asks for no copy, since they are only read here.
        Object resources = page.getAttribute("/Resources", false);
        Object contents = page.getObjectHandle().getKey("/Contents");
        std::vector<Object> streams;
        if (contents.isStream()) streams.push_back(contents);
        if (contents.isArray())
            for (Object item : contents.aitems())
                if (item.isStream()) streams.push_back(item);
        for (Object& stream : streams) recolour_stream(doc, stream, resources, left);
    }
    // The list of objects is taken before the loop starts, so the function streams created during
    // it are not visited by it.
    for (Object object : doc.getAllObjects()) {
        if (object.isStream()) {
            Object dict = object.getDict();
            // Besides pages, forms and tiling patterns (PatternType 1) hold content of their own,
            // read with the names of their own resources.
            if (dict.getKey("/Subtype").isNameAndEquals("/Form") ||
                (dict.getKey("/PatternType").isInteger() && dict.getKey("/PatternType").getIntValue() == 1))
                recolour_stream(doc, object, resolve_object(doc, dict.getKey("/Resources")), left);
            else if (dict.getKey("/Subtype").isNameAndEquals("/Image"))
                recolour_image(doc, object, left);
        }
        walk_spaces(doc, object, left, 0);
    }
    // A transparency group blends in the colours of the output intent.
    for (Object object : doc.getAllObjects()) {
        Object dict = object.isStream() ? object.getDict() : object;
        if (!dict.isDictionary()) continue;
        // The group is handled from the object that owns it, which covers a direct one; the test
        // on /S below covers a group that is an object by itself.
        Object group = resolve_object(doc, dict.getKey("/Group"));
        if (group.isDictionary() && is_cmyk(doc, group.getKey("/CS")))
            group.replaceKey("/CS", Object::newName("/DeviceRGB"));
        if (dict.getKey("/S").isNameAndEquals("/Transparency") && is_cmyk(doc, dict.getKey("/CS")))
            dict.replaceKey("/CS", Object::newName("/DeviceRGB"));
    }
    // The resources last: the content read them to know which names stand for CMYK.
    for (Object object : doc.getAllObjects()) {
        Object dict = object.isStream() ? object.getDict() : object;
        if (!dict.isDictionary()) continue;
        if (dict.hasKey("/ColorSpace") || dict.hasKey("/Shading")) {
            // An image has a /ColorSpace too, but as a space and not a table of names, so XObjects
            // are left out. A shading's space is no dictionary either, and recolour_resources then
            // finds nothing to change.
            if (!dict.getKey("/Type").isNameAndEquals("/XObject")) recolour_resources(doc, dict, left);
        }
        Object resources = dict.getKey("/Resources");
        // An indirect resources dictionary is an object by itself and is met by the test above;
        // only one written directly into its owner needs this step.
        if (resources.isDictionary() && !resources.isIndirect()) recolour_resources(doc, resources, left);
    }
    // Whatever still names CMYK and was not named above keeps the file from conforming all the same.
    if (left.empty())
        for (const Object& object : doc.getAllObjects())
            if (names_cmyk_space(object, 0)) {
                left.insert(std::string(cmyk_space));
                break;
            }
    return {left.begin(), left.end()};
}

}  // namespace qv
