/*
 * Rewrites page content so that the colours it sets, and the images, forms and Type3 glyphs it
 * uses, become gray. grayscale_page reads and parses a page, and a GrayWalk goes through its
 * operations in order, starting a deeper walk for the content of a form or glyph. A walk changes
 * the resources it was given as well as the operations, so the two must be stored together.
 * GrayscaleCache is shared by the nested walks and keeps finished copies by the original's object
 * id. What cannot be converted passes through unchanged.
 */
#include "images/gray_content.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <string>

#include "images/gray.hpp"
#include "images/gray_resources.hpp"
#include "images/image_decode.hpp"
#include "images/image_encode.hpp"
#include "pdf/color_space.hpp"
#include "pdf/qpdf_guard.hpp"
#include "pdf/streams.hpp"

namespace qv {
namespace {

using Kind = ColorSpace::Kind;

// Forms nest a few levels in real files; deeper nesting is left as it is.
constexpr int kMaxFormDepth = 12;

// Writes a colour operand: limited to 0..1, with at most four decimals and no trailing zeros.
QPDFObjectHandle number(float value) {
    return QPDFObjectHandle::newReal(std::clamp(value, 0.0f, 1.0f), 4, true);
}

float rgb_luma(float r, float g, float b) {
    return std::clamp(0.299f * r + 0.587f * g + 0.114f * b, 0.0f, 1.0f);
}

// Reads f[0] to f[3] unchecked, so the caller must have made sure of four values. Half black
// alone, (0, 0, 0, 0.5), gives 0.5.
float cmyk_luma(std::span<const float> f) {
    return rgb_luma((1 - f[0]) * (1 - f[3]), (1 - f[1]) * (1 - f[3]), (1 - f[2]) * (1 - f[3]));
}

// The colour space that cs or CS last chose, when the conversion rewrites its colours.
struct Paint {
    std::optional<ColorSpace> space;  // rgb, cmyk or indexed over one of gray, rgb, cmyk; none: leave
};

// Gives none when the number of values does not fit the space, so a malformed operator is kept
// rather than guessed at. An indexed value is looked up first and the entry then handled in the
// base space: index 2 over RGB reads lookup bytes 6 to 8, and 255, 0, 0 there gives 0.299.
std::optional<float> luma_in(const ColorSpace& space, std::span<const float> values) {
    switch (space.kind) {
    case Kind::rgb:
        if (values.size() == 3) return rgb_luma(values[0], values[1], values[2]);
        return std::nullopt;
    case Kind::cmyk:
        if (values.size() == 4) return cmyk_luma(values);
        return std::nullopt;
    case Kind::indexed: {
        if (values.size() != 1) return std::nullopt;
        const ColorSpace& base = *space.base;
        const std::size_t n = base.components();
        // Rounded, then held to the palette: 1.6 selects entry 2, -3 entry 0, and a value above
        // hival the last entry.
        const auto index =
            static_cast<std::size_t>(std::clamp(std::round(values[0]), 0.0f, float(space.hival)));
        std::array<float, 4> entry{};
        for (std::size_t c = 0; c < n && c < 4; ++c) {
            const std::size_t at = index * n + c;
            entry[c] = at < space.lookup.size() ? static_cast<float>(space.lookup[at]) / 255.0f : 0.0f;
        }
        // Gray has no case in the switch above, so passing it on to the call below would give
        // none.
        if (base.kind == Kind::gray) return entry[0];
        return luma_in(base, std::span<const float>(entry.data(), n));
    }
    default: return std::nullopt;
    }
}

// CalRGB and CalGray carry their own gamma and white point, which a luma of the raw values would lose:
// their colours are left to the grey overlay, which sees them as the reader draws them.
bool is_calibrated(QPDF& doc, QPDFObjectHandle space, QPDFObjectHandle resources) {
    space = resolve_object(doc, space);
    if (space.isName()) {
        QPDFObjectHandle named = resolve_object(doc, resources.getKey("/ColorSpace"));
        if (!named.isDictionary()) return false;
        space = resolve_object(doc, named.getKey(space.getName()));
    }
    if (!space.isArray() || space.getArrayNItems() == 0) return false;
    QPDFObjectHandle family = resolve_object(doc, space.getArrayItem(0));
    return family.isNameAndEquals("/CalRGB") || family.isNameAndEquals("/CalGray");
}

// Plain gray is left out because its operands are gray levels already. Indexed over gray is
// included, since its operand is a palette position: 3 means the fourth entry, not a level.
bool convertible(const ColorSpace& space) {
    if (space.kind == Kind::rgb || space.kind == Kind::cmyk) return true;
    if (space.kind != Kind::indexed) return false;
    const Kind base = space.base->kind;
    return base == Kind::gray || base == Kind::rgb || base == Kind::cmyk;
}

// Must hold before numbers() reads the operands. An empty list passes too, and luma_in then turns
// it away by its count.
bool all_numbers(const std::vector<QPDFObjectHandle>& operands) {
    return std::all_of(operands.begin(), operands.end(), [](QPDFObjectHandle o) { return o.isNumber(); });
}

// Follows the fill and stroke colour spaces through one content stream, because the meaning of a
// colour operand depends on the space chosen earlier. An object serves one stream: its tracked
// state starts empty and is not reset.
class GrayWalk {
  public:
    GrayWalk(QPDF& doc, GrayscaleCache& cache, const QPDFObjectHandle& resources, int depth)
        : doc_(doc), cache_(cache), resources_(resources), depth_(depth) {}

