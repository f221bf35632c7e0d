/*
 * Turns decoded pixels back into image streams, either as drafts held outside the document or as
 * stream objects in it. A draft starts from a new dictionary built out of the old one, then gets
 * its data as JPEG, Flate or raw bytes, with /Filter set to match. The gray path first converts
 * the image and any colour-key mask, then goes through the same encoder. Placing a draft is the
 * last step and hands dictionary, filter and data to qpdf together.
 */
#include "images/image_encode.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "images/gray.hpp"
#include "imgcodec/encode.hpp"
#include "pdf/objects.hpp"
#include "pdf/streams.hpp"

namespace qv {
namespace {

// Matched as whole names, so /Decode, /ColorSpace, /Mask and /SMask pass through. The
// abbreviations are here too: a copied /W or /BPC could contradict the full key written for the
// new pixels.
constexpr std::array<std::string_view, 19> kDroppedKeys = {
    "/F",
    "/H",
    "/W",
    "/DP",
    "/BPC",
    "/OPI",
    "/Name",
    "/Width",
    "/Filter",
    "/Height",
    "/Length",
    "/PtData",
    "/Measure",
    "/Metadata",
    "/Alternates",
    "/SMaskInData",
    "/DecodeParms",
    "/StructParent",
    "/BitsPerComponent",
};

// If a dictionary has both spellings, the full one wins: getKeys yields sorted names, so /CS is
// copied to /ColorSpace first and the real /ColorSpace then overwrites it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kRenamedKeys = {{
    {"/D", "/Decode"},
    {"/I", "/Interpolate"},
    {"/CS", "/ColorSpace"},
    {"/IM", "/ImageMask"},
}};

QPDFObjectHandle name(const char* text) {
    return QPDFObjectHandle::newName(text);
}

// A stencil of the pixels that a colour-key /Mask hides (1 bits hide, ISO 32000 8.9.6.3): each
// sample, before /Decode, inside its component's range.
std::optional<Bytes> color_key_stencil(const DecodedImage& image, const std::vector<float>& ranges) {
    const PackedSamples* packed = image.packed();
    if (!packed || ranges.size() < 2 * std::size_t{packed->components}) return std::nullopt;
    const std::uint32_t n = packed->components, bits = packed->bits_per_component;
    // Rows of the stencil are padded to whole bytes: a width of 10 takes 2 bytes.
    const std::size_t in_row = packed_row_bytes(bits, n, image.width), out_row = (image.width + 7) / 8;
    Bytes stencil(out_row * image.height, 0);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        SampleReader reader(packed->samples, y * in_row, bits);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            bool hidden = true;
            for (std::uint32_t c = 0; c < n; ++c) {
                // Read even when an earlier component already missed its range, since the reader
                // must move past every component to reach the next pixel.
                const auto v = static_cast<float>(reader.next());
                hidden = hidden && v >= ranges[2 * c] && v <= ranges[2 * c + 1];
            }
            // The leftmost pixel is the high bit: x = 10 sets 0x20 in the row's second byte.
            if (hidden) stencil[y * out_row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return stencil;
}

// No /Decode is written, because under the default one a 1 bit in a mask already means unpainted.
StreamDraft stencil_image(const DecodedImage& image, Bytes bits) {
    StreamDraft mask{QPDFObjectHandle::newDictionary(), std::move(bits)};
    mask.dict.replaceKey("/Type", name("/XObject"));
    mask.dict.replaceKey("/Subtype", name("/Image"));
    mask.dict.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
    mask.dict.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
    mask.dict.replaceKey("/ImageMask", QPDFObjectHandle::newBool(true));
    mask.dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(1));
    flate_if_smaller(mask);
    return mask;
}

}  // namespace

// Flate only pays when it saves more than the filter entry costs.
void flate_if_smaller(StreamDraft& stream) {
    if (stream.dict.hasKey("/Filter")) return;
    auto compressed = flate_compress(stream.data);
    // With 100 bytes of data, a result of 81 is discarded (81 + 19 reaches 100) and one of 80 is
    // kept. A failed compression leaves the draft raw.
    if (!compressed || compressed->size() + 19 >= stream.data.size()) return;
    stream.data = std::move(*compressed);
    stream.dict.replaceKey("/Filter", name("/FlateDecode"));
}

