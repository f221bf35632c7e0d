/*
 * Levels a tilted scan by rendering the page, measuring the slope of its dark pixels and building
 * a new PDF around the turned picture. deskew_page drives it: the raster becomes RGB, a gray copy
 * goes to find_skew, and the angle found there goes to rotate_image, whose result is encoded as
 * JPEG and wrapped by one_page_pdf. The search works on a reduced image, but the angle it gives
 * does not depend on scale, so the turn is made at full raster size. The functions share no state
 * beyond the constants below.
 */
#include "deskew/deskew.hpp"

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "imgcodec/encode.hpp"
#include "pdf/document.hpp"
#include "raster/page_raster.hpp"
#include "source/image_pdf.hpp"
#include "source/pdf_open.hpp"

namespace qv {
namespace {

constexpr float kRenderScale = 200.0F / 72.0F;
constexpr float kAnalysisSide = 1100;
constexpr float kDegree = 0.017453292F;
// Tangent of 8 degrees, the end of the coarse scan in find_skew. It sizes the bin offset there, so
// widening the scan means changing this too.
constexpr float kTan8 = 0.14054084F;
constexpr std::size_t kFewestPoints = 200;
constexpr std::size_t kMostPoints = 150'000;
constexpr double kLeastContrast = 1.3;
constexpr float kLeastAngle = 0.1F;

// One pass of a triangle filter along one axis: `count` lines of `from` samples each become lines of
// `to` samples; `stride` steps along a line and `step` from one line to the next.
std::vector<float> triangle_pass(const std::vector<float>& in, std::size_t count, std::size_t from,
                                 std::size_t to, std::size_t in_stride, std::size_t in_step,
                                 std::size_t out_stride, std::size_t out_step, std::size_t out_size) {
    // Each output sample is a weighted mean of the inputs around its centre. Halving 4 samples
    // gives ratio 2 and support 2; output 0 has its centre at 0.5 and weighs inputs 0 to 3 by
    // 0.75, 0.75, 0.25 and 0.
    std::vector<float> out(out_size);
    const float ratio = static_cast<float>(from) / static_cast<float>(to);
    // Never under one sample, so that enlarging interpolates between neighbours instead of finding
    // no input in reach.
    const float support = std::max(1.0F, ratio);
    std::vector<float> weights;
    for (std::size_t i = 0; i < to; ++i) {
        const float centre = (static_cast<float>(i) + 0.5F) * ratio - 0.5F;
        const auto first = static_cast<std::ptrdiff_t>(std::max(0.0F, std::floor(centre - support)));
        const auto last = std::min(static_cast<std::ptrdiff_t>(from) - 1,
                                   static_cast<std::ptrdiff_t>(std::ceil(centre + support)));
        weights.clear();
        float total = 0;
        for (std::ptrdiff_t j = first; j <= last; ++j) {
            const float d = std::abs(static_cast<float>(j) - centre);
            const float w = d < support ? 1 - d / support : 0;
            weights.push_back(w);
            total += w;
        }
        if (total <= 0) continue;
        for (std::size_t line = 0; line < count; ++line) {
            float sum = 0;
            for (std::ptrdiff_t j = first; j <= last; ++j)
                sum += weights[static_cast<std::size_t>(j - first)] *
                       in[line * in_step + static_cast<std::size_t>(j) * in_stride];
            // Dividing by the weights actually used keeps the brightness right at the ends, where
            // part of the triangle falls outside the line.
            out[line * out_step + i * out_stride] = sum / total;
        }
    }
    return out;
}

// The gray image reduced to width x height, rows first, then columns.
Image reduce_gray(const Image& gray, std::uint32_t width, std::uint32_t height) {
    const std::size_t w = gray.width, h = gray.height;
    std::vector<float> samples(gray.pixels.begin(), gray.pixels.end());
    // Columns to the new height: each column is a line, samples w apart.
    std::vector<float> tall = triangle_pass(samples, w, h, height, w, 1, w, 1, w * height);
    // Rows to the new width: each row is a line.
    std::vector<float> wide =
        triangle_pass(tall, height, w, width, 1, w, 1, width, std::size_t{width} * height);
    Image out{width, height, PixelFormat::Gray, Bytes(wide.size())};
    for (std::size_t i = 0; i < wide.size(); ++i)
        out.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::round(wide[i]), 0.0F, 255.0F));
    return out;
}