    GrayContent run(std::vector<Operation> operations) {
        GrayContent out;
        out.operations.reserve(operations.size());
        // Order is kept; an operation gives one or two in the output.
        for (Operation& operation : operations) convert(std::move(operation), out.operations);
        out.changed = changed_;
        return out;
    }

  private:
    // False also for operators that set no colour. convert() then refers to the fill state, which
    // their cases do not use through that reference.
    static bool strokes(Operator op) {
        switch (op) {
        case Operator::SetStrokeColourSpace:
        case Operator::SetStrokeColour:
        case Operator::SetStrokeColourPattern:
        case Operator::SetStrokeGray:
        case Operator::SetStrokeRgb:
        case Operator::SetStrokeCmyk: return true;
        default: return false;
        }
    }

    // A case that writes its own replacement returns; a case that breaks falls through to the end,
    // where the original operation is copied out.
    void convert(Operation operation, std::vector<Operation>& out) {
        const Operator op = operation.op;
        const bool stroke = strokes(op);
        Paint& paint = stroke ? stroke_ : fill_;
        const Operator set_gray = stroke ? Operator::SetStrokeGray : Operator::SetFillGray;
        const Operator set_colour = stroke ? Operator::SetStrokeColour : Operator::SetFillColour;
        switch (op) {
        case Operator::Save: saved_.push_back({fill_, stroke_}); break;
        case Operator::Restore:
            // The comma makes the assignment happen before the pop. A restore with nothing saved
            // leaves both spaces as they are.
            if (!saved_.empty()) std::tie(fill_, stroke_) = saved_.back(), saved_.pop_back();
            break;
        case Operator::SetFillGray:
        // This operator selects DeviceGray itself, so an earlier space must be forgotten, or a
        // later gray operand would be read as that space's value.
        case Operator::SetStrokeGray: paint.space.reset(); break;
        case Operator::SetFillRgb:
        case Operator::SetStrokeRgb:
        case Operator::SetFillCmyk:
        case Operator::SetStrokeCmyk: {
            if (!all_numbers(operation.operands)) break;
            // The old space ends here whether or not the operands can be converted.
            paint.space.reset();
            ColorSpace device;
            device.kind = op == Operator::SetFillRgb || op == Operator::SetStrokeRgb ? Kind::rgb : Kind::cmyk;
            // "1 0 0 rg" becomes "0.299 g", and "0 0 0 1 K" becomes "0 G".
            if (auto gray = luma_in(device, numbers(operation.operands))) {
                out.push_back({set_gray, {number(*gray)}});
                changed_ = true;
                return;
            }
            break;
        }
        case Operator::SetFillColourSpace:
        case Operator::SetStrokeColourSpace: {
            if (operation.operands.size() != 1) break;
            ColorSpace space = read_color_space(doc_, operation.operands[0], resources_);
            // Cleared before the test, so that after a space that is not converted the colour
            // operators that follow stay untouched.
            paint.space.reset();
            if (convertible(space) && !is_calibrated(doc_, operation.operands[0], resources_)) {
                // RGB and CMYK both start at black, which is also where DeviceGray starts, so for
                // them the space alone is enough.
                out.push_back({op, {QPDFObjectHandle::newName("/DeviceGray")}});
                // An indexed space starts at entry 0, which need not be black as gray's start is.
                if (space.kind == Kind::indexed)
                    out.push_back({set_colour, {number(luma_in(space, std::vector<float>{0}).value_or(0))}});
                // The original space is remembered, not gray, because the colour operands still to
                // come are written for it. The move has to come after luma_in has used the space.
                paint.space = std::move(space);
                changed_ = true;
                return;
            }
            break;
        }
        case Operator::SetFillColour:
        case Operator::SetFillColourPattern:
        case Operator::SetStrokeColour:
        case Operator::SetStrokeColourPattern:
            // Pattern names are not numbers, so those operators are kept. After an RGB space, "1 0
            // 0 sc" becomes "0.299 sc", which fits the DeviceGray written in its place.
            if (paint.space && all_numbers(operation.operands))
                if (auto gray = luma_in(*paint.space, numbers(operation.operands))) {
                    out.push_back({set_colour, {number(*gray)}});
                    changed_ = true;
                    return;
                }
            break;
        case Operator::SetFont:
            if (operation.operands.size() == 2 && operation.operands[0].isName())
                set_font(operation.operands[0].getName().substr(1));
            break;
        case Operator::PaintXObject:
            if (operation.operands.size() == 1 && operation.operands[0].isName())
                paint_xobject(operation.operands[0].getName().substr(1));
            break;
        case Operator::InlineImage:
            if (auto replaced = gray_inline_image(operation)) {
                out.push_back(std::move(*replaced));
                return;
            }
            break;
        default: break;
        }
        out.push_back(std::move(operation));
    }

