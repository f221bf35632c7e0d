// WebP through libwebp; an animation gives its first frame, composed on its canvas.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "imgcodec/codecs.hpp"

namespace qv {
namespace {

// libwebp hands out the demuxer through its C API, so its own delete call has to release it, and
// unique_ptr makes that happen on each early return.
struct DemuxFree {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

struct AnimDecoderFree {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Learns the canvas size from a demuxer, then has the animation decoder compose the first frame
// and copies that into an image of its own.
Result<Image> first_frame(ByteView bytes) {
    WebPAnimDecoderOptions options;
    if (WebPAnimDecoderOptionsInit(&options) == 0)
        return fail(EngineError::image("WebP decoder unavailable"));
    // Four bytes a pixel, the layout of the Rgba image the frame is copied into below; the two
    // must change together.
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // This only points at the caller's bytes, which must therefore outlive the demuxer and the
    // decoder.
    const WebPData data{bytes.data(), bytes.size()};
    // The animation decoder allocates its canvas at once, so the canvas size is checked first.
    {
        std::unique_ptr<WebPDemuxer, DemuxFree> demux(WebPDemuxPartial(&data, nullptr));
        if (!demux) return fail(EngineError::image("damaged WebP animation"));
        QV_TRY(codec::check_image_size(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH),
                                       WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT)));
    }
    std::unique_ptr<WebPAnimDecoder, AnimDecoderFree> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) return fail(EngineError::image("damaged WebP animation"));
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(decoder.get(), &info) == 0)
        return fail(EngineError::image("damaged WebP animation"));
    Image image = QV_TRY(codec::make_image(info.canvas_width, info.canvas_height, PixelFormat::Rgba));
    // Will point into a buffer the decoder owns, so the pixels must be copied out before the
    // decoder is destroyed on return.
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) == 0 || frame == nullptr)
        return fail(EngineError::image("damaged WebP animation"));
    // The length comes from the image, so its buffer must match the packed canvas: 100 by 50
    // pixels take 20000 bytes.
    std::memcpy(image.pixels.data(), frame, image.pixels.size());
    return image;
}

}  // namespace

Result<Image> codec::decode_webp(ByteView bytes) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
        return fail(EngineError::image("not a readable WebP file"));
    // The one-shot calls below decode still images only, so animations branch off here.
    if (features.has_animation != 0) return first_frame(bytes);
    QV_TRY(check_image_size(static_cast<std::uint64_t>(features.width),
                            static_cast<std::uint64_t>(features.height)));
    const PixelFormat format = features.has_alpha != 0 ? PixelFormat::Rgba : PixelFormat::Rgb;
    Image image = QV_TRY(make_image(static_cast<std::uint64_t>(features.width),
                                    static_cast<std::uint64_t>(features.height), format));
    const auto stride = static_cast<int>(image.row_bytes());
    // Both calls write straight into the image's buffer and return null for damaged data or a
    // buffer too small.
    const std::uint8_t* done =
        format == PixelFormat::Rgba
            ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(), stride)
            : WebPDecodeRGBInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(), stride);
    if (done == nullptr) return fail(EngineError::image("damaged WebP file"));
    return image;
}

}  // namespace qv