Image gray_of(const Image& rgb) {
    Image gray{rgb.width, rgb.height, PixelFormat::Gray, Bytes(std::size_t{rgb.width} * rgb.height)};
    for (std::size_t i = 0; i < gray.pixels.size(); ++i) {
        const std::uint8_t* p = &rgb.pixels[i * 3];
        // The weights add up to 1, so white stays 255 and black stays 0.
        const float luma = 0.2126F * p[0] + 0.7152F * p[1] + 0.0722F * p[2];
        gray.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::round(luma), 0.0F, 255.0F));
    }
    return gray;
}

std::vector<std::uint32_t> histogram(std::span<const DarkPoint> points, std::uint32_t bins, float offset,
                                     float degrees) {
    std::vector<std::uint32_t> counts(bins);
    const float t = std::tan(degrees * kDegree);
    for (const DarkPoint& p : points) {
        // y grows downwards, so a line rising to the right loses y as x grows, and adding x *
        // tan(angle) levels it. At 2 degrees a point at x = 1000 moves down by about 34.9 rows.
        const float v = p.x * t + p.y + offset;
        // Converting a float that is negative or beyond 32 bits to an unsigned integer is
        // undefined, so both ends are bounded before the cast.
        const std::uint32_t bin = v <= 0 ? 0 : static_cast<std::uint32_t>(std::min(v, 4.0e9F));
        if (bin < bins) ++counts[bin];
    }
    return counts;
}

// Fixed notation because PDF numbers have no exponent form, and to_chars because it ignores the
// locale and so always writes a point. 64 characters hold any finite float written this way.
std::string shortest(float value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return {text, end};
}

Result<Bytes> one_page_pdf(ByteView jpeg, float width, float height) {
    std::unique_ptr<QPDF> pdf = new_document_v17();
    const ImageXObject image = QV_TRY(image_xobject_from_bytes(*pdf, jpeg));
    return guard_pdf([&] {
        // An image fills the unit square in PDF, so the matrix stretches it to the page size
        // whatever its pixel count.
        const std::string content = "q " + shortest(width) + " 0 0 " + shortest(height) + " 0 0 cm /Im0 Do Q";
        // Made indirect while still empty, so the page can name it as /Parent; its own keys, which
        // need the page in turn, are set further down through the same handle.
        QPDFObjectHandle pages = pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im0", pdf->getObject(image.object));
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/Parent", pages);
        page.replaceKey("/MediaBox",
                        QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                            QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
                            QPDFObjectHandle::newReal(width, 3), QPDFObjectHandle::newReal(height, 3)}));
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(pdf.get(), content));
        page = pdf->makeIndirectObject(page);
        pages.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
        pages.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{page}));
        pages.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
        QPDFObjectHandle catalog = QPDFObjectHandle::newDictionary();
        catalog.replaceKey("/Type", QPDFObjectHandle::newName("/Catalog"));
        catalog.replaceKey("/Pages", pages);
        pdf->getTrailer().replaceKey("/Root", pdf->makeIndirectObject(catalog));
        // The writer puts its own count in place of a /Size the trailer has, and leaves the key out
        // when there is none, which other readers take for a damaged file.
        pdf->getTrailer().replaceKey("/Size", QPDFObjectHandle::newInteger(0));
        QPDFWriter writer(*pdf);
        writer.setOutputMemory();
        writer.write();
        // The buffer exists only once write() has finished.
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
    });
}

}  // namespace

// Squaring rewards gathering: three points in one row score 9, in three rows only 3. The sum is a
// double because 150,000 points in one row already give 2.25e10, more than 32 bits hold.
double skew_score(std::span<const DarkPoint> points, std::uint32_t bins, float offset, float degrees) {
    double score = 0;
    for (const std::uint32_t count : histogram(points, bins, offset, degrees))
        score += static_cast<double>(count) * count;
    return score;
}

