#include "images/recompress.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <future>
#include <limits>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "images/image_decode.hpp"
#include "images/image_encode.hpp"
#include "images/resample.hpp"
#include "imgcodec/decode.hpp"
#include "imgcodec/encode.hpp"
#include "pdf/objects.hpp"
#include "pdf/qpdf_guard.hpp"

namespace qv {
namespace {

// Images that fit their box and have fewer pixels than this are not worth re-encoding.
constexpr std::uint64_t kMinPixelsToReencode = 250'000;

// Decoded images held at once stay under this, whatever the number of cores (one image always goes).
constexpr std::uint64_t kMaxBytesInFlight = std::uint64_t{1} << 30;

// One image taken out of the document for the workers.
struct Job {
    ObjectId id;
    ImageData data;
    std::uint64_t stored_bytes = 0;  // its data as they stand in the document, still encoded
};

struct Outcome {
    ObjectId id;
    DecodedImage shape;  // the new image's size and form, without its pixels
    Bytes jpeg;
};

// What an image's dictionary is written from once it is JPEG data of this size and form.
DecodedImage shape_of(std::uint32_t width, std::uint32_t height, ImagePixels form) {
    DecodedImage shape;
    shape.width = width;
    shape.height = height;
    shape.from_jpeg = true;
    shape.pixels = std::move(form);
    return shape;
}

bool is_ink_jpeg(const ImageData& data) {
    return data.codec == ImageCodec::Jpeg && !data.image_mask &&
           data.color_space.kind == ColorSpace::Kind::cmyk;
}

// A JPEG of four inks stays one, downsampled in its own samples under its own colour space and
// /Decode: turned into RGB it would show other colours than the inks do. Only an oversize one comes
// here, since a JPEG that fits is left as it is.
std::optional<Outcome> work_on_inks(Job job, PixelBox box, int quality) {
    Result<JpegInks> inks = decode_jpeg_inks(job.data.data);
    if (!inks || inks->width != job.data.width || inks->height != job.data.height) return std::nullopt;
    const PixelBox size = fitted_size(inks->width, inks->height, box);
    // Four channels filtered each alone, as the resampler treats an alpha channel.
    const Image resampled = lanczos_resample(
        {inks->width, inks->height, PixelFormat::Rgba, std::move(inks->samples)}, size.width, size.height);
    auto jpeg = encode_jpeg_inks({resampled.width, resampled.height, resampled.pixels}, quality);
    if (!jpeg) return std::nullopt;
    // Packed samples keep the dictionary's colour space and /Decode.
    return Outcome{job.id, shape_of(resampled.width, resampled.height, PackedSamples{8, 4, {}}),
                   std::move(*jpeg)};
}

// The 8-bit image the recompression works on, or none for what it leaves alone.
std::optional<Image> eight_bit_image(DecodedImage decoded) {
    if (Image* pixels = std::get_if<Image>(&decoded.pixels)) return std::move(*pixels);
    PackedSamples& packed = std::get<PackedSamples>(decoded.pixels);
    if (packed.bits_per_component != 8) return std::nullopt;
    const ColorSpace::Kind kind = decoded.color_space.kind;
    if (kind != ColorSpace::Kind::gray && kind != ColorSpace::Kind::rgb) return std::nullopt;
    const PixelFormat format = kind == ColorSpace::Kind::gray ? PixelFormat::Gray : PixelFormat::Rgb;
    Image image{decoded.width, decoded.height, format, std::move(packed.samples)};
    const std::size_t size = image.row_bytes() * image.height;
    if (image.pixels.size() < size) return std::nullopt;
    image.pixels.resize(size);
    apply_decode(image, decoded.decode);
    return image;
}

std::optional<Outcome> work(Job job, PixelBox box, int quality) {
    if (is_ink_jpeg(job.data)) return work_on_inks(std::move(job), box, quality);
    auto decoded = decode_image_data(std::move(job.data));
    if (!decoded) return std::nullopt;
    // A JPEG's own size may differ from what its dictionary claims; the pixels decide.
    const bool from_jpeg = decoded->from_jpeg;
    auto image = eight_bit_image(std::move(*decoded));
    if (!image) return std::nullopt;
    const bool oversize = image->width > box.width || image->height > box.height;
    if (!oversize && (from_jpeg || std::uint64_t{image->width} * image->height < kMinPixelsToReencode))
        return std::nullopt;
    if (oversize) {
        const PixelBox size = fitted_size(image->width, image->height, box);
        *image = lanczos_resample(*image, size.width, size.height);
    }
    auto jpeg = encode_jpeg(*image, quality);
    if (!jpeg) return std::nullopt;
    if (!oversize && jpeg->size() >= job.stored_bytes) return std::nullopt;
    image->pixels = {};
    const std::uint32_t width = image->width, height = image->height;
    return Outcome{job.id, shape_of(width, height, std::move(*image)), std::move(*jpeg)};
}

// The streams the saved file will hold: those the trailer reaches. Objects the build left behind
// (images replaced by gray copies, dropped annotations) are not worth the work.
std::vector<QPDFObjectHandle> reachable_streams(QPDF& doc) {
    std::vector<QPDFObjectHandle> streams;
    std::set<ObjectId> seen;
    std::vector<QPDFObjectHandle> pending{doc.getTrailer()};
    while (!pending.empty()) {
        QPDFObjectHandle object = pending.back();
        pending.pop_back();
        if (object.isIndirect() && !seen.insert(object.getObjGen()).second) continue;
        if (object.isStream()) {
            streams.push_back(object);
            object = object.getDict();
        }
        if (object.isArray()) {
            for (const QPDFObjectHandle& item : object.getArrayAsVector()) pending.push_back(item);
        } else if (object.isDictionary()) {
            for (auto& [key, value] : object.ditems()) pending.push_back(value);
        }
    }
    std::sort(streams.begin(), streams.end(), [](const QPDFObjectHandle& a, const QPDFObjectHandle& b) {
        return a.getObjGen() < b.getObjGen();
    });
    return streams;
}

std::set<ObjectId> soft_mask_targets(const std::vector<QPDFObjectHandle>& objects) {
    std::set<ObjectId> targets;
    for (QPDFObjectHandle object : objects) {
        if (!object.isStream()) continue;
        QPDFObjectHandle mask = object.getDict().getKey("/SMask");
        if (mask.isIndirect()) targets.insert(mask.getObjGen());
    }
    return targets;
}

std::uint64_t stored_size(QPDFObjectHandle stream) {
    QPDFObjectHandle length = stream.getDict().getKey("/Length");
    if (length.isInteger() && length.getIntValue() >= 0)
        return static_cast<std::uint64_t>(length.getIntValue());
    return stream.getRawStreamData()->getSize();
}

// The image's data, when nothing rules it out before decoding.
std::optional<Job> take_job(QPDF& doc, QPDFObjectHandle stream, const std::set<ObjectId>& masks,
                            PixelBox box) {
    QPDFObjectHandle dict = stream.getDict();
    if (!dict.getKey("/Subtype").isNameAndEquals("/Image") || masks.contains(stream.getObjGen()))
        return std::nullopt;
    if (dict.hasKey("/SMask") || dict.hasKey("/Mask")) return std::nullopt;
    QPDFObjectHandle mask = dict.getKey("/ImageMask");
    if (mask.isBool() && mask.getBoolValue()) return std::nullopt;
    Job job;
    job.id = stream.getObjGen();
    auto data = read_image_data(doc, stream);
    if (!data) return std::nullopt;
    const bool oversize = data->width > box.width || data->height > box.height;
    const bool small = std::uint64_t{data->width} * data->height < kMinPixelsToReencode;
    if (!oversize && (data->codec == ImageCodec::Jpeg || small)) return std::nullopt;
    if (data->codec == ImageCodec::Samples && data->bits_per_component != 8) return std::nullopt;
    if (data->codec == ImageCodec::Jbig2 || data->codec == ImageCodec::Fax) return std::nullopt;  // 1 bit
    job.stored_bytes = stored_size(stream);
    job.data = std::move(*data);
    return job;
}

void put_back(QPDF& doc, Outcome outcome) {
    QPDFObjectHandle stream = doc.getObject(outcome.id);
    if (!stream.isStream()) return;
    StreamDraft draft{image_dictionary(stream.getDict(), outcome.shape), std::move(outcome.jpeg)};
    draft.dict.replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
    replace_stream(stream, std::move(draft));
}

// Runs the jobs on the workers, a window of them at a time, and puts each result back on this
// thread, in order.
class Pipeline {
  public:
    Pipeline(QPDF& doc, PixelBox box, int quality)
        : doc_(doc),
          box_(box),
          quality_(quality),
          max_jobs_(std::max<std::size_t>(1, std::thread::hardware_concurrency())) {}