    static std::vector<float> numbers(const std::vector<QPDFObjectHandle>& operands) {
        std::vector<float> values;
        for (QPDFObjectHandle o : operands) values.push_back(static_cast<float>(o.getNumericValue()));
        return values;
    }

    QPDFObjectHandle xobject(const std::string& name) {
        QPDFObjectHandle xobjects = resolve_object(doc_, resources_.getKey("/XObject"));
        if (!xobjects.isDictionary()) return QPDFObjectHandle::newNull();
        return xobjects.getKey("/" + name);
    }

    void paint_xobject(const std::string& name) {
        QPDFObjectHandle target = xobject(name);
        // The object id is the key to the cache and to the cycle check, so a target without one is
        // left alone.
        if (!target.isStream() || !target.isIndirect()) return;
        const ObjectId id = target.getObjGen();
        QPDFObjectHandle dict = target.getDict();
        std::optional<ObjectId> replacement;
        if (is_image_xobject(dict)) {
            replacement = gray_image(id, target);
        } else if (dict.getKey("/Subtype").isNameAndEquals("/Form")) {
            replacement = gray_form(id, target);
        }
        // The operation itself stays the same, so this flag is the only sign that the resources
        // differ. Without it the caller would drop the new entry along with the walk's result.
        if (replacement && set_xobject_ref(doc_, resources_, name, *replacement)) changed_ = true;
    }

    std::optional<ObjectId> gray_image(ObjectId id, QPDFObjectHandle stream) {
        // A stored none is an answer too: the image was tried and stays as it is, so it is not
        // decoded again.
        if (auto known = cache_.images.find(id); known != cache_.images.end()) return known->second;
        std::optional<ObjectId> made;
        if (!is_calibrated(doc_, stream.getDict().getKey("/ColorSpace"), resources_))
            if (auto decoded = decode_for_gray(stream))
                if (auto gray = grayscale_image_xobject(doc_, stream, *decoded))
                    made = add_stream(doc_, std::move(*gray)).getObjGen();
        cache_.images[id] = made;
        return made;
    }

    // A JPEG of four inks is read in its inks, whose gray is that of the colours they show; the gray
    // image is written as JPEG again.
    std::optional<DecodedImage> decode_for_gray(const QPDFObjectHandle& stream) {
        if (auto decoded = decode_image_xobject(doc_, stream, resources_)) return decoded;
        auto inks = decode_jpeg_inks_xobject(doc_, stream, resources_);
        if (inks) inks->from_jpeg = true;
        return inks;
    }

