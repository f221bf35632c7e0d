/*
 * Turns the decoration settings into positioned items for one page. layout_decorations checks the
 * page ranges and calls Layouter, which fills in the templates, lays out each text to learn its
 * size, and computes its position from that. The order of the calls is the order of the items, and
 * the first error ends the layout without returning any.
 */
#include "export/decorations_layout.hpp"

#include <algorithm>
#include <cmath>

#include "export/number_styles.hpp"
#include "text/unicode.hpp"

namespace qv {
namespace {

constexpr float degrees_to_radians = 0.017453292F;

bool blank(std::string_view text) {
    return trim_trailing_space(text, 0, text.size()) == 0;
}

TextStyle decoration_style(const std::string& font_id, float font_size, const std::string& color) {
    TextStyle style;
    style.font_id = font_id;
    style.font_size = font_size;
    style.color = color;
    style.line_height = 1.2F;
    style.direction = TextDirection::Auto;
    style.align = TextAlign::Center;
    return style;
}

// Collects the items of one page. It holds the fonts and the page by reference, so it must not
// outlive them.
struct Layouter {
    const FontRegistry& fonts;
    const DecorationPage& page;
    std::vector<Drawable> items;

    Result<TextLayout> lay_out(std::string_view text, const DecorationStyle& style) const {
        return layout_or_default(fonts, text, decoration_style(style.font_id, style.font_size, style.color),
                                 Wrap::Off, 0);
    }

    // The top-left corner of a w × h text at that position, `margin` from the page's edges.
    Status place(std::string_view text, const DecorationStyle& style, NumberPosition position) {
        TextLayout layout = QV_TRY(lay_out(text, style));
        // The size is copied out here because the layout itself is moved into the item below. On a
        // page 600 wide with margin 20, a text 100 wide starts at 20, 250 or 480.
        const float w = layout.width, h = layout.height, m = within_reach(style.margin);
        float x = m, y = m;
        switch (position) {
        case NumberPosition::TopLeft:
        case NumberPosition::BottomLeft: x = m; break;
        case NumberPosition::TopCenter:
        case NumberPosition::BottomCenter: x = (page.width - w) / 2; break;
        case NumberPosition::TopRight:
        case NumberPosition::BottomRight: x = page.width - m - w; break;
        }
        // Relies on the order of NumberPosition: the three bottom values must come after the three
        // top ones.
        if (position >= NumberPosition::BottomLeft) y = page.height - m - h;
        items.push_back({DrawnText{std::move(layout), style.color}, Matrix::translation(x, y), 1, false});
        return {};
    }

    Status watermark(const Watermark& mark) {
        if (mark.image_asset_id)
            items.push_back(
                {DrawnImage{*mark.image_asset_id, std::clamp(mark.image_scale, 0.05F, 1.0F) * page.width, 0},
                 Matrix::identity(), mark.opacity, true});
        if (blank(mark.text)) return {};
        TextLayout layout = QV_TRY(
            layout_or_default(fonts, fill_template(mark.text, page.values),
                              decoration_style(mark.font_id, mark.font_size, mark.color), Wrap::Off, 0));
        // With y pointing down a positive rotation turns clockwise, so the sign is flipped to make
        // positive angles turn counterclockwise.
        const float theta = -mark.angle * degrees_to_radians, c = std::cos(theta), s = std::sin(theta);
        const float w = layout.width, h = layout.height;
        // The translation brings the middle of the text to the middle of the page after the turn.
        // At 90 degrees, a 200 × 40 text on a 600 × 800 page has its corner at (280, 500) and runs
        // upwards, centred on (300, 400).
        const Matrix turn{c,
                          s,
                          -s,
                          c,
                          page.width / 2 - (w / 2) * c + (h / 2) * s,
                          page.height / 2 - (h / 2) * c - (w / 2) * s};
        items.push_back({DrawnText{std::move(layout), mark.color}, turn, mark.opacity, true});
        return {};
    }

    Status band(const HeaderFooter& band, bool top) {
        const std::pair<const std::string*, NumberPosition> slots[] = {
            {&band.left, top ? NumberPosition::TopLeft : NumberPosition::BottomLeft},
            {&band.center, top ? NumberPosition::TopCenter : NumberPosition::BottomCenter},
            {&band.right, top ? NumberPosition::TopRight : NumberPosition::BottomRight}};
        // The emptiness test looks at the template before its tokens are filled in.
        for (const auto& [text, position] : slots)
            if (!blank(*text)) QV_TRY(place(fill_template(*text, page.values), band.style, position));
        return {};
    }

    Status page_number(const PageNumbering& numbering) {
        // A start page of 0 counts as 1, which also keeps start - 1 below from wrapping.
        const std::uint64_t start = std::max<std::uint64_t>(numbering.start_page, 1);
        const std::uint64_t number = page.values.page_index + 1;
        if (number < start) return {};
        const auto n = static_cast<std::int64_t>(number - start + numbering.start_number);
        const std::uint64_t count = page.values.page_count;
        // The total is the number the last page carries, not the count of pages. With 10 pages,
        // start page 3 and start number 5, page 3 shows 5 and the total is 10 - 2 + 5 - 1 = 12.
        const auto total = static_cast<std::int64_t>((count > start - 1 ? count - (start - 1) : 0) +
                                                     numbering.start_number) -
                           1;
        std::string text = replace_all(numbering.format, "{n}", format_page_number(n, numbering.style));
        text = replace_all(text, "{total}", format_page_number(total, numbering.style));
        return place(text, numbering.text, numbering.position);
    }
};

}  // namespace

Result<std::vector<Drawable>> layout_decorations(const FontRegistry& fonts, const Decorations& decorations,
                                                 const DecorationPage& page, PageSetCache& ranges) {
    Layouter out{fonts, page, {}};
    const std::uint64_t number = page.values.page_index + 1, count = page.values.page_count;
    // Page ranges count from 1, hence number rather than the page index.
    const auto on_page = [&](const std::string& pages) { return ranges.get(pages, count).contains(number); };
    if (decorations.watermark && on_page(decorations.watermark->pages))
        QV_TRY(out.watermark(*decorations.watermark));
    if (decorations.header && on_page(decorations.header->pages)) QV_TRY(out.band(*decorations.header, true));
    if (decorations.footer && on_page(decorations.footer->pages))
        QV_TRY(out.band(*decorations.footer, false));
    // Page numbers have no range text; page_number itself leaves out the pages before the start
    // page.
    if (decorations.page_numbers) QV_TRY(out.page_number(*decorations.page_numbers));
    return std::move(out.items);
}

}  // namespace qv
