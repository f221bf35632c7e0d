#pragma once
// The decorations of one page as the interface draws them while the user edits: the items the
// export would draw, each text as outline paths, each image by its asset, with its placement.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.hpp"
#include "base/result.hpp"
#include "model/decorations.hpp"

namespace qv {

struct DecorationPreviewItem {
    std::optional<std::string> path;  // a text's outlines in its own box, y down
    std::optional<std::string> image_asset_id;
    float width = 0;
    std::vector<float> matrix;  // a b c d e f, from the item's box onto the page, y down
    std::string color;
    float opacity = 0;
    bool under_objects = false;
};

template <>
struct json::Record<DecorationPreviewItem> {
    static constexpr std::string_view name = "DecorationPreviewItem";
    static constexpr auto fields =
        std::tuple(json::field("path", &DecorationPreviewItem::path),
                   json::field("imageAssetId", &DecorationPreviewItem::image_asset_id),
                   json::field("width", &DecorationPreviewItem::width),
                   json::field("matrix", &DecorationPreviewItem::matrix),
                   json::field("color", &DecorationPreviewItem::color),
                   json::field("opacity", &DecorationPreviewItem::opacity),
                   json::field("underObjects", &DecorationPreviewItem::under_objects));
};

// The page's items in the export's order. Errors: a Font error when no font can be loaded at all.
Result<std::vector<DecorationPreviewItem>> decorations_preview(const Decorations& decorations,
                                                               std::uint64_t page_index,
                                                               std::uint64_t page_count, float width,
                                                               float height, const std::string& name);

}  // namespace qv