std::optional<float> find_skew(const Image& gray_in) {
    if (gray_in.format != PixelFormat::Gray || gray_in.width == 0 || gray_in.height == 0) return std::nullopt;
    // Capped at 1, so a small image is analysed as it is and never enlarged.
    const float s =
        std::min(kAnalysisSide / static_cast<float>(std::max(gray_in.width, gray_in.height)), 1.0F);
    // Declared outside the branch because the reference below may be bound to it for the rest of
    // the function.
    Image reduced;
    if (s < 1)
        reduced = reduce_gray(
            gray_in, std::max(1U, static_cast<std::uint32_t>(static_cast<float>(gray_in.width) * s)),
            std::max(1U, static_cast<std::uint32_t>(static_cast<float>(gray_in.height) * s)));
    const Image& gray = s < 1 ? reduced : gray_in;

    std::vector<DarkPoint> dark;
    for (std::uint32_t y = 0; y < gray.height; ++y)
        for (std::uint32_t x = 0; x < gray.width; ++x)
            if (gray.pixels[std::size_t{y} * gray.width + x] < 128)
                dark.push_back({static_cast<float>(x), static_cast<float>(y)});
    if (dark.size() < kFewestPoints) return std::nullopt;
    // Whole-number division, so thinning starts at twice kMostPoints: 299,999 dark pixels are all
    // kept, 300,000 are cut to every second one.
    const std::size_t step = std::max<std::size_t>(1, dark.size() / kMostPoints);
    std::vector<DarkPoint> points;
    points.reserve(dark.size() / step + 1);
    for (std::size_t i = 0; i < dark.size(); i += step) points.push_back(dark[i]);

    // At -8 degrees the rightmost column moves up by width * tan 8, and the offset keeps those
    // rows above zero. For 1100 x 800 pixels it is about 156.6, and with the same room at the
    // bottom there are 1115 bins.
    const float offset = static_cast<float>(gray.width) * kTan8 + 2;
    const auto bins =
        static_cast<std::uint32_t>(std::floor(2 * offset + static_cast<float>(gray.height))) + 2;

    // Level is scored first and only a strictly higher score replaces it, so a tie leaves the page
    // as it is.
    double best = skew_score(points, bins, offset, 0);
    float best_angle = 0;
    for (float a = -8.0F; a <= 8.001F; a += 0.25F)
        if (const double score = skew_score(points, bins, offset, a); score > best)
            best = score, best_angle = a;
    const float coarse = best_angle;
    // Refines a quarter degree to each side of the coarse winner, whose score stands unless
    // beaten. Steps of 0.02 are not exact in binary, hence the small slack at the end.
    for (float a = coarse - 0.25F; a <= coarse + 0.25F + 0.001F; a += 0.02F)
        if (const double score = skew_score(points, bins, offset, a); score > best)
            best = score, best_angle = a;

    const std::vector<std::uint32_t> counts = histogram(points, bins, offset, best_angle);
    const auto first = std::ranges::find_if(counts, [](std::uint32_t c) { return c != 0; });
    const auto last = std::find_if(counts.rbegin(), counts.rend(), [](std::uint32_t c) { return c != 0; });
    // Rows from the first filled one to the last, both included: filled rows 10 to 59 give 60 - 10
    // = 50. With no filled row it is 1, which avoids a division by zero.
    const double span =
        first == counts.end() ? 1.0 : static_cast<double>((counts.rend() - last) - (first - counts.begin()));
    const double n = static_cast<double>(points.size());
    // n * n / span is the score of the same points spread evenly over those rows. 1000 points over
    // 50 rows would give 20,000, so the best angle must reach 26,000; noise or an even picture
    // stays below and is left alone.
    if (best / (n * n / span) < kLeastContrast) return std::nullopt;

    // Rounded before the threshold is applied, so 0.096 becomes 0.1 and is still reported.
    const float angle = std::round(best_angle * 100.0F) / 100.0F;
    if (std::abs(angle) < kLeastAngle) return std::nullopt;
    return angle;
}

