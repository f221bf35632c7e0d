/*
 * Answers questions about a page's visible content and size from its source PDF and its page
 * model. For the top band, the model becomes a placement that maps points between the source page
 * and the exported page. Object corners are mapped forward to the exported page, while the band's
 * sample points are mapped back into a render of the source. The ink, text and size queries go to
 * the source registry without that placement. A source that is not open gives a different answer
 * in each: covered, no ratio, no text, or A4 size.
 */
#include "annex/top_band.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "annex/builder.hpp"
#include "base/utf8.hpp"
#include "inspect/page_text.hpp"
#include "raster/page_raster.hpp"

namespace qv {
namespace {

// Used both to render the source and to lay out the sample grid, so one grid cell covers 2 by 2
// units of the exported page.
constexpr float kBandScale = 0.5F;
constexpr float kInkScale = 0.35F;

// A page's placement from base space (the source page as it is shown, y down) to the exported page:
// cut to the crop, turned clockwise by the page's rotation, then fitted and centred into its resize.
struct Placement {
    float crop_x = 0, crop_y = 0, crop_w = 0, crop_h = 0;
    // Clockwise and kept within 0 to 3; both mappings treat any other value as no turn.
    int quarter_turns = 0;
    float scale = 1, offset_x = 0, offset_y = 0;
    float width = 0, height = 0;  // of the exported page

    struct P {
        float x, y;
    };

    // Example with a crop of 100 by 200 at the origin, one quarter turn and no resize: (10, 20)
    // becomes (200 - 20, 10) = (180, 10) on a page 200 wide and 100 high.
    P to_page(P base) const {
        const float px = base.x - crop_x, py = base.y - crop_y;
        P turned{px, py};
        switch (quarter_turns) {
        case 1: turned = {crop_h - py, px}; break;
        case 2: turned = {crop_w - px, crop_h - py}; break;
        case 3: turned = {py, crop_w - px}; break;
        default: break;
        }
        return {turned.x * scale + offset_x, turned.y * scale + offset_y};
    }

