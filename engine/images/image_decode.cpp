#include "images/image_decode.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include <qpdf/Buffer.hh>

#include "imgcodec/decode.hpp"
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
    if (names.size() == 1) return buffer_bytes(stream.getRawStreamData());
    QPDFObjectHandle filters = QPDFObjectHandle::newArray();
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        filters.appendItem(QPDFObjectHandle::newName(names[i]));
    QPDFObjectHandle copy = QPDFObjectHandle::newStream(&doc);
    copy.replaceStreamData(stream.getRawStreamData(), filters, QPDFObjectHandle::newNull());
    auto decoded = decode_stream_data(copy);
    copy.replaceStreamData("", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

std::optional<ImageData> read(QPDF& doc, QPDFObjectHandle stream,
                              const std::optional<QPDFObjectHandle>& resources) {
    if (!stream.isStream()) return std::nullopt;
    QPDFObjectHandle dict = stream.getDict();
    ImageData image;
    const auto width = dimension(dict, "/Width", "/W"), height = dimension(dict, "/Height", "/H");
    if (!width || !height || *width == 0 || *height == 0) return std::nullopt;
    if (std::uint64_t{*width} * *height > kMaxImageXObjectPixels) return std::nullopt;
    image.width = *width;
    image.height = *height;

    if (auto mask = lookup_image_key(dict, "/ImageMask", "/IM"); mask && mask->isBool())
        image.image_mask = mask->getBoolValue();
    image.bits_per_component = image.image_mask ? 1 : 8;
    if (auto bits = lookup_image_key(dict, "/BitsPerComponent", "/BPC"); bits && bits->isNumber())
        image.bits_per_component = saturate_to_u32(static_cast<float>(bits->getNumericValue()));
    image.color_space.kind = Kind::gray;
    if (!image.image_mask)
        if (auto space = lookup_image_key(dict, "/ColorSpace", "/CS"))
            image.color_space = read_color_space(doc, *space, resources);
    if (auto decode = lookup_image_key(dict, "/Decode", "/D"))
        image.decode = read_number_array(doc, *decode).value_or(std::vector<float>{});

    const std::vector<std::string> names = filter_names(dict);
    if (!names.empty() && is_image_filter(names.back())) {
        if (names.back() != "/DCTDecode") return std::nullopt;
        image.codec = ImageCodec::Jpeg;
        auto data = data_before_codec(doc, stream, names);
        if (!data) return std::nullopt;
        image.data = std::move(*data);
        return image;
    }
    if (names.empty()) {
        image.data = buffer_bytes(stream.getRawStreamData());
        return image;
    }
    auto data = decode_stream_data(stream, static_cast<std::size_t>(kMaxImageSampleBytes));
    if (!data) return std::nullopt;
    image.data = std::move(*data);
    return image;
}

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
    if (!frame || (frame->components != 1 && frame->components != 3)) return std::nullopt;
    auto image = decode_image(data.data);
    if (!image || image->format == PixelFormat::Rgba) return std::nullopt;
    apply_decode(*image, data.decode);
    DecodedImage out;
    out.color_space.kind = image->format == PixelFormat::Gray ? Kind::gray : Kind::rgb;
    out.width = image->width;
    out.height = image->height;
    out.from_jpeg = true;
    out.pixels = std::move(*image);
    return out;
}

std::optional<DecodedImage> decode_samples(ImageData& data) {
    const std::uint32_t components = data.image_mask ? 1 : data.color_space.components();
    if (components == 0 || components > kMaxComponents) return std::nullopt;
    const std::uint32_t bits = data.bits_per_component;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return std::nullopt;
    if (data.image_mask && bits != 1) return std::nullopt;
    const std::uint64_t expected = packed_row_bytes(bits, components, data.width) * data.height;
    if (expected > kMaxImageSampleBytes) return std::nullopt;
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
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = tables[i % n][image.pixels[i]];
}

std::uint64_t ImageData::decoded_bytes() const {
    const std::uint64_t per_pixel = codec == ImageCodec::Jpeg ? 3 : 0;
    if (per_pixel != 0) return per_pixel * width * height;
    const std::uint32_t components = image_mask ? 1 : std::max<std::uint32_t>(color_space.components(), 1);
    return packed_row_bytes(bits_per_component, components, width) * height;
}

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

std::optional<DecodedImage> decode_image_data(ImageData data) {
    return data.codec == ImageCodec::Jpeg ? decode_jpeg_data(data) : decode_samples(data);
}

std::optional<DecodedImage> decode_image_xobject(QPDF& doc, const QPDFObjectHandle& stream,
                                                 const std::optional<QPDFObjectHandle>& resources) {
    auto data = read_image_data(doc, stream, resources);
    if (!data) return std::nullopt;
    return decode_image_data(std::move(*data));
}

}  // namespace qv
