// TIFF through libtiff, reading from memory; only the first page (directory) is decoded.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "imgcodec/codecs.hpp"

namespace qv {
namespace {

// The state that libtiff hands back to the callbacks below. The view does not own its bytes, so
// they must outlive the open TIFF. The position may lie past the end after a seek.
struct MemoryFile {
    ByteView bytes;
    toff_t position = 0;
};

tsize_t read_proc(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    // Testing the position first keeps the subtraction below from wrapping; a read at or past the
    // end gives 0 bytes.
    if (size <= 0 || file->position >= file->bytes.size()) return 0;
    const auto count = std::min<toff_t>(static_cast<toff_t>(size), file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return static_cast<tsize_t>(count);
}

// The file is opened for reading only, so a write reports failure.
tsize_t write_proc(thandle_t, tdata_t, tsize_t) {
    return -1;
}

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    // The offset is unsigned, so a backward seek arrives as a huge number and the addition wraps
    // to the right place: from 100, an offset of -8 gives 92. The result is not clamped, as
    // read_proc deals with positions past the end.
    toff_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->bytes.size() : 0;
    file->position = base + offset;
    return file->position;
}

int close_proc(thandle_t) {
    return 0;
}

toff_t size_proc(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes.size();
}

// 0 says that the file cannot be mapped, so libtiff goes through read_proc instead.
int map_proc(thandle_t, tdata_t*, toff_t*) {
    return 0;
}

void unmap_proc(thandle_t, tdata_t, toff_t) {}

// libtiff's messages go to the decode that caused them, not to stderr; the first error is kept.
int on_tiff_error(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto* message = static_cast<std::string*>(user);
    // Later errors are often consequences of the first, so they do not replace it.
    if (message->empty()) {
        // Longer messages are cut at 511 characters.
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        *message = text;
    }
    // A non-zero result tells libtiff that the message was handled, so its global handler is not
    // called.
    return 1;
}

int on_tiff_warning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

Result<Image> codec::decode_tiff(ByteView bytes) {
    // The file, the message and the options are declared before the TIFF handle, so they are
    // destroyed after it and the callbacks can still use them while it closes.
    MemoryFile file{bytes};
    std::string message;
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_tiff_error, &message);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_tiff_warning, nullptr);
    // Caps a single allocation inside libtiff at four bytes for each pixel of the largest picture,
    // so a damaged count cannot ask for more.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxImagePixels * 4));
    // The m in the mode turns memory mapping off.
    std::unique_ptr<TIFF, TiffClose> tiff(TIFFClientOpenExt("image", "rm", &file, read_proc, write_proc,
                                                            seek_proc, close_proc, size_proc, map_proc,
                                                            unmap_proc, options.get()));
    if (!tiff) return fail(EngineError::image(message.empty() ? "not a readable TIFF file" : message));

    std::uint32_t width = 0, height = 0;
    // These starting values stand where libtiff has nothing to report for a tag.
    std::uint16_t samples = 1, extra_count = 0, photometric = PHOTOMETRIC_RGB,
                  orientation = ORIENTATION_TOPLEFT;
    std::uint16_t* extra = nullptr;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    // Values outside 1 to 8 are read as already upright, because the orientation is passed on to
    // libtiff below.
    if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT)
        orientation = ORIENTATION_TOPLEFT;
    // Comes before the raster is reserved, as the sides are only claims from the file.
    QV_TRY(check_image_size(width, height));

    Image rgba = QV_TRY(make_image(width, height, PixelFormat::Rgba));
    // The raster holds R, G, B, A bytes per pixel in memory order, rows as stored: libtiff flips a
    // raster whose orientation differs from the one asked for, and turning it upright is
    // decode_image's part, as for the other formats.
    if (TIFFReadRGBAImageOriented(tiff.get(), width, height,
                                  reinterpret_cast<std::uint32_t*>(rgba.pixels.data()), orientation, 0) == 0)
        return fail(EngineError::image(message.empty() ? "damaged TIFF file" : message));

    if (extra_count > 0) {
        // libtiff's RGBA raster is premultiplied, also for files that store unassociated alpha.
        for (std::size_t i = 0; i < rgba.pixels.size(); i += 4) {
            const unsigned alpha = rgba.pixels[i + 3];
            // At 0 there is no colour left to recover and the division would fail; at 255 the
            // colour is already right.
            if (alpha == 0 || alpha == 255) continue;
            // Divides the alpha out again, rounding to nearest: 50 at alpha 128 gives (50 * 255 +
            // 64) / 128 = 100. The cap is for colours above their alpha, where 200 at alpha 100
            // would give 510.
            for (std::size_t c = 0; c < 3; ++c)
                rgba.pixels[i + c] = static_cast<std::uint8_t>(
                    std::min(255U, (rgba.pixels[i + c] * 255U + alpha / 2) / alpha));
        }
        return rgba;
    }
    // One sample alone does not mean gray, since a palette picture has one too and its colours
    // need RGB. Where white is stored as 0, libtiff has already inverted the values in the raster.
    const bool gray =
        samples == 1 && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
    Image out = QV_TRY(make_image(width, height, gray ? PixelFormat::Gray : PixelFormat::Rgb));
    const std::size_t n = channels(out.format);
    const std::size_t count = std::size_t{width} * height;
    // Takes the first n of each four bytes. In a gray picture R, G and B are equal, so the first
    // is enough.
    for (std::size_t i = 0; i < count; ++i) std::memcpy(&out.pixels[i * n], &rgba.pixels[i * 4], n);
    return out;
}

}  // namespace qv