    // Undoes to_page in reverse order: offset and scale, then the turn, then the crop. The example
    // (180, 10) returns to (10, 200 - 180) = (10, 20). The two functions must change together, and
    // scale must not be zero.
    P to_base(P page) const {
        const float qx = (page.x - offset_x) / scale, qy = (page.y - offset_y) / scale;
        P base{qx, qy};
        switch (quarter_turns) {
        case 1: base = {qy, crop_h - qx}; break;
        case 2: base = {crop_w - qx, crop_h - qy}; break;
        case 3: base = {crop_w - qy, qx}; break;
        default: break;
        }
        return {base.x + crop_x, base.y + crop_y};
    }
};

Placement placement_of(const PageModel& page, float base_width, float base_height) {
    Placement p;
    p.crop_w = base_width;
    p.crop_h = base_height;
    if (page.crop) {
        const Rect r = page.crop->rect;
        // A crop may have a negative width or height. With x = 100 and w = -40, the left edge is
        // 60 and the width 40.
        p.crop_x = std::min(r.x, r.x + r.w);
        p.crop_y = std::min(r.y, r.y + r.h);
        p.crop_w = std::abs(r.w);
        p.crop_h = std::abs(r.h);
    }
    // Rounds to the nearest quarter turn and wraps negatives: -90 gives -1 and then 3, 450 gives 5
    // and then 1.
    p.quarter_turns = ((static_cast<int>(std::lround(page.rotation / 90.0)) % 4) + 4) % 4;
    const bool sideways = p.quarter_turns % 2 == 1;
    const float turned_w = sideways ? p.crop_h : p.crop_w;
    const float turned_h = sideways ? p.crop_w : p.crop_h;
    p.width = turned_w;
    p.height = turned_h;
    // Without positive sizes on both sides the page keeps its turned size and a scale of 1, which
    // also avoids a division by zero.
    if (page.resize && page.resize->width > 0 && page.resize->height > 0 && turned_w > 0 && turned_h > 0) {
        // The smaller ratio keeps the proportions. A 400 by 200 page in a 200 by 200 resize gets
        // scale 0.5 and offset_y 50, so its content starts below a band of 40.
        p.scale = std::min(page.resize->width / turned_w, page.resize->height / turned_h);
        p.offset_x = (page.resize->width - turned_w * p.scale) / 2;
        p.offset_y = (page.resize->height - turned_h * p.scale) / 2;
        p.width = page.resize->width;
        p.height = page.resize->height;
    }
    return p;
}

// The box is turned about its own centre before it is placed. A box 100 wide and 20 high centred
// at y = 60 spans 50 to 70, but turned by 90 degrees it spans 10 to 110 and reaches a band of 40.
bool object_in_band(const Placement& placement, const Obj& object, float band) {
    const Rect b = object.box;
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    const float turn = object.rotation * 3.14159265F / 180;
    const float c = std::cos(turn), s = std::sin(turn);
    float top = INFINITY, bottom = -INFINITY;
    for (const auto [x, y] : std::array<std::array<float, 2>, 4>{
             {{b.x, b.y}, {b.x + b.w, b.y}, {b.x, b.y + b.h}, {b.x + b.w, b.y + b.h}}}) {
        const float dx = x - cx, dy = y - cy;  // turned clockwise about the centre, y down
        const Placement::P corner = placement.to_page({cx + dx * c - dy * s, cy + dx * s + dy * c});
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    // Both comparisons are strict: touching the band's lower edge or the page's top edge is not
    // overlap.
    return top < band && bottom > 0;
}

// Walks the band in exported-page space and looks each point up in the render, so the source needs
// no second render for crop, turn or resize.
bool dark_pixels_in_band(const Placement& placement, const PageRaster& raster, float base_width, float band) {
    const auto width = static_cast<std::uint32_t>(std::max(1.0F, std::round(placement.width * kBandScale)));
    const auto rows = static_cast<std::uint32_t>(std::ceil(std::min(band, placement.height) * kBandScale));
    // The width is that of the sample grid. A page 595 wide gives 298 columns and a limit of 2, so
    // the third dark sample decides; the limit grows only beyond 400 columns.
    const double limit = std::max(2.0, width / 200.0);
    // The raster may have been drawn at a lower scale to fit its largest side.
    const float raster_scale = base_width > 0 ? static_cast<float>(raster.width) / base_width : kBandScale;
    std::uint64_t dark = 0;
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < width; ++column) {
            // Samples the centre of each cell: column 0 lies at 0.5 / 0.5 = 1 unit from the left
            // edge.
            const Placement::P base = placement.to_base({(static_cast<float>(column) + 0.5F) / kBandScale,
                                                         (static_cast<float>(row) + 0.5F) / kBandScale});
            // Flooring sends -0.3 to -1, which the range check drops. A plain cast would give 0
            // and read an edge pixel instead.
            const auto x = static_cast<std::int64_t>(std::floor(base.x * raster_scale));
            const auto y = static_cast<std::int64_t>(std::floor(base.y * raster_scale));
            if (x < 0 || y < 0 || x >= raster.width || y >= raster.height) continue;
            const std::uint8_t* pixel = &raster.rgba[(static_cast<std::size_t>(y) * raster.width + x) * 4];
            // White sums to 765. A grey of 200 in each channel makes exactly 600 and is not dark,
            // while 199 is.
            if (pixel[0] + pixel[1] + pixel[2] < 600 && ++dark > limit) return true;
        }
    }
    return false;
}

}  // namespace