    void submit(Job job) {
        const std::uint64_t bytes = job.data.decoded_bytes() + job.data.data.size();
        while (!running_.empty() && (running_.size() >= max_jobs_ || bytes_ + bytes > kMaxBytesInFlight))
            finish_oldest();
        bytes_ += bytes;
        try {
            running_.push_back({std::async(std::launch::async, work, std::move(job), box_, quality_), bytes});
        } catch (const std::exception&) {
            // No thread to be had: this one does the work.
            std::promise<std::optional<Outcome>> done;
            done.set_value(work(std::move(job), box_, quality_));
            running_.push_back({done.get_future(), bytes});
        }
    }

    std::size_t finish() {
        while (!running_.empty()) finish_oldest();
        return replaced_;
    }

  private:
    struct Running {
        std::future<std::optional<Outcome>> result;
        std::uint64_t bytes;
    };

    void finish_oldest() {
        Running oldest = std::move(running_.front());
        running_.pop_front();
        bytes_ -= oldest.bytes;
        // A worker that failed, or an image that cannot be put back, leaves that image as it was.
        const auto take = [&] {
            auto outcome = oldest.result.get();
            if (!outcome) return false;
            put_back(doc_, std::move(*outcome));
            return true;
        };
        if (guarded(take).value_or(false)) ++replaced_;
    }

