// JPEG through libjpeg. Its errors are longjmp: every object with a destructor lives in the caller
// of the function that calls setjmp, so the jump skips none.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <memory>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <jerror.h>

#include "imgcodec/codecs.hpp"
#include "imgcodec/decode.hpp"
#include "imgcodec/encode.hpp"
#include "imgcodec/transform.hpp"

namespace qv {
namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_jpeg_error(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// A file that ends before its image does decodes with a gray remainder; that is a damaged file, not
// a picture, so it fails like one. Other warnings (stray bytes between markers) are harmless.
void on_jpeg_message(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) on_jpeg_error(info);
}

void install_errors(JpegErrors& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_jpeg_error;
    errors.manager.emit_message = on_jpeg_message;
    errors.message[0] = 0;
}

// One decode: the header, then `prepare` checks the size and sizes the pixels, then the scanlines.
struct JpegDecode {
    ByteView bytes;
    Image* image = nullptr;
    bool adobe_cmyk_inverted = false;
    std::string error;
};

bool run_jpeg_decode(JpegDecode& job, Status (*prepare)(JpegDecode&, const jpeg_decompress_struct&)) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    install_errors(errors);
    info.err = &errors.manager;
    if (setjmp(errors.jump) != 0) {
        job.error = errors.message[0] != 0 ? errors.message : "damaged JPEG file";
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        info.out_color_space = JCS_CMYK;
        job.adobe_cmyk_inverted = info.saw_Adobe_marker != 0;
    } else if (info.num_components == 1) {
        info.out_color_space = JCS_GRAYSCALE;
    } else {
        info.out_color_space = JCS_RGB;
    }
    if (Status ready = prepare(job, info); !ready) {
        job.error = ready.error().detail;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    const std::size_t stride =
        std::size_t{info.output_width} * static_cast<std::size_t>(info.output_components);
    if (stride * info.output_height > job.image->pixels.size()) {
        job.error = "the JPEG frame does not match its header";
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = job.image->pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

Status prepare_pixels(JpegDecode& job, const jpeg_decompress_struct& info) {
    QV_TRY(codec::check_image_size(info.image_width, info.image_height));
    const std::size_t components = info.out_color_space == JCS_CMYK  ? 4
                                   : info.out_color_space == JCS_RGB ? 3
                                                                     : 1;
    job.image->width = info.image_width;
    job.image->height = info.image_height;
    job.image->format = components == 1 ? PixelFormat::Gray : PixelFormat::Rgb;
    job.image->pixels.resize(std::size_t{info.image_width} * info.image_height * components);
    return {};
}

// CMYK samples to RGB in place; Adobe's files store the inks inverted.
void cmyk_to_rgb(Image& image, bool inverted) {
    const std::size_t count = std::size_t{image.width} * image.height;
    Bytes& px = image.pixels;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned c = px[4 * i], m = px[4 * i + 1], y = px[4 * i + 2], k = px[4 * i + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        px[3 * i] = static_cast<std::uint8_t>(c * k / 255);
        px[3 * i + 1] = static_cast<std::uint8_t>(m * k / 255);
        px[3 * i + 2] = static_cast<std::uint8_t>(y * k / 255);
    }
    px.resize(count * 3);
}

// What one encode writes: rows of `components` samples a pixel, gray, RGB or CMYK.
struct JpegEncode {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0, height = 0;
    int components = 3;
    int quality = 75;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::string error;
};

bool run_jpeg_encode(JpegEncode& job) {
    jpeg_compress_struct info{};
    JpegErrors errors{};
    install_errors(errors);
    info.err = &errors.manager;
    if (setjmp(errors.jump) != 0) {
        job.error = errors.message[0] != 0 ? errors.message : "JPEG encoding failed";
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &job.out, &job.size);
    info.image_width = job.width;
    info.image_height = job.height;
    info.input_components = job.components;
    info.in_color_space = job.components == 1 ? JCS_GRAYSCALE : job.components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    // Inks are stored as YCCK, which compresses as YCbCr does, under the Adobe marker that says so.
    if (job.components == 4) jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, job.quality, TRUE);
    // Both cost nothing in quality: Huffman tables fitted to the picture and progressive scans each
    // take some tenths off the size of a photograph.
    info.optimize_coding = TRUE;
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t{job.width} * static_cast<std::size_t>(job.components);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes rows as non-const but does not write to them.
        auto* row = const_cast<JSAMPLE*>(job.pixels + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

std::uint16_t read_u16(const std::uint8_t* p, bool little) {
    return little ? static_cast<std::uint16_t>(p[0] | p[1] << 8)
                  : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

}  // namespace

Result<Image> codec::decode_jpeg(ByteView bytes) {
    Image image;
    JpegDecode job{bytes, &image, false, {}};
    if (!run_jpeg_decode(job, prepare_pixels)) return fail(EngineError::image(job.error));
    if (image.pixels.size() == std::size_t{image.width} * image.height * 4)
        cmyk_to_rgb(image, job.adobe_cmyk_inverted);
    return image;
}

Result<JpegInks> decode_jpeg_inks(ByteView bytes) {
    Image image;
    JpegDecode job{bytes, &image, false, {}};
    if (!run_jpeg_decode(job, prepare_pixels)) return fail(EngineError::image(job.error));
    if (image.pixels.size() != std::size_t{image.width} * image.height * 4)
        return fail(EngineError::image("the JPEG holds no inks"));
    return JpegInks{image.width, image.height, std::move(image.pixels)};
}

namespace {

// Whether the segments from `at` on reach a scan header with image data after it, before the end of
// the image or of the bytes: a file of headers alone embeds as a picture that no reader can draw.
bool scan_follows(ByteView bytes, std::size_t at) {
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) return false;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9) return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        const std::size_t length = read_u16(bytes.data() + at + 2, false);
        if (length < 2 || at + 2 + length > bytes.size()) return false;
        at += 2 + length;
        if (marker == 0xDA)
            return at < bytes.size() &&
                   !(bytes[at] == 0xFF && at + 1 < bytes.size() && bytes[at + 1] == 0xD9);
    }
    return false;
}

}  // namespace

std::optional<JpegFrame> read_jpeg_frame(ByteView bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame
        const std::size_t length = read_u16(bytes.data() + at + 2, false);
        if (length < 2 || at + 2 + length > bytes.size()) return std::nullopt;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 8) return std::nullopt;
            const std::uint8_t* sof = bytes.data() + at + 4;
            JpegFrame result;
            result.height = read_u16(sof + 1, false);
            result.width = read_u16(sof + 3, false);
            result.components = sof[5];
            // 12-bit samples (allowed by SOF1 and SOF2) are not what a PDF's 8 bits per component say.
            result.baseline_or_progressive =
                (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) && sof[0] == 8;
            result.has_scan = scan_follows(bytes, at + 2 + length);
            return result;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

Result<Bytes> encode_jpeg(const Image& image, int quality) {
    QV_TRY(codec::check_image_size(image.width, image.height));
    const Image flat = image.has_alpha() ? convert_image(image, PixelFormat::Rgb) : Image{};
    const Image& written = image.has_alpha() ? flat : image;
    JpegEncode job;
    job.pixels = written.pixels.data();
    job.width = written.width;
    job.height = written.height;
    job.components = written.format == PixelFormat::Gray ? 1 : 3;
    job.quality = std::clamp(quality, 1, 100);
    const bool done = run_jpeg_encode(job);
    std::unique_ptr<unsigned char, decltype(&std::free)> buffer(job.out, &std::free);
    if (!done) return fail(EngineError::image(job.error));
    return Bytes(job.out, job.out + job.size);
}

Result<Bytes> encode_jpeg_inks(const JpegInks& inks, int quality) {
    QV_TRY(codec::check_image_size(inks.width, inks.height));
    if (inks.samples.size() != std::size_t{inks.width} * inks.height * 4)
        return fail(EngineError::image("the inks do not fill the image"));
    JpegEncode job;
    job.pixels = inks.samples.data();
    job.width = inks.width;
    job.height = inks.height;
    job.components = 4;
    job.quality = std::clamp(quality, 1, 100);
    const bool done = run_jpeg_encode(job);
    std::unique_ptr<unsigned char, decltype(&std::free)> buffer(job.out, &std::free);
    if (!done) return fail(EngineError::image(job.error));
    return Bytes(job.out, job.out + job.size);
}

}  // namespace qv