    // A form with resources of its own becomes a gray copy, made once. A form without them uses the
    // resources of the content that paints it, so its copy depends on them and is not shared.
    std::optional<ObjectId> gray_form(ObjectId id, QPDFObjectHandle form) {
        // A form that paints itself, directly or through others, would otherwise recurse without
        // end. Neither refusal is cached here, because both depend on where the form was met.
        if (depth_ >= kMaxFormDepth || cache_.in_progress.contains(id)) return std::nullopt;
        QPDFObjectHandle own = resolve_object(doc_, form.getDict().getKey("/Resources"));
        const bool shareable = own.isDictionary();
        if (shareable)
            if (auto known = cache_.forms.find(id); known != cache_.forms.end()) return known->second;
        cache_.in_progress.insert(id);
        std::optional<ObjectId> made =
            gray_form_copy(form, shareable ? own.shallowCopy() : resources_.shallowCopy());
        cache_.in_progress.erase(id);
        if (shareable) cache_.forms[id] = made;
        return made;
    }

    std::optional<ObjectId> gray_form_copy(const QPDFObjectHandle& form, const QPDFObjectHandle& resources) {
        auto copy = gray_stream(form, resources);
        if (!copy) return std::nullopt;
        // Needed even for a form that had no resources: its content must now find the gray
        // replacements under the same names.
        copy->dict.replaceKey("/Resources", resources);
        return add_stream(doc_, std::move(*copy)).getObjGen();
    }

    // A content stream of a form or a glyph with its colours gray; none when nothing changed.
    std::optional<StreamDraft> gray_stream(QPDFObjectHandle stream, const QPDFObjectHandle& resources) {
        auto data = decode_stream_data(stream);
        if (!data) return std::nullopt;
        auto operations = parse_content(*data);
        if (!operations) return std::nullopt;
        // The nested walk has its own colour state but shares the cache, including the set of
        // objects in progress.
        GrayContent gray = GrayWalk(doc_, cache_, resources, depth_ + 1).run(std::move(*operations));
        if (!gray.changed) return std::nullopt;
        auto content = encode_operations(gray.operations);
        if (!content) return std::nullopt;
        StreamDraft copy{stream.getDict().shallowCopy(), std::move(*content)};
        // The new content is plain bytes. The old filter entries would make a reader decode data
        // that was never encoded, and the old length no longer fits.
        for (const char* key : {"/Filter", "/DecodeParms", "/Length"}) copy.dict.removeKey(key);
        flate_if_smaller(copy);
        return copy;
    }