    QPDF& doc_;
    PixelBox box_;
    int quality_;
    std::size_t max_jobs_;
    std::deque<Running> running_;
    std::uint64_t bytes_ = 0;
    std::size_t replaced_ = 0;
};

}  // namespace

PixelBox a4_pixel_box(float dpi) {
    return {saturate_to_u32(8.27f * dpi), saturate_to_u32(11.69f * dpi)};
}

PixelBox fitted_size(std::uint32_t width, std::uint32_t height, PixelBox box) {
    float s = std::fmin(static_cast<float>(box.width) / static_cast<float>(width),
                        static_cast<float>(box.height) / static_cast<float>(height));
    const std::uint32_t box_w = saturate_to_u32(std::max(static_cast<float>(width) * s, 1.0f));
    const std::uint32_t box_h = saturate_to_u32(std::max(static_cast<float>(height) * s, 1.0f));
    const double r = std::min(static_cast<double>(box_w) / width, static_cast<double>(box_h) / height);
    const auto side = [r](std::uint32_t v) {
        return static_cast<std::uint32_t>(std::max(1.0, std::round(static_cast<double>(v) * r)));
    };
    return {side(width), side(height)};
}

std::size_t recompress_images(QPDF& doc, const Recompression& settings) {
    const PixelBox box = a4_pixel_box(settings.image_dpi);
    Pipeline pipeline(doc, box, settings.jpeg_quality);
    // What cannot be walked or read is left as it is; the list and the masks are taken before any
    // image changes.
    const std::vector<QPDFObjectHandle> streams =
        guarded([&] { return reachable_streams(doc); }).value_or(std::vector<QPDFObjectHandle>{});
    const std::set<ObjectId> masks =
        guarded([&] { return soft_mask_targets(streams); }).value_or(std::set<ObjectId>{});
    for (const QPDFObjectHandle& stream : streams) {
        auto job = guarded([&] { return take_job(doc, stream, masks, box); });
        if (job && *job) pipeline.submit(std::move(**job));
    }
    return pipeline.finish();
}

}  // namespace qv
