/*
 * Turns a PDF image stream into pixels in two stages. The first reads the dictionary into an
 * ImageData, with the bytes brought to the point where an image codec, or plain samples, begins.
 * The second picks a decoder by ImageData::codec, and the decoders move colour space, decode array
 * and bytes out of that ImageData, so it serves for one decode. Sizes claimed by the dictionary
 * are checked against fixed limits before pixel memory is taken. An image that cannot be read or
 * represented gives an empty optional.
 */
#include "images/image_decode.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include <qpdf/Buffer.hh>

#include "imgcodec/decode.hpp"
#include "imgcodec/pdf_codecs.hpp"
#include "pdf/objects.hpp"
#include "pdf/streams.hpp"

namespace qv {
namespace {

using Kind = ColorSpace::Kind;

// DeviceN holds at most 32 colorants (ISO 32000 8.6.6.5); more is a damaged file.
constexpr std::uint32_t kMaxComponents = 32;

std::optional<std::uint32_t> dimension(const QPDFObjectHandle& dict, std::string_view key,
                                       std::string_view abbr) {
    auto value = lookup_image_key(dict, key, abbr);
    if (!value || !value->isNumber()) return std::nullopt;
    return saturate_to_u32(static_cast<float>(value->getNumericValue()));
}

// Expands the short names inline images use, so that is_image_filter and codec_of need to know the
// long ones alone: "/DCT" becomes "/DCTDecode". Other names pass through unchanged.
std::string full_filter_name(const std::string& name) {
    static constexpr std::pair<std::string_view, std::string_view> kAbbreviations[] = {
        {"/RL", "/RunLengthDecode"}, {"/Fl", "/FlateDecode"},     {"/A85", "/ASCII85Decode"},
        {"/AHx", "/ASCIIHexDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"},
        {"/LZW", "/LZWDecode"},
    };
    for (const auto& [abbreviation, full] : kAbbreviations)
        if (name == abbreviation) return std::string(full);
    return name;
}

// The names keep the order in which a reader applies them, so the last one yields the image: for
// [/ASCII85Decode /DCTDecode], back() is the JPEG codec and the name before it is a wrapper to
// undo first.
std::vector<std::string> filter_names(QPDFObjectHandle dict) {
    std::vector<std::string> names;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isName()) {
        names.push_back(full_filter_name(filter.getName()));
    } else if (filter.isArray()) {
        for (QPDFObjectHandle item : filter.getArrayAsVector())
            if (item.isName()) names.push_back(full_filter_name(item.getName()));
    }
    return names;
}

// Keep this list in step with codec_of, which takes a name it does not know for a fax.
bool is_image_filter(const std::string& name) {
    return name == "/DCTDecode" || name == "/JPXDecode" || name == "/JBIG2Decode" ||
           name == "/CCITTFaxDecode";
}

Bytes buffer_bytes(const std::shared_ptr<Buffer>& buffer) {
    return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

// The data under an image codec: the stored bytes through the filters before it, decoded from a
// throw-away copy of the stream that names only those.
std::optional<Bytes> data_before_codec(QPDF& doc, QPDFObjectHandle stream,
                                       const std::vector<std::string>& names) {
    // With the codec as the sole filter there is nothing to undo: the stored bytes are already its
    // input.
    if (names.size() == 1) return buffer_bytes(stream.getRawStreamData());
    QPDFObjectHandle filters = QPDFObjectHandle::newArray();
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        filters.appendItem(QPDFObjectHandle::newName(names[i]));
    QPDFObjectHandle copy = QPDFObjectHandle::newStream(&doc);
    copy.replaceStreamData(stream.getRawStreamData(), filters, QPDFObjectHandle::newNull());
    auto decoded = decode_stream_data(copy);
    // newStream made the copy an object of doc, so its bytes are dropped here. This comes before
    // the check of decoded so that a failed decode releases them too.
    copy.replaceStreamData("", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

// The /DecodeParms (or /DP) dictionary of the filter at position, resolved: the entry itself or
// that position of an array of them. Null when there is none.
QPDFObjectHandle codec_parameters(QPDF& doc, const QPDFObjectHandle& dict, std::size_t position) {
    auto parms = lookup_image_key(dict, "/DecodeParms", "/DP");
    if (!parms) return QPDFObjectHandle::newNull();
    QPDFObjectHandle value = resolve_object(doc, *parms);
    // An array may be shorter than the filter list: position 1 in an array of one entry gives
    // null, and the parm_ helpers then answer with their fallbacks.
    if (value.isArray())
        value = position < static_cast<std::size_t>(value.getArrayNItems())
                    ? resolve_object(doc, value.getArrayItem(static_cast<int>(position)))
                    : QPDFObjectHandle::newNull();
    return value.isDictionary() ? value : QPDFObjectHandle::newNull();
}

long long parm_integer(QPDFObjectHandle parms, const char* key, long long fallback) {
    if (!parms.isDictionary()) return fallback;
    QPDFObjectHandle value = parms.getKey(key);
    if (value.isInteger()) return value.getIntValue();
    // Clamped before the cast, because converting a double outside the range of long long is
    // undefined.
    if (value.isReal()) return static_cast<long long>(std::clamp(value.getNumericValue(), -1e15, 1e15));
    return fallback;
}

bool parm_bool(QPDFObjectHandle parms, const char* key, bool fallback) {
    if (!parms.isDictionary()) return fallback;
    QPDFObjectHandle value = parms.getKey(key);
    return value.isBool() ? value.getBoolValue() : fallback;
}

// Negative counts become 0 and oversized ones the largest 32-bit value: -5 gives 0, and 5000000000
// gives 4294967295.
std::uint32_t parm_count(const QPDFObjectHandle& parms, const char* key, std::uint32_t fallback) {
    const long long value = parm_integer(parms, key, fallback);
    return static_cast<std::uint32_t>(
        std::clamp<long long>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

FaxParameters fax_parameters(const QPDFObjectHandle& parms, std::uint32_t height) {
    FaxParameters fax;
    // The sign of /K selects the coding scheme, so clamping at -1 loses nothing: -4 and -1 mean
    // the same.
    fax.k = static_cast<int>(std::clamp<long long>(parm_integer(parms, "/K", 0), -1, 1 << 16));
    fax.columns = parm_count(parms, "/Columns", 1728);
    fax.rows = parm_count(parms, "/Rows", height);
    fax.end_of_block = parm_bool(parms, "/EndOfBlock", true);
    fax.end_of_line = parm_bool(parms, "/EndOfLine", false);
    fax.encoded_byte_align = parm_bool(parms, "/EncodedByteAlign", false);
    fax.black_is_1 = parm_bool(parms, "/BlackIs1", false);
    return fax;
}

// The global segments a JBIG2 image shares with others; none when they cannot be read, and the
// image is then decoded without them.
Bytes jbig2_globals(QPDF& doc, QPDFObjectHandle parms) {
    if (!parms.isDictionary()) return {};
    QPDFObjectHandle globals = resolve_object(doc, parms.getKey("/JBIG2Globals"));
    if (!globals.isStream()) return {};
    return decode_stream_data(globals).value_or(Bytes{});
}

// Call it with a name is_image_filter has accepted; whatever is not one of the three tested names
// comes out as Fax.
ImageCodec codec_of(const std::string& name) {
    if (name == "/DCTDecode") return ImageCodec::Jpeg;
    if (name == "/JPXDecode") return ImageCodec::Jpx;
    if (name == "/JBIG2Decode") return ImageCodec::Jbig2;
    return ImageCodec::Fax;
}

// Does the work of read_image_data and may throw, since qpdf reports damaged streams by exception;
// read_image_data turns that into an empty result. Size checks come first, so an image with
// impossible dimensions is refused before its data are touched.
std::optional<ImageData> read(QPDF& doc, QPDFObjectHandle stream,
                              const std::optional<QPDFObjectHandle>& resources) {
    if (!stream.isStream()) return std::nullopt;
    QPDFObjectHandle dict = stream.getDict();
    ImageData image;
    const auto width = dimension(dict, "/Width", "/W"), height = dimension(dict, "/Height", "/H");
    if (!width || !height || *width == 0 || *height == 0) return std::nullopt;
    // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
    if (std::uint64_t{*width} * *height > kMaxImageXObjectPixels) return std::nullopt;
    image.width = *width;
    image.height = *height;

    if (auto mask = lookup_image_key(dict, "/ImageMask", "/IM"); mask && mask->isBool())
        image.image_mask = mask->getBoolValue();
    // The depth used when the dictionary gives none. A stencil mask that states another depth
    // keeps it here and is refused in decode_samples.
    image.bits_per_component = image.image_mask ? 1 : 8;
    if (auto bits = lookup_image_key(dict, "/BitsPerComponent", "/BPC"); bits && bits->isNumber())
        image.bits_per_component = saturate_to_u32(static_cast<float>(bits->getNumericValue()));
    // Gray stands in when no colour space is named. color_space_given records the difference,
    // because decode_jpx_data then takes the colours from the data instead. A mask's own
    // /ColorSpace is ignored.
    image.color_space.kind = Kind::gray;
    if (!image.image_mask)
        if (auto space = lookup_image_key(dict, "/ColorSpace", "/CS")) {
            image.color_space = read_color_space(doc, *space, resources);
            image.color_space_given = true;
        }
    // An unreadable array becomes an empty one, which apply_decode treats as no mapping.
    if (auto decode = lookup_image_key(dict, "/Decode", "/D"))
        image.decode = read_number_array(doc, *decode).value_or(std::vector<float>{});

    const std::vector<std::string> names = filter_names(dict);
    // The last filter alone decides the codec. Other chains end in the general stream decoding
    // below and count as plain samples, as does a stream without filters.
    if (!names.empty() && is_image_filter(names.back())) {
        image.codec = codec_of(names.back());
        auto data = data_before_codec(doc, stream, names);
        if (!data) return std::nullopt;
        image.data = std::move(*data);
        const QPDFObjectHandle parms = codec_parameters(doc, dict, names.size() - 1);
        if (image.codec == ImageCodec::Jbig2) image.jbig2_globals = jbig2_globals(doc, parms);
        if (image.codec == ImageCodec::Fax) image.fax = fax_parameters(parms, image.height);
        return image;
    }
    if (names.empty()) {
        image.data = buffer_bytes(stream.getRawStreamData());
        return image;
    }
    // The limit passed here is the same one decode_samples applies to the size it expects.
    auto data = decode_stream_data(stream, static_cast<std::size_t>(kMaxImageSampleBytes));
    if (!data) return std::nullopt;
    image.data = std::move(*data);
    return image;
}

// Maps a stored byte linearly onto low..high and back to a byte. With low 1 and high 0 the image
// is inverted: 51 is 0.2, becomes 0.8 and gives 204. Results outside the range are clamped, so
// with low 0 and high 2 the value 200 gives 255.
std::uint8_t decode_byte(std::uint8_t value, float low, float high) {
    const float mapped = (low + (high - low) * (static_cast<float>(value) / 255.0f)) * 255.0f;
    return static_cast<std::uint8_t>(std::clamp(std::round(mapped), 0.0f, 255.0f));
}

std::optional<DecodedImage> decode_jpeg_data(ImageData& data) {
    // 8-bit pixels can only stand for gray or RGB colour; a JPEG of inks or of a special colour space
    // would change its look once written back under DeviceGray or DeviceRGB.
    const Kind kind = data.color_space.kind;
    if (data.image_mask || (kind != Kind::gray && kind != Kind::rgb)) return std::nullopt;
    const auto frame = read_jpeg_frame(data.data);
    // The frame header is enough to turn away a JPEG of four components before its pixels are
    // decoded.
    if (!frame || (frame->components != 1 && frame->components != 3)) return std::nullopt;
    auto image = decode_image(data.data);
    if (!image || image->format == PixelFormat::Rgba) return std::nullopt;
    // The mapping goes straight into the pixels, so out.decode is left unset; passing the array on
    // as well would have it applied twice.
    apply_decode(*image, data.decode);
    DecodedImage out;
    // Taken from the pixels decoded, not from the dictionary: a one-channel JPEG under an RGB
    // space comes out as gray.
    out.color_space.kind = image->format == PixelFormat::Gray ? Kind::gray : Kind::rgb;
    out.width = image->width;
    out.height = image->height;
    out.from_jpeg = true;
    out.pixels = std::move(*image);
    return out;
}

// One bit a pixel, one component: what JBIG2 and fax images become.
DecodedImage bilevel(ImageData& data, std::uint32_t width, std::uint32_t height, Bytes rows) {
    // Moves the colour space and decode array out of data. The array is handed on unapplied,
    // unlike the one of a JPEG.
    DecodedImage out;
    out.color_space = std::move(data.color_space);
    out.width = width;
    out.height = height;
    out.image_mask = data.image_mask;
    out.decode = std::move(data.decode);
    out.pixels = PackedSamples{1, 1, std::move(rows)};
    return out;
}

// What the JBIG2 decoder may hold: its page and a region or two of the size the dictionary claims,
// and room for symbol dictionaries.
std::size_t jbig2_memory(const ImageData& data) {
    // For 2480 by 3508 pixels a bitmap is 310 * 3508 = 1087480 bytes; four of them and the fixed 8
    // MiB allow 12738528 bytes.
    return (std::size_t{8} << 20) +
           4 * static_cast<std::size_t>(packed_row_bytes(1, 1, data.width) * data.height);
}

// JBIG2 draws a 1 bit black; a PDF image's 1 bit is white. A page wider or taller than the image's
// dictionary says is refused: readers draw the image at the dictionary's size, and a few bytes of
// page information can claim a page of a hundred million pixels.
std::optional<DecodedImage> decode_jbig2_data(ImageData& data) {
    auto bitmap = decode_jbig2(data.data, data.jbig2_globals, std::uint64_t{data.width} * data.height,
                               jbig2_memory(data));
    if (!bitmap || bitmap->width > data.width || bitmap->height > data.height) return std::nullopt;
    // Whole bytes are flipped, so the padding bits at a row's end change with the pixels.
    for (std::uint8_t& byte : bitmap->rows) byte = static_cast<std::uint8_t>(~byte);
    // A page smaller than the dictionary's size is accepted and keeps its own width and height in
    // the result.
    return bilevel(data, bitmap->width, bitmap->height, std::move(bitmap->rows));
}

// Whatever rows the data held, brought to the image's height with white rows and to the greater of
// its width and the decoder's columns with white pixels.
std::optional<DecodedImage> decode_fax_data(ImageData& data) {
    const FaxParameters& fax = data.fax;
    const std::uint32_t width = std::max(data.width, fax.columns);
    // Zero columns must be refused here, as in_row would be 0 and the loop below divides by it.
    if (fax.columns == 0 || std::uint64_t{width} * data.height > kMaxImageXObjectPixels) return std::nullopt;
    const Bytes decoded = decode_fax(data.data, fax, data.height);
    const std::uint8_t white = fax.black_is_1 ? 0x00 : 0xFF;
    const std::size_t in_row = (std::size_t{fax.columns} + 7) / 8, out_row = (std::size_t{width} + 7) / 8;
    // Filled with white beforehand, so rows the decoder did not deliver, and bytes to the right of
    // its columns, need no further work.
    Bytes rows(out_row * data.height, white);
    // Counts complete rows, so a trailing part of one is dropped. The bound comes from decoded
    // alone: the copy relies on decode_fax keeping to the data.height rows it is given as its
    // limit.
    for (std::size_t y = 0; y < decoded.size() / in_row; ++y) {
        std::copy_n(decoded.begin() + static_cast<std::ptrdiff_t>(y * in_row), in_row,
                    rows.begin() + static_cast<std::ptrdiff_t>(y * out_row));
        // The bits after the last column of the decoder's row, up to its byte's end, are white too.
        if (const unsigned tail = fax.columns % 8; tail != 0 && out_row > in_row) {
            std::uint8_t& last = rows[y * out_row + in_row - 1];
            // For 10 columns in an image 20 pixels wide, in_row is 2, out_row is 3 and tail is 2.
            // The mask is then 0x3F, the six bits after the tenth pixel, which are set or cleared
            // according to which bit value is white.
            const auto low = static_cast<std::uint8_t>(0xFF >> tail);
            last = static_cast<std::uint8_t>(white ? (last | low) : (last & ~low));
        }
    }
    return bilevel(data, width, data.height, std::move(rows));
}

// JPEG 2000 data carry their own colours when the dictionary names none (ISO 32000 8.9.5).
std::optional<DecodedImage> decode_jpx_data(ImageData& data) {
    // The factor four stands on both sides, so this refuses an image that would pass the limit
    // with a single component a pixel. The true component count is known after decoding and
    // checked then.
    if (data.image_mask || std::uint64_t{data.width} * data.height * 4 > 4 * kMaxJpxSamples)
        return std::nullopt;
    auto jpx = decode_jpx(data.data, kMaxJpxSamples);
    if (!jpx || std::uint64_t{jpx->width} * jpx->height * jpx->components > kMaxJpxSamples)
        return std::nullopt;
    ColorSpace space = std::move(data.color_space);
    if (!data.color_space_given) {
        space = ColorSpace{};
        // Two components without a given space are labelled RGB here and refused by the comparison
        // below, since 2 is not 3.
        space.kind = jpx->components == 1 ? Kind::gray : jpx->cmyk ? Kind::cmyk : Kind::rgb;
    }
    if (space.kind == Kind::unsupported || space.components() != jpx->components) return std::nullopt;
    DecodedImage out;
    out.color_space = std::move(space);
    // Width and height are those of the decoded data, which may differ from the dictionary's.
    out.width = jpx->width;
    out.height = jpx->height;
    out.pixels = PackedSamples{8, jpx->components, std::move(jpx->samples)};
    return out;
}

// Handles data that are already packed samples, checking that depth and component count make sense
// before trusting them to compute a size.
std::optional<DecodedImage> decode_samples(ImageData& data) {
    const std::uint32_t components = data.image_mask ? 1 : data.color_space.components();
    if (components == 0 || components > kMaxComponents) return std::nullopt;
    const std::uint32_t bits = data.bits_per_component;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return std::nullopt;
    if (data.image_mask && bits != 1) return std::nullopt;
    const std::uint64_t expected = packed_row_bytes(bits, components, data.width) * data.height;
    if (expected > kMaxImageSampleBytes) return std::nullopt;
    // Truncated data are filled up with zeros: 10 RGB pixels by 4 rows at 8 bits need 120 bytes,
    // so 100 bytes gain 20. It follows the limit check, so a huge claimed size is refused before
    // memory is taken for it. Surplus bytes stay.
    if (data.data.size() < expected) data.data.resize(static_cast<std::size_t>(expected), 0);
    DecodedImage out;
    out.color_space = std::move(data.color_space);
    out.width = data.width;
    out.height = data.height;
    out.image_mask = data.image_mask;
    out.decode = std::move(data.decode);
    out.pixels = PackedSamples{bits, components, std::move(data.data)};
    return out;
}

}  // namespace

// Rewrites the pixels in place through one table of 256 entries a channel. An array with fewer
// than two numbers a channel is ignored, and extra numbers are not read. The format must have at
// most three channels, the number of tables; decode_jpeg_data turns Rgba away before calling.
void apply_decode(Image& image, const std::vector<float>& decode) {
    const std::size_t n = channels(image.format);
    if (decode.size() < 2 * n) return;
    bool identity = true;
    for (std::size_t c = 0; c < n; ++c) identity = identity && decode[2 * c] == 0 && decode[2 * c + 1] == 1;
    if (identity) return;
    std::array<std::array<std::uint8_t, 256>, 3> tables{};
    for (std::size_t c = 0; c < n; ++c)
        for (int v = 0; v < 256; ++v)
            tables[c][v] = decode_byte(static_cast<std::uint8_t>(v), decode[2 * c], decode[2 * c + 1]);
    // Channels are interleaved, so i % n finds the table: in RGB, byte 4 is the green of the
    // second pixel.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = tables[i % n][image.pixels[i]];
}

// Estimates the decoded size from the dictionary's values without decoding. A JPEG of 1000 by 800
// pixels counts 2400000 bytes, even if it turns out gray, or 3200000 with a CMYK space. The fax
// case uses the same widened row as decode_fax_data.
std::uint64_t ImageData::decoded_bytes() const {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    switch (codec) {
    case ImageCodec::Jpeg: return (color_space.kind == Kind::cmyk ? 4 : 3) * pixels;  // RGB, or inks
    case ImageCodec::Jpx: return 5 * 4 * pixels;  // the decoder's four bytes a sample, then ours
    case ImageCodec::Jbig2: return packed_row_bytes(1, 1, width) * height;
    case ImageCodec::Fax: return packed_row_bytes(1, 1, std::max(width, fax.columns)) * height;
    case ImageCodec::Samples: break;
    }
    // A colour space reporting zero components still counts as one, so the estimate does not fall
    // to 0.
    const std::uint32_t components = image_mask ? 1 : std::max<std::uint32_t>(color_space.components(), 1);
    return packed_row_bytes(bits_per_component, components, width) * height;
}

// The full key wins when both are present. An exception from qpdf counts as a missing key, so
// callers go on with their defaults.
std::optional<QPDFObjectHandle> lookup_image_key(QPDFObjectHandle dict, std::string_view key,
                                                 std::string_view abbreviation) {
    try {
        if (!dict.isDictionary()) return std::nullopt;
        if (dict.hasKey(std::string(key))) return dict.getKey(std::string(key));
        if (dict.hasKey(std::string(abbreviation))) return dict.getKey(std::string(abbreviation));
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<ImageData> read_image_data(QPDF& doc, const QPDFObjectHandle& stream,
                                         const std::optional<QPDFObjectHandle>& resources) {
    try {
        return read(doc, stream, resources);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Takes data by value because the decoders empty it; a caller that needs its ImageData afterwards
// must pass a copy.
std::optional<DecodedImage> decode_image_data(ImageData data) {
    switch (data.codec) {
    case ImageCodec::Jpeg: return decode_jpeg_data(data);
    case ImageCodec::Jpx: return decode_jpx_data(data);
    case ImageCodec::Jbig2: return decode_jbig2_data(data);
    case ImageCodec::Fax: return decode_fax_data(data);
    case ImageCodec::Samples: break;
    }
    return decode_samples(data);
}

std::optional<DecodedImage> decode_image_xobject(QPDF& doc, const QPDFObjectHandle& stream,
                                                 const std::optional<QPDFObjectHandle>& resources) {
    auto data = read_image_data(doc, stream, resources);
    if (!data) return std::nullopt;
    return decode_image_data(std::move(*data));
}

// Takes the JPEGs that decode_jpeg_data refuses for their CMYK space and keeps the four inks as
// 8-bit samples instead of turning them into RGB. The decode array is passed on for the caller to
// apply.
std::optional<DecodedImage> decode_jpeg_inks_xobject(QPDF& doc, const QPDFObjectHandle& stream,
                                                     const std::optional<QPDFObjectHandle>& resources) {
    std::optional<ImageData> data = read_image_data(doc, stream, resources);
    if (!data || data->codec != ImageCodec::Jpeg || data->image_mask || data->color_space.kind != Kind::cmyk)
        return std::nullopt;
    Result<JpegInks> inks = decode_jpeg_inks(data->data);
    // The size must match the dictionary exactly, which makes it equivalent to report the
    // dictionary's width and height below.
    if (!inks || inks->width != data->width || inks->height != data->height) return std::nullopt;
    DecodedImage out;
    out.color_space = std::move(data->color_space);
    out.width = data->width;
    out.height = data->height;
    out.decode = std::move(data->decode);
    out.pixels = PackedSamples{8, 4, std::move(inks->samples)};
    return out;
}

}  // namespace qv