QPDFObjectHandle image_dictionary(QPDFObjectHandle from, const DecodedImage& image) {
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    if (from.isDictionary())
        for (const std::string& key : from.getKeys()) {
            if (std::find(kDroppedKeys.begin(), kDroppedKeys.end(), key) != kDroppedKeys.end()) continue;
            std::string target = key;
            for (const auto& [abbreviation, full] : kRenamedKeys)
                if (key == abbreviation) target = full;
            dict.replaceKey(target, from.getKey(key));
        }
    dict.replaceKey("/Type", name("/XObject"));
    dict.replaceKey("/Subtype", name("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
    if (const PackedSamples* packed = image.packed()) {
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(packed->bits_per_component));
    } else {
        // Overrides the colour space copied above, which described the old samples.
        const bool gray = std::get<Image>(image.pixels).format == PixelFormat::Gray;
        dict.replaceKey("/ColorSpace", name(gray ? "/DeviceGray" : "/DeviceRGB"));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        // The copied array would otherwise be applied to pixels that no longer need it.
        dict.removeKey("/Decode");
    }
    return dict;
}

StreamDraft encode_image_xobject(const QPDFObjectHandle& from, const DecodedImage& image) {
    StreamDraft out{image_dictionary(from, image), {}};
    if (const PackedSamples* packed = image.packed()) {
        out.data = packed->samples;
    } else {
        const Image& pixels = std::get<Image>(image.pixels);
        if (image.from_jpeg)
            if (auto jpeg = encode_jpeg(pixels, kRewrittenJpegQuality)) {
                out.data = std::move(*jpeg);
                out.dict.replaceKey("/Filter", name("/DCTDecode"));
                return out;
            }
        out.data = pixels.pixels;
    }
    flate_if_smaller(out);
    return out;
}

std::optional<StreamDraft> grayscale_image_xobject(QPDF& doc, QPDFObjectHandle stream,
                                                   const DecodedImage& image) {
    if (image.image_mask) return std::nullopt;
    if (image.packed() && image.color_space.kind == ColorSpace::Kind::gray) return std::nullopt;
    // A copy, because keys are removed and /Mask is replaced below while the stream itself must
    // stay unchanged.
    QPDFObjectHandle from =
        stream.isStream() ? stream.getDict().shallowCopy() : QPDFObjectHandle::newDictionary();
    std::optional<Bytes> stencil;
    QPDFObjectHandle mask = from.getKey("/Mask");
    if (mask.isArray()) {
        if (!image.packed()) return std::nullopt;
        // An array that cannot be read becomes an empty one, which the stencil refuses as too
        // short, so the image is left alone.
        stencil = color_key_stencil(image, read_number_array(doc, mask).value_or(std::vector<float>{}));
        if (!stencil) return std::nullopt;
    }
    auto gray = image_to_gray(image);
    if (!gray) return std::nullopt;
    DecodedImage turned;
    turned.color_space.kind = ColorSpace::Kind::gray;
    turned.width = image.width;
    turned.height = image.height;
    turned.from_jpeg = image.from_jpeg;
    turned.pixels = std::move(*gray);
    from.removeKey("/Decode");
    // The short spelling goes too, or image_dictionary would rename it to /Decode.
    from.removeKey("/D");
    // Placed only after the gray conversion succeeded, so a refused image adds no stray object to
    // the document.
    if (stencil) from.replaceKey("/Mask", add_stream(doc, stencil_image(image, std::move(*stencil))));
    return encode_image_xobject(from, turned);
}

QPDFObjectHandle add_stream(QPDF& doc, StreamDraft draft) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&doc);
    replace_stream(stream, std::move(draft));
    return stream;
}

// The old keys are cleared before the new ones are copied, so the draft must not share the
// stream's own dictionary. Decode parameters are passed as null, so a draft cannot carry a filter
// that depends on them.
void replace_stream(QPDFObjectHandle stream, StreamDraft draft) {
    QPDFObjectHandle filter = draft.dict.getKey("/Filter");
    QPDFObjectHandle dict = stream.getDict();
    for (const std::string& key : dict.getKeys()) dict.removeKey(key);
    for (const std::string& key : draft.dict.getKeys())
        if (key != "/Filter") dict.replaceKey(key, draft.dict.getKey(key));
    stream.replaceStreamData(std::string(draft.data.begin(), draft.data.end()), filter,
                             QPDFObjectHandle::newNull());
}

}  // namespace qv
