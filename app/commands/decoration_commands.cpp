/*
 * Lays out one page's decorations with layout_decorations and flattens each drawable, in the same
 * order, into an item for the interface. A layout error is returned before any item is made.
 */
#include "commands/decoration_commands.hpp"

#include "base/clock.hpp"
#include "export/decorations_layout.hpp"
#include "text/outlines.hpp"

namespace qv {
namespace {

DecorationPreviewItem preview_item(const Drawable& drawable) {
    DecorationPreviewItem item;
    const Matrix& m = drawable.transform;
    item.matrix = {m.a, m.b, m.c, m.d, m.e, m.f};
    if (const auto* text = std::get_if<DrawnText>(&drawable.item)) {
        // The outlines start at the origin of the text's own box; the matrix alone places them on
        // the page.
        item.path = layout_outlines(text->layout, 0, 0);
        item.width = text->layout.width;
        item.color = text->color;
    } else if (const auto* image = std::get_if<DrawnImage>(&drawable.item)) {
        item.image_asset_id = image->asset_id;
        item.width = image->width;
    } else {
        // Anything else keeps only its matrix: no path, no image, and the default opacity of 0.
        return item;
    }
    item.opacity = drawable.opacity;
    item.under_objects = drawable.behind_objects;
    return item;
}

}  // namespace

Result<std::vector<DecorationPreviewItem>> decorations_preview(const Decorations& decorations,
                                                               std::uint64_t page_index,
                                                               std::uint64_t page_count, float width,
                                                               float height, const std::string& name) {
    PageSetCache ranges;
    // The date is taken from the local clock on each call, day first.
    const DecorationPage page{{format_local_now("%d/%m/%Y"), name, page_index, page_count}, width, height};
    const std::vector<Drawable> drawables =
        QV_TRY(layout_decorations(system_fonts(), decorations, page, ranges));
    std::vector<DecorationPreviewItem> items;
    for (const Drawable& drawable : drawables) items.push_back(preview_item(drawable));
    return items;
}

}  // namespace qv
