/*
 * Decodes JPEG 2000 held in memory to interleaved 8-bit samples through OpenJPEG. decode_jpx gives
 * the library callbacks that read, skip and seek in one shared Source, checks the layout once from
 * the header and again after decoding, then scales the separate component planes to bytes and
 * weaves them together. Every failure gives nullopt, with the library's messages dropped.
 */
#include "imgcodec/pdf_codecs.hpp"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace qv {
namespace {

struct CodecFree {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamFree {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageFree {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// The bytes being read, for the stream's callbacks.
struct Source {
    ByteView data;
    // Stays at or below data.size() in all three callbacks, so the subtractions that give the
    // bytes left can't wrap.
    std::size_t at = 0;
};

OPJ_SIZE_T read_bytes(void* buffer, OPJ_SIZE_T size, void* user) {
    Source& source = *static_cast<Source*>(user);
    const std::size_t n = std::min<std::size_t>(size, source.data.size() - source.at);
    // OpenJPEG takes this value, not 0, as the end of the data.
    if (n == 0) return static_cast<OPJ_SIZE_T>(-1);
    std::memcpy(buffer, source.data.data() + source.at, n);
    source.at += n;
    return n;
}

OPJ_OFF_T skip_bytes(OPJ_OFF_T count, void* user) {
    Source& source = *static_cast<Source*>(user);
    if (count < 0) return -1;
    // A skip past the end stops there and reports the shorter distance: with 10 bytes left, a skip
    // of 25 moves 10.
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(count), source.data.size() - source.at);
    source.at += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL seek_to(OPJ_OFF_T offset, void* user) {
    Source& source = *static_cast<Source*>(user);
    // An offset equal to the size is valid; the next read then reports the end.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > source.data.size()) return OPJ_FALSE;
    source.at = static_cast<std::size_t>(offset);
    return OPJ_TRUE;
}

void quiet(const char*, void*) {}

bool is_jp2_file(ByteView data) {
    static constexpr std::uint8_t signature[] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};
    // The size is tested first because std::equal reads as many bytes as the signature has.
    return data.size() >= sizeof signature &&
           std::equal(std::begin(signature), std::end(signature), data.begin());
}

// The components must cover the image one sample a pixel each; colours stay as the file has them.
bool plain_layout(const opj_image_t& image, std::uint64_t max_pixels) {
    if (image.numcomps == 0 || image.numcomps > 4 || image.numcomps == 2) return false;
    if (image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC) return false;
    // Widened before subtracting, so each side is below 2^32 and the product fits 64 bits. A
    // reversed extent wraps, but is refused before the product is used.
    const std::uint64_t width = image.x1 - std::uint64_t{image.x0},
                        height = image.y1 - std::uint64_t{image.y0};
    if (image.x1 <= image.x0 || image.y1 <= image.y0 || width * height > max_pixels) return false;
    for (std::uint32_t c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        // A precision of 1 to 16 keeps the shifts in eight_bit valid and its divisor above zero.
        if (comp.dx != 1 || comp.dy != 1 || comp.prec == 0 || comp.prec > 16) return false;
    }
    // Four components pass only as declared CMYK, so RGB with alpha is refused.
    return image.numcomps != 4 || image.color_space == OPJ_CLRSPC_CMYK;
}

// Scales a sample to 0..255, rounding to nearest: 12-bit 2048 gives (2048 * 255 + 2047) / 4095 =
// 128. Signed samples are first shifted up by half the range, so a signed 8-bit -128 becomes 0.
// The clamp catches decoded values outside the declared precision.
std::uint8_t eight_bit(OPJ_INT32 value, const opj_image_comp_t& comp) {
    const std::int64_t top = (std::int64_t{1} << comp.prec) - 1;
    std::int64_t v = value;
    if (comp.sgnd) v += std::int64_t{1} << (comp.prec - 1);
    v = std::clamp<std::int64_t>(v, 0, top);
    return static_cast<std::uint8_t>((v * 255 + top / 2) / top);
}

}  // namespace

std::optional<JpxImage> decode_jpx(ByteView data, std::uint64_t max_pixels) {
    // Declared before the stream, which keeps a pointer to it, so it is destroyed after the
    // stream.
    Source source{data};
    std::unique_ptr<opj_codec_t, CodecFree> codec(
        opj_create_decompress(is_jp2_file(data) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    std::unique_ptr<opj_stream_t, StreamFree> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
    if (!codec || !stream) return std::nullopt;
    opj_set_error_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_info_handler(codec.get(), quiet, nullptr);
    // No free function is given, since the source is a local.
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), data.size());
    opj_stream_set_read_function(stream.get(), read_bytes);
    opj_stream_set_skip_function(stream.get(), skip_bytes);
    opj_stream_set_seek_function(stream.get(), seek_to);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) return std::nullopt;

    opj_image_t* header = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &header)) return std::nullopt;
    std::unique_ptr<opj_image_t, ImageFree> image(header);
    // Must precede opj_decode, which allocates the planes: a header claiming too many pixels is
    // refused here.
    if (!plain_layout(*image, max_pixels)) return std::nullopt;
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return std::nullopt;
    // The palette of a JP2 file is applied while decoding, so the components may have changed.
    if (!plain_layout(*image, max_pixels)) return std::nullopt;

    JpxImage out;
    out.width = image->x1 - image->x0;
    out.height = image->y1 - image->y0;
    out.components = image->numcomps;
    out.cmyk = image->color_space == OPJ_CLRSPC_CMYK;
    const std::size_t pixels = std::size_t{out.width} * out.height;
    // The loops below index each plane as width * height samples, so a missing or differently
    // sized plane must fail first.
    for (std::uint32_t c = 0; c < out.components; ++c)
        if (!image->comps[c].data || image->comps[c].w != out.width || image->comps[c].h != out.height)
            return std::nullopt;
    out.samples.resize(pixels * out.components);
    for (std::uint32_t c = 0; c < out.components; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        // Component c of pixel i lands at i * components + c: the green of RGB pixel 2 goes to 7.
        for (std::size_t i = 0; i < pixels; ++i)
            out.samples[i * out.components + c] = eight_bit(comp.data[i], comp);
    }
    return out;
}

}  // namespace qv
