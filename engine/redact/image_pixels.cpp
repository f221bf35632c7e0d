#include "redact/image_pixels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "images/gray.hpp"
#include "images/image_decode.hpp"
#include "images/image_encode.hpp"
#include "imgcodec/encode.hpp"

namespace qv {
namespace {

constexpr float kFar = std::numeric_limits<float>::max();

// Smallest and largest of coordinates, a NaN passed over.
struct Span {
    float low = kFar, high = -kFar;
    void add(float v) {
        if (std::isnan(v)) return;
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

std::uint32_t to_pixel(float v) {
    if (std::isnan(v) || v <= 0) return 0;
    if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// The image's pixel grid: the decoded buffer's own size, which is what the image is written back at.
struct Grid {
    std::uint32_t width = 0, height = 0;
};

Grid grid_of(const DecodedImage& image) {
    if (const Image* pixels = image.eight_bit()) return {pixels->width, pixels->height};
    return {image.width, image.height};
}

// Whether pixel (x, y) of the grid, placed on the page, overlaps the area (strictly).
bool pixel_under(const Matrix& placement, Grid grid, std::uint32_t x, std::uint32_t y,
                 const RedactionArea& area) {
    const float w = static_cast<float>(grid.width), h = static_cast<float>(grid.height);
    const float u0 = static_cast<float>(x) / w, u1 = static_cast<float>(x + 1) / w;
    const float v0 = 1 - static_cast<float>(y + 1) / h, v1 = 1 - static_cast<float>(y) / h;
    Span px, py;
    for (const Point corner : {Point{u0, v0}, Point{u0, v1}, Point{u1, v0}, Point{u1, v1}}) {
        const Point p = apply(placement, corner);
        px.add(p.x);
        py.add(p.y);
    }
    return px.high > area.x0 && px.low < area.x1 && py.high > area.y0 && py.low < area.y1;
}

// For an image placed upright or turned by a quarter, whose pixels' columns and rows each map to
// one coordinate of the page: the columns and the rows of `rect` that overlap the area, with the
// same arithmetic as pixel_under, so that a pixel is under the area exactly when its column and its
// row are. None for a skewed or turned placement.
struct Overlap {
    std::vector<bool> columns, rows;
};

std::optional<Overlap> separable_overlap(const Matrix& placement, Grid grid, const PixelRect& rect,
                                         const RedactionArea& area) {
    const bool upright = placement.b == 0 && placement.c == 0;
    if (!upright && !(placement.a == 0 && placement.d == 0)) return std::nullopt;
    const float w = static_cast<float>(grid.width), h = static_cast<float>(grid.height);
    // Whether the page span of the given corners overlaps the area along x (or y).
    const auto overlaps = [&](Point first, Point second, bool along_x) {
        const Point p = apply(placement, first), q = apply(placement, second);
        const float low = along_x ? std::min(p.x, q.x) : std::min(p.y, q.y);
        const float high = along_x ? std::max(p.x, q.x) : std::max(p.y, q.y);
        return along_x ? high > area.x0 && low < area.x1 : high > area.y0 && low < area.y1;
    };
    Overlap overlap{std::vector<bool>(rect.x1 - rect.x0), std::vector<bool>(rect.y1 - rect.y0)};
    for (std::uint32_t x = rect.x0; x < rect.x1; ++x) {
        const float u0 = static_cast<float>(x) / w, u1 = static_cast<float>(x + 1) / w;
        overlap.columns[x - rect.x0] = overlaps({u0, 0}, {u1, 0}, upright);
    }
    for (std::uint32_t y = rect.y0; y < rect.y1; ++y) {
        const float v0 = 1 - static_cast<float>(y + 1) / h, v1 = 1 - static_cast<float>(y) / h;
        overlap.rows[y - rect.y0] = overlaps({0, v0}, {0, v1}, !upright);
    }
    return overlap;
}

// Calls visit(x, y) for every pixel of the grid under one of the areas, once per area it lies under.
template <typename Visit>
void for_each_pixel_under(const RedactionPlan& plan, const Matrix& placement, const Matrix& inverse,
                          Grid grid, Visit&& visit) {
    for (const RedactionArea& area : plan.areas) {
        const auto rect = area_pixel_rect(inverse, area, grid.width, grid.height);
        if (!rect) continue;
        // A page-sized mask of a fine grid has hundreds of millions of pixels: where the placement
        // allows, each column and row is tested once instead of each pixel's four corners.
        if (const auto overlap = separable_overlap(placement, grid, *rect, area)) {
            for (std::uint32_t y = rect->y0; y < rect->y1; ++y) {
                if (!overlap->rows[y - rect->y0]) continue;
                for (std::uint32_t x = rect->x0; x < rect->x1; ++x)
                    if (overlap->columns[x - rect->x0] && !visit(x, y)) return;
            }
            continue;
        }
        for (std::uint32_t y = rect->y0; y < rect->y1; ++y)
            for (std::uint32_t x = rect->x0; x < rect->x1; ++x)
                if (pixel_under(placement, grid, x, y, area))
                    if (!visit(x, y)) return;
    }
}

std::uint32_t max_sample(const DecodedImage& image) {
    if (const PackedSamples* packed = image.packed())
        return packed->bits_per_component >= 32 ? 0xFFFFFFFFu : (1u << packed->bits_per_component) - 1;
    return 255;
}

std::uint32_t base_components(const ColorSpace& space) {
    using Kind = ColorSpace::Kind;
    switch (space.kind) {
    case Kind::gray:
    case Kind::indexed: return 1;
    case Kind::rgb:
    case Kind::lab: return 3;
    case Kind::cmyk: return 4;
    case Kind::separation:
    case Kind::unsupported: return std::max(space.colorants, 1u);
    }
    return 1;
}

// Luma of palette entry `index` on 0 to 1; 1 for bases that have none.
float palette_luma(const ColorSpace& indexed, std::uint32_t index) {
    using Kind = ColorSpace::Kind;
    const ColorSpace& base = *indexed.base;
    const std::uint32_t n = base_components(base);
    const auto at = [&](std::uint32_t j) {
        const std::size_t i = std::size_t{index} * n + j;
        return (i < indexed.lookup.size() ? indexed.lookup[i] : 255) / 255.0f;
    };
    float luma = 1;
    if (base.kind == Kind::gray) {
        luma = at(0);
    } else if (base.kind == Kind::rgb) {
        luma = 0.299f * at(0) + 0.587f * at(1) + 0.114f * at(2);
    } else if (base.kind == Kind::cmyk) {
        const float k = at(3);
        luma =
            0.299f * (1 - at(0)) * (1 - k) + 0.587f * (1 - at(1)) * (1 - k) + 0.114f * (1 - at(2)) * (1 - k);
    }
    return std::clamp(luma, 0.0f, 1.0f);
}

// The sample that gives palette index `index` under the image's /Decode pair (the identity without one).
std::uint32_t index_sample(const DecodedImage& image, std::uint32_t index, std::uint32_t max) {
    if (image.decode.size() < 2 || image.decode[0] == image.decode[1]) return std::min(index, max);
    const float low = image.decode[0], high = image.decode[1];
    const float sample = (static_cast<float>(index) - low) * static_cast<float>(max) / (high - low);
    if (std::isnan(sample) || sample <= 0) return 0;
    return std::min(static_cast<std::uint32_t>(std::lround(sample)), max);
}

// Sets sample j of pixel (x, y); bytes past the data stay unwritten.
void write_sample(PackedSamples& packed, std::uint32_t width, std::uint32_t x, std::uint32_t y,
                  std::uint32_t j, std::uint32_t value) {
    const std::uint32_t bits = packed.bits_per_component;
    const std::uint64_t row = packed_row_bytes(bits, packed.components, width);
    const std::uint64_t bit = (std::uint64_t{x} * packed.components + j) * bits;
    const std::uint64_t at = std::uint64_t{y} * row + bit / 8;
    Bytes& data = packed.samples;
    if (bits == 16) {
        if (at + 1 >= data.size()) return;
        data[at] = static_cast<std::uint8_t>(value >> 8);
        data[at + 1] = static_cast<std::uint8_t>(value);
    } else if (at < data.size()) {
        if (bits == 8) {
            data[at] = static_cast<std::uint8_t>(value);
        } else {
            const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
            const auto mask = static_cast<std::uint8_t>(((1u << bits) - 1) << shift);
            data[at] = static_cast<std::uint8_t>((data[at] & ~mask) | ((value << shift) & mask));
        }
    }
}

std::uint32_t read_sample(const PackedSamples& packed, std::uint32_t width, std::uint32_t x, std::uint32_t y,
                          std::uint32_t j) {
    const std::uint64_t row = packed_row_bytes(packed.bits_per_component, packed.components, width);
    const std::uint64_t bit = (std::uint64_t{x} * packed.components + j) * packed.bits_per_component;
    const std::uint64_t at = std::uint64_t{y} * row + bit / 8;
    if (at >= packed.samples.size()) return 0;
    SampleReader reader(packed.samples, static_cast<std::size_t>(at), packed.bits_per_component);
    if (packed.bits_per_component < 8)
        for (std::uint64_t skip = 0; skip < (bit % 8) / packed.bits_per_component; ++skip) reader.next();
    return reader.next();
}

// Paints the pixels of `image` under the areas with `value` per component (8-bit pixels take the
// first value in every channel).
void paint(const RedactionPlan& plan, DecodedImage& image, const Matrix& placement, const Matrix& inverse,
           const std::vector<std::uint32_t>& fill) {
    if (fill.empty()) return;
    const Grid grid = grid_of(image);
    if (Image* pixels = std::get_if<Image>(&image.pixels)) {
        const std::size_t n = channels(pixels->format);
        const auto value = static_cast<std::uint8_t>(std::min<std::uint32_t>(fill[0], 255));
        for_each_pixel_under(plan, placement, inverse, grid, [&](std::uint32_t x, std::uint32_t y) {
            const std::size_t at = (std::size_t{y} * pixels->width + x) * n;
            if (at + n <= pixels->pixels.size())
                std::fill_n(pixels->pixels.begin() + static_cast<std::ptrdiff_t>(at), n, value);
            return true;
        });
        return;
    }
    PackedSamples& packed = std::get<PackedSamples>(image.pixels);
    const std::uint32_t count =
        std::min<std::uint32_t>(packed.components, static_cast<std::uint32_t>(fill.size()));
    for_each_pixel_under(plan, placement, inverse, grid, [&](std::uint32_t x, std::uint32_t y) {
        for (std::uint32_t j = 0; j < count; ++j) write_sample(packed, grid.width, x, y, j, fill[j]);
        return true;
    });
}

// The soft mask of `stream`, opaque under the areas, as a new object of the document; the new
// image's /SMask follows it. A soft mask that does not decode is detached: it may hold the shape of
// what lay under the areas, and it cannot be made opaque there.
void redact_soft_mask(RedactionPlan& plan, QPDFObjectHandle stream, QPDFObjectHandle& out,
                      const Matrix& placement, const Matrix& inverse) {
    QPDFObjectHandle entry = stream.getDict().getKey("/SMask");
    if (!entry.isIndirect() || !entry.isStream()) return;
    auto mask = decode_image_xobject(*plan.document, entry);
    if (!mask || mask->image_mask) {
        out.getDict().removeKey("/SMask");
        return;
    }
    // Soft masks are gray; a sample of the maximum is opaque, of 0 under /Decode [1 0].
    const std::uint32_t opaque = mask->decode_inverted() ? 0 : max_sample(*mask);
    std::vector<std::uint32_t> fill(std::max<std::uint32_t>(mask->color_space.components(), 1), opaque);
    if (mask->eight_bit()) fill.assign(1, 255);
    paint(plan, *mask, placement, inverse, fill);
    out.getDict().replaceKey("/SMask",
                             add_stream(*plan.document, encode_image_xobject(entry.getDict(), *mask)));
}

// The image's /Mask. A stencil, which may hold the shape of what lay under the areas, becomes a new
// object that paints the image there (its samples elsewhere kept); one that does not decode is
// dropped. A colour key names sample values and holds no shape: it stays for packed samples, whose
// values the fill keeps, and goes for 8-bit pixels written back as JPEG, which no longer have them.
void redact_stencil_mask(RedactionPlan& plan, QPDFObjectHandle stream, QPDFObjectHandle& out,
                         const Matrix& placement, const Matrix& inverse, bool packed) {
    QPDFObjectHandle entry = stream.getDict().getKey("/Mask");
    if (entry.isArray() && packed) return;
    if (!entry.isStream()) {
        out.getDict().removeKey("/Mask");
        return;
    }
    auto mask = decode_image_xobject(*plan.document, entry);
    const PackedSamples* samples = mask ? mask->packed() : nullptr;
    if (!samples || samples->bits_per_component != 1 || samples->components != 1) {
        out.getDict().removeKey("/Mask");
        return;
    }
    // A stencil's sample 0 paints, or 1 under /Decode [1 0].
    paint(plan, *mask, placement, inverse, {mask->decode_inverted() ? 1u : 0u});
    out.getDict().replaceKey("/Mask",
                             add_stream(*plan.document, encode_image_xobject(entry.getDict(), *mask)));
}

// The painted samples of a JPEG of four components as a JPEG again; none when it cannot be made.
std::optional<StreamDraft> ink_jpeg(const QPDFObjectHandle& from, const DecodedImage& image) {
    const auto& samples = std::get<PackedSamples>(image.pixels).samples;
    Result<Bytes> jpeg = encode_jpeg_inks({image.width, image.height, samples}, kRewrittenJpegQuality);
    if (!jpeg) return std::nullopt;
    StreamDraft draft{image_dictionary(from, image), std::move(*jpeg)};
    draft.dict.replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
    return draft;
}

}  // namespace

std::optional<PixelRect> area_pixel_rect(const Matrix& inverse, const RedactionArea& area,
                                         std::uint32_t width, std::uint32_t height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Span px, py;
    for (const Point corner : {Point{area.x0, area.y0}, Point{area.x0, area.y1}, Point{area.x1, area.y0},
                               Point{area.x1, area.y1}}) {
        const Point unit = apply(inverse, corner);
        px.add(unit.x * w);
        py.add((1 - unit.y) * h);
    }
    PixelRect rect{to_pixel(std::floor(px.low)), to_pixel(std::floor(py.low)), to_pixel(std::ceil(px.high)),
                   to_pixel(std::ceil(py.high))};
    rect.x1 = std::min(rect.x1, width);
    rect.y1 = std::min(rect.y1, height);
    if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return std::nullopt;
    return rect;
}

std::vector<std::uint32_t> redaction_fill(const DecodedImage& image) {
    using Kind = ColorSpace::Kind;
    const std::uint32_t max = max_sample(image);
    const bool inverted = image.decode_inverted();
    const std::uint32_t dark = inverted ? max : 0, light = inverted ? 0 : max;
    if (image.image_mask) return {light};
    switch (image.color_space.kind) {
    case Kind::gray: return {dark};
    case Kind::rgb: return {dark, dark, dark};
    case Kind::cmyk: return {dark, dark, dark, light};
    case Kind::lab: return {dark, max / 2, max / 2};
    case Kind::indexed: {
        const ColorSpace& space = image.color_space;
        std::uint32_t darkest = 0;
        float least = 2;
        if (space.base)
            for (std::uint32_t i = 0; i <= std::min<std::uint32_t>(space.hival, 255); ++i)
                if (const float luma = palette_luma(space, i); luma < least) {
                    least = luma;
                    darkest = i;
                }
        return {index_sample(image, darkest, max)};
    }
    case Kind::separation:
        return std::vector<std::uint32_t>(std::max(image.color_space.colorants, 1u), light);
    case Kind::unsupported: break;
    }
    return {};
}

std::optional<QPDFObjectHandle> redact_image_pixels(RedactionPlan& plan, QPDFObjectHandle image,
                                                    const Matrix& placement,
                                                    const std::optional<QPDFObjectHandle>& resources) {
    if (!plan.document || !image.isStream()) return std::nullopt;
    auto decoded = decode_image_xobject(*plan.document, image, resources);
    // A JPEG of four components is painted in its own samples and written back as a JPEG of them, so
    // that its colours elsewhere stay as they were.
    const bool inks = !decoded;
    if (inks) decoded = decode_jpeg_inks_xobject(*plan.document, image, resources);
    if (!decoded) return std::nullopt;
    const auto inverse = invert_matrix(placement);
    if (!inverse) return std::nullopt;
    paint(plan, *decoded, placement, *inverse, redaction_fill(*decoded));
    std::optional<StreamDraft> draft;
    if (inks) draft = ink_jpeg(image.getDict(), *decoded);
    if (!draft) draft = encode_image_xobject(image.getDict(), *decoded);
    QPDFObjectHandle out = add_stream(*plan.document, std::move(*draft));
    redact_soft_mask(plan, image, out, placement, *inverse);
    redact_stencil_mask(plan, image, out, placement, *inverse, decoded->packed() != nullptr);
    return out;
}

namespace {

// Whether a pixel of `image` under the areas is off `fill` by more than `tolerance` in some component
// (8-bit pixels compare their first channel with the first value).
bool differs_under(const RedactionPlan& plan, const DecodedImage& image, const Matrix& placement,
                   const Matrix& inverse, const std::vector<std::uint32_t>& fill, std::uint32_t tolerance) {
    const Grid grid = grid_of(image);
    const auto off = [&](std::uint32_t sample, std::uint32_t want) {
        return (sample > want ? sample - want : want - sample) > tolerance;
    };
    bool found = false;
    const Image* pixels = image.eight_bit();
    const PackedSamples* packed = image.packed();
    for_each_pixel_under(plan, placement, inverse, grid, [&](std::uint32_t x, std::uint32_t y) {
        if (pixels) {
            const std::size_t at = (std::size_t{y} * pixels->width + x) * channels(pixels->format);
            found = at < pixels->pixels.size() && off(pixels->pixels[at], fill[0]);
        } else {
            const auto count =
                std::min<std::uint32_t>(packed->components, static_cast<std::uint32_t>(fill.size()));
            for (std::uint32_t j = 0; j < count && !found; ++j)
                found = off(read_sample(*packed, grid.width, x, y, j), fill[j]);
        }
        return !found;
    });
    return found;
}

// A soft mask that is not opaque under the areas may still draw the shape of what they hide.
bool soft_mask_shows(const RedactionPlan& plan, QPDFObjectHandle image, const Matrix& placement,
                     const Matrix& inverse) {
    QPDFObjectHandle entry = image.getDict().getKey("/SMask");
    if (!entry.isStream()) return false;
    const auto mask = decode_image_xobject(*plan.document, entry);
    if (!mask || mask->image_mask) return true;
    const std::uint32_t max = max_sample(*mask);
    const std::vector<std::uint32_t> opaque(1, mask->eight_bit() || !mask->decode_inverted() ? max : 0);
    return differs_under(plan, *mask, placement, inverse, opaque, max / 4);
}

}  // namespace

ImageCheck check_image_pixels(const RedactionPlan& plan, QPDFObjectHandle image, const Matrix& placement,
                              const std::optional<QPDFObjectHandle>& resources) {
    if (!plan.document || !image.isStream()) return ImageCheck::Unchecked;
    auto decoded = decode_image_xobject(*plan.document, image, resources);
    if (!decoded) decoded = decode_jpeg_inks_xobject(*plan.document, image, resources);
    if (!decoded) return ImageCheck::Unchecked;
    const auto inverse = invert_matrix(placement);
    if (!inverse) return ImageCheck::Unchecked;
    bool content = false;
    std::optional<Image> gray;
    if (!decoded->image_mask) gray = image_to_gray(*decoded);
    if (gray) {
        // Gray 64 of 255 still reads as black; anything lighter shows.
        DecodedImage rendition;
        rendition.width = gray->width;
        rendition.height = gray->height;
        rendition.pixels = std::move(*gray);
        content = differs_under(plan, rendition, placement, *inverse, {0}, 64);
    } else {
        const std::vector<std::uint32_t> fill = redaction_fill(*decoded);
        if (!decoded->packed() || fill.empty()) return ImageCheck::Unchecked;
        const std::uint32_t tolerance = decoded->image_mask ? 0 : max_sample(*decoded) / 4;
        content = differs_under(plan, *decoded, placement, *inverse, fill, tolerance);
    }
    if (!content) content = soft_mask_shows(plan, image, placement, *inverse);
    return content ? ImageCheck::Content : ImageCheck::Clean;
}

}  // namespace qv