bool top_band_covered(const SourceRegistry& sources, const PageModel& page, float band) {
    float base_width = 0, base_height = 0;
    SourceHandle source;
    const auto* ref = std::get_if<PdfPageRef>(&page.source);
    if (ref) {
        auto found = source_registry_get(sources, ref->source_id);
        if (!found || ref->page_index >= (*found)->info.pages.size()) return true;
        source = *found;
        const SourceInfo::Page& info = source->info.pages[ref->page_index];
        // The stored width and height precede the source's own rotation, so a 595 by 842 page
        // rotated by 90 has a base of 842 by 595.
        const bool sideways = info.rotation % 180 != 0;
        base_width = sideways ? info.height : info.width;
        base_height = sideways ? info.width : info.height;
    } else {
        const auto& blank = std::get<BlankPage>(page.source);
        base_width = blank.width;
        base_height = blank.height;
    }
    const Placement placement = placement_of(page, base_width, base_height);
    // Objects are tested before the render, which is the costlier step.
    for (const Obj& object : page.objects)
        if (object_in_band(placement, object, band)) return true;
    // A blank page has nothing beyond its objects. The source is set only along with ref, so ref
    // can be dereferenced below.
    if (!source) return false;
    const auto raster = render_page_raster(*source->bytes, ref->page_index, kBandScale);
    if (!raster) return true;
    return dark_pixels_in_band(placement, *raster, base_width, band);
}

std::optional<double> page_ink_ratio(const SourceRegistry& sources, const PdfPageRef& ref) {
    auto source = source_registry_get(sources, ref.source_id);
    if (!source) return std::nullopt;
    const auto raster = render_page_raster(*(*source)->bytes, ref.page_index, kInkScale);
    if (!raster) return std::nullopt;
    std::uint64_t dark = 0;
    // Adding 3 to the index, rather than subtracting it from the size, avoids unsigned wraparound
    // on an empty buffer. The limit is lighter than the band's: a grey of 234 counts (702), 235
    // does not (705).
    for (std::size_t i = 0; i + 3 < raster->rgba.size(); i += 4)
        if (raster->rgba[i] + raster->rgba[i + 1] + raster->rgba[i + 2] < 705) ++dark;
    // Widened before multiplying so that the product cannot overflow 32 bits. Zero pixels give a
    // ratio of 0.
    const std::uint64_t pixels = std::uint64_t{raster->width} * raster->height;
    return static_cast<double>(dark) / static_cast<double>(pixels == 0 ? 1 : pixels);
}

bool page_shows_text(const SourceRegistry& sources, const PdfPageRef& ref) {
    auto source = source_registry_get(sources, ref.source_id);
    if (!source || ref.page_index >= (*source)->page_count()) return false;
    Result<std::unique_ptr<QPDF>> doc = (*source)->open_document();
    if (!doc) return false;
    for (const PlacedText& piece : extract_page_text(**doc, (*source)->pages[ref.page_index].object))
        for (std::size_t at = 0; at < piece.text.size();) {
            const Utf8Char c = decode_utf8_at(piece.text, at);
            // Control characters, spaces, no-break spaces and the replacement character do not
            // count as text; any other character, punctuation included, ends the search.
            if (c.value > 0x20 && c.value != 0xA0 && c.value != 0xFFFD) return true;
            at += c.length;
        }
    return false;
}

std::pair<float, float> exported_page_size(const SourceRegistry& sources, const PageModel& page) {
    float w = kA4Width, h = kA4Height;
    int rotation = page.rotation;
    if (const auto* blank = std::get_if<BlankPage>(&page.source)) {
        w = blank->width;
        h = blank->height;
    } else {
        const auto& ref = std::get<PdfPageRef>(page.source);
        if (auto source = source_registry_get(sources, ref.source_id);
            source && ref.page_index < (*source)->info.pages.size()) {
            const auto& info = (*source)->info.pages[ref.page_index];
            w = info.width;
            h = info.height;
            // The size taken here is the unrotated one, so both rotations are summed and the sides
            // swap at most once, at the end.
            rotation += info.rotation;
        }
        if (page.crop) {
            w = std::abs(page.crop->rect.w);
            h = std::abs(page.crop->rect.h);
        }
    }
    if (page.resize) {
        w = page.resize->width;
        h = page.resize->height;
    }
    // A sum of -90 becomes 270, leaves 90 and swaps the sides; 90 + 270 = 360 leaves 0 and does
    // not.
    if (((rotation % 360) + 360) % 180 == 90) std::swap(w, h);
    return {w, h};
}

}  // namespace qv
