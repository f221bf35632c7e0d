/*
 * Scales an image in two passes, first along the rows and then down the columns, so that a pixel
 * costs the sum of two short filters and not their product. For each axis the weights are worked
 * out once in floating point, kept as integers and reused for the whole pass. The row pass has to
 * come first, because the column pass reads its result, which has the new width and still the old
 * height.
 */
#include "images/resample.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace qv {
namespace {

constexpr double kRadius = 3;

// The product of sinc(x) and sinc(x / 3), with both divisors folded into px². At x = 0 the formula
// would be 0 / 0, so its limit 1 is returned; from 3 outwards the weight is 0.
double lanczos(double x) {
    if (x == 0) return 1;
    if (std::abs(x) >= kRadius) return 0;
    const double px = std::numbers::pi * x;
    return kRadius * std::sin(px) * std::sin(px / kRadius) / (px * px);
}

// For each output position, the first source index and the normalised weights of the sources it
// takes, in 16.16 fixed point so that the inner loops stay integer.
struct Taps {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<std::int32_t> weights;  // count[i] weights for output i, back to back
    std::vector<std::size_t> offset;
};

Taps make_taps(std::uint32_t in, std::uint32_t out) {
    Taps taps;
    const double scale = static_cast<double>(out) / in;
    const double stretch = scale < 1 ? 1 / scale : 1;  // the filter widens when shrinking
    const double support = kRadius * stretch;
    std::vector<double> w;
    for (std::uint32_t i = 0; i < out; ++i) {
        // Positions are measured between pixel centres: from 4 pixels to 2, output 0 is centred at
        // 0.5 / 0.5 = 1, midway between the sources 0 and 1.
        const double center = (i + 0.5) / scale;
        const auto lo = static_cast<std::int64_t>(std::floor(center - support));
        const auto hi = static_cast<std::int64_t>(std::ceil(center + support));
        // At the borders the window is cut to the pixels that exist, and dividing by the total of
        // the remaining weights keeps the brightness level there.
        const std::int64_t first = std::max<std::int64_t>(lo, 0);
        const std::int64_t last = std::min<std::int64_t>(hi, std::int64_t{in} - 1);
        w.clear();
        double total = 0;
        for (std::int64_t j = first; j <= last; ++j) {
            const double value = lanczos((static_cast<double>(j) + 0.5 - center) / stretch);
            w.push_back(value);
            total += value;
        }
        if (total == 0) total = 1;
        taps.first.push_back(static_cast<std::uint32_t>(first));
        taps.count.push_back(static_cast<std::uint32_t>(w.size()));
        taps.offset.push_back(taps.weights.size());
        for (double value : w)
            taps.weights.push_back(static_cast<std::int32_t>(std::lround(value / total * 65536)));
    }
    return taps;
}

// Adding a half before the shift rounds: 1.5, held as 98304, becomes 2. The clamp is needed
// because the filter has negative lobes, so beside a sharp edge a sum can leave 0 to 255, and the
// bare cast would wrap.
std::uint8_t clamp_fixed(std::int64_t sum) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>((sum + 32768) >> 16, 0, 255));
}

}  // namespace

Image lanczos_resample(const Image& image, std::uint32_t width, std::uint32_t height) {
    width = std::max<std::uint32_t>(width, 1);
    height = std::max<std::uint32_t>(height, 1);
    const std::size_t n = channels(image.format);
    const Taps across = make_taps(image.width, width), down = make_taps(image.height, height);

    // Rows first: height × width of the source's rows, then columns.
    Bytes wide(std::size_t{width} * image.height * n);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* in = &image.pixels[std::size_t{y} * image.width * n];
        std::uint8_t* out = &wide[std::size_t{y} * width * n];
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::int32_t* w = &across.weights[across.offset[x]];
            for (std::size_t c = 0; c < n; ++c) {
                std::int64_t sum = 0;
                for (std::uint32_t t = 0; t < across.count[x]; ++t)
                    sum += std::int64_t{w[t]} * in[(across.first[x] + t) * n + c];
                out[x * n + c] = clamp_fixed(sum);
            }
        }
    }
    Image result{width, height, image.format, Bytes(std::size_t{width} * height * n)};
    const std::size_t row = std::size_t{width} * n;
    std::vector<std::int64_t> sums(row);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Whole source rows are added up at a time, which reads memory in order. The sums are
        // reused from row to row and must start at zero.
        std::fill(sums.begin(), sums.end(), 0);
        const std::int32_t* w = &down.weights[down.offset[y]];
        for (std::uint32_t t = 0; t < down.count[y]; ++t) {
            const std::uint8_t* in = &wide[(down.first[y] + t) * row];
            for (std::size_t i = 0; i < row; ++i) sums[i] += std::int64_t{w[t]} * in[i];
        }
        std::uint8_t* out = &result.pixels[y * row];
        for (std::size_t i = 0; i < row; ++i) out[i] = clamp_fixed(sums[i]);
    }
    return result;
}

}  // namespace qv