// Works backwards: each output pixel looks up where it came from, so no holes appear. With a tilt
// of 3 degrees, a pixel 100 to the right of the centre reads from about 5.2 rows higher, where the
// rising line was.
Image rotate_image(const Image& rgb, float degrees) {
    const std::uint32_t w = rgb.width, h = rgb.height;
    Image out{w, h, PixelFormat::Rgb, Bytes(std::size_t{w} * h * 3, 255)};
    const float theta = -degrees * kDegree;
    const float c = std::cos(theta), s = std::sin(theta);
    const float half_w = static_cast<float>(w) / 2, half_h = static_cast<float>(h) / 2;
    // Coordinates are signed and 64 bits wide because neighbours may lie at -1 or one past the
    // edge; those count as white, so the borders blend into the background.
    const auto sample = [&](std::int64_t x, std::int64_t y, int channel) -> float {
        if (x < 0 || y < 0 || x >= w || y >= h) return 255;
        return rgb.pixels[(static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 3 + channel];
    };
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const float dx = static_cast<float>(x) + 0.5F - half_w,
                        dy = static_cast<float>(y) + 0.5F - half_h;
            // Pixel centres lie at half units: the 0.5 added before turning is taken off again, so
            // a turn of zero lands exactly on the source pixel.
            const float sx = c * dx - s * dy + half_w - 0.5F, sy = s * dx + c * dy + half_h - 0.5F;
            // Nothing of the picture is in reach here, and the pixel keeps the white it was filled
            // with.
            if (sx > static_cast<float>(w) || sy > static_cast<float>(h) || sx < -1 || sy < -1) continue;
            const float fx0 = std::floor(sx), fy0 = std::floor(sy);
            const float fx = sx - fx0, fy = sy - fy0;
            const auto x0 = static_cast<std::int64_t>(fx0), y0 = static_cast<std::int64_t>(fy0);
            std::uint8_t* p = &out.pixels[(std::size_t{y} * w + x) * 3];
            for (int ch = 0; ch < 3; ++ch) {
                const float value =
                    (sample(x0, y0, ch) * (1 - fx) + sample(x0 + 1, y0, ch) * fx) * (1 - fy) +
                    (sample(x0, y0 + 1, ch) * (1 - fx) + sample(x0 + 1, y0 + 1, ch) * fx) * fy;
                p[ch] = static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0F, 255.0F));
            }
        }
    return out;
}

Result<std::optional<DeskewedPage>> deskew_page(ByteView pdf, std::size_t page_index, float shown_width,
                                                float shown_height) {
    const std::optional<PageRaster> raster = render_page_raster(pdf, page_index, kRenderScale);
    if (!raster || raster->width == 0 || raster->height == 0)
        return fail(EngineError::invalid_input("page could not be rendered"));
    Image rgb{raster->width, raster->height, PixelFormat::Rgb,
              Bytes(std::size_t{raster->width} * raster->height * 3)};
    // Drops the fourth byte of each pixel, since the later steps expect three.
    for (std::size_t i = 0, n = std::size_t{raster->width} * raster->height; i < n; ++i)
        std::copy_n(&raster->rgba[i * 4], 3, &rgb.pixels[i * 3]);

    const std::optional<float> angle = find_skew(gray_of(rgb));
    // Success with an empty value: nothing to straighten is not an error, and the caller must tell
    // the two apart.
    if (!angle) return std::optional<DeskewedPage>{};
    const Bytes jpeg = QV_TRY(encode_jpeg(rotate_image(rgb, *angle), 90));
    // The page keeps its own size: the raster may have been drawn at less than 200 dpi to stay
    // within the renderer's largest side.
    Bytes out = QV_TRY(one_page_pdf(jpeg, shown_width, shown_height));
    return std::optional<DeskewedPage>{DeskewedPage{std::move(out), *angle}};
}

}  // namespace qv