    void set_font(const std::string& name) {
        QPDFObjectHandle fonts = resolve_object(doc_, resources_.getKey("/Font"));
        if (!fonts.isDictionary()) return;
        QPDFObjectHandle font = fonts.getKey("/" + name);
        // Only Type3 glyphs are content streams that can set colours themselves, so other fonts
        // need no copy.
        if (!font.isIndirect() || !font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3"))
            return;
        if (auto replacement = gray_type3(font.getObjGen(), font))
            if (set_resource_ref(doc_, resources_, "/Font", name, *replacement)) changed_ = true;
    }

    // A Type3 font's glyphs are content of their own and may paint in colour: a copy with gray glyphs.
    std::optional<ObjectId> gray_type3(ObjectId id, QPDFObjectHandle font) {
        if (depth_ >= kMaxFormDepth || cache_.in_progress.contains(id)) return std::nullopt;
        QPDFObjectHandle own = resolve_object(doc_, font.getKey("/Resources"));
        const bool shareable = own.isDictionary();
        if (shareable)
            if (auto known = cache_.fonts.find(id); known != cache_.fonts.end()) return known->second;
        QPDFObjectHandle procs = resolve_object(doc_, font.getKey("/CharProcs"));
        // Returns before the id is marked as in progress, so there is nothing to undo.
        if (!procs.isDictionary()) return std::nullopt;
        cache_.in_progress.insert(id);
        // One copy serves all glyphs of the font, and the replacements made for one glyph stay in
        // it for the next. The new font then gets this same dictionary.
        QPDFObjectHandle resources = shareable ? own.shallowCopy() : resources_.shallowCopy();
        QPDFObjectHandle gray_procs = QPDFObjectHandle::newDictionary();
        bool changed = false;
        for (auto& [glyph, proc] : procs.ditems()) {
            QPDFObjectHandle stream = resolve_object(doc_, proc);
            auto gray = stream.isStream() ? gray_stream(stream, resources) : std::nullopt;
            // A glyph without changes keeps its old procedure, so the new dictionary still has an
            // entry for each glyph.
            gray_procs.replaceKey(glyph, gray ? add_stream(doc_, std::move(*gray)) : proc);
            changed = changed || gray.has_value();
        }
        cache_.in_progress.erase(id);
        std::optional<ObjectId> made;
        // With no glyph changed, the new dictionaries are discarded and the font keeps its object.
        if (changed) {
            QPDFObjectHandle copy = font.shallowCopy();
            copy.replaceKey("/CharProcs", gray_procs);
            copy.replaceKey("/Resources", resources);
            made = doc_.makeIndirectObject(copy).getObjGen();
        }
        if (shareable) cache_.fonts[id] = made;
        return made;
    }

    // A gray inline image is painted as an image XObject: the same unit square, and no gray data
    // that could hold the bytes "EI" inside the content.
    std::optional<Operation> gray_inline_image(const Operation& inline_image) {
        auto stream = inline_image_stream(doc_, inline_image);
        if (!stream) return std::nullopt;
        auto decoded = decode_for_gray(*stream);
        if (!decoded) return std::nullopt;
        auto gray = grayscale_image_xobject(doc_, *stream, *decoded);
        if (!gray) return std::nullopt;
        const std::string name = unused_xobject_name(resources_, "QvGI");
        // The name must lead to the new image before an operator may use it. If the entry cannot
        // be set, the inline image stays.
        if (!set_xobject_ref(doc_, resources_, name, add_stream(doc_, std::move(*gray)).getObjGen()))
            return std::nullopt;
        changed_ = true;
        return Operation{Operator::PaintXObject, {QPDFObjectHandle::newName("/" + name)}};
    }

    QPDF& doc_;
    GrayscaleCache& cache_;
    QPDFObjectHandle resources_;
    int depth_;
    bool changed_ = false;
    Paint fill_, stroke_;
    std::vector<std::pair<Paint, Paint>> saved_;
};

// A Q that closes no q of this content would close the export's own save around it, and the grey
// overlay drawn after the content would then not start from the page's state: some readers stop
// blending there. Dropping it changes nothing the content draws.
bool drop_unmatched_restores(std::vector<Operation>& operations) {
    std::size_t depth = 0;
    // depth is captured by reference, so copies of the predicate share one count. In "q Q Q q Q"
    // only the third operation is dropped: the count is back at 0 there, and the later pair
    // matches again.
    const auto dropped = std::erase_if(operations, [&](const Operation& operation) {
        if (operation.op == Operator::Save) ++depth;
        if (operation.op != Operator::Restore) return false;
        if (depth == 0) return true;
        --depth;
        return false;
    });
    return dropped != 0;
}

}  // namespace

GrayContent grayscale_content(QPDF& doc, GrayscaleCache& cache, std::vector<Operation> operations,
                              const QPDFObjectHandle& resources, int depth) {
    try {
        return GrayWalk(doc, cache, resources, depth).run(std::move(operations));
    } catch (const std::exception&) {
        // The operations were moved into the walk and are lost here, so the empty result carries
        // changed = false and the caller must keep its original content.
        return {};
    }
}

bool grayscale_page(QPDF& doc, GrayscaleCache& cache, ObjectId page_id) {
    // A page whose content cannot be read or written keeps it; the export's overlay still grays it.
    const auto rewrite = [&] {
        auto content = read_page_content(doc, page_id);
        if (!content) return false;
        auto operations = parse_content(*content);
        if (!operations) return false;
        QPDFObjectHandle page = doc.getObject(page_id);
        QPDFObjectHandle own = resolve_object(doc, page.getKey("/Resources"));
        QPDFObjectHandle resources =
            own.isDictionary() ? own.shallowCopy() : QPDFObjectHandle::newDictionary();
        GrayContent gray = grayscale_content(doc, cache, std::move(*operations), resources);
        // A dropped restore counts as a change of its own, so a page without any colour to convert
        // may still be rewritten.
        if (drop_unmatched_restores(gray.operations)) gray.changed = true;
        if (!gray.changed) return false;
        auto bytes = encode_operations(gray.operations);
        if (!bytes) return false;
        StreamDraft stream{QPDFObjectHandle::newDictionary(), std::move(*bytes)};
        flate_if_smaller(stream);
        QPDFObjectHandle contents = QPDFObjectHandle::newArray();
        contents.appendItem(add_stream(doc, std::move(stream)));
        // The page's own entries are replaced only now, after encoding has succeeded, so the early
        // returns above leave both as they were. Content and resources change together because the
        // new operations rely on the new entries.
        page.replaceKey("/Contents", contents);
        page.replaceKey("/Resources", resources);
        return true;
    };
    // A failure caught by the guard counts as a page that was not rewritten.
    return guarded(rewrite).value_or(false);
}

}  // namespace qv
