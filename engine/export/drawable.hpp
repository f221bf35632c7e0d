#pragma once
// Items laid out for drawing on a finished page, as the decorations and the builders of bundle pages
// make them, and their drawing into a page's new content. Each item's transform maps its own space
// (origin at its top-left corner, y down) into the page's final space (top-left origin, y down).

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.hpp"
#include "fonts/registry.hpp"
#include "pdf/content_build.hpp"
#include "pdf/ext_gstate.hpp"
#include "pdf/geometry.hpp"
#include "text/layout.hpp"

namespace qv {

struct OutputDocument;

struct DrawnText {
    TextLayout layout;
    std::string color;
};

// Drawn `width` wide; the height follows from the image when it is drawn, centred on the page and
// turned by the watermark's angle.
struct DrawnImage {
    std::string asset_id;
    float width = 0;
    float height = 0;
};

struct DrawnBox {
    std::optional<std::string> fill;
    std::optional<std::string> stroke;
    float width = 0, height = 0, stroke_width = 0;
};

struct Drawable {
    std::variant<DrawnText, DrawnImage, DrawnBox> item;
    Matrix transform;
    float opacity = 1;
    bool behind_objects = false;  // drawn after the page's own content, before its objects
};

// A length or position from the interface, kept to what a reader of the file accepts: not a
// number is 0, and beyond a million points (far past any page) counts as a million.
float within_reach(float value);

// Where new content goes: the buffer of one stream and the resources it names.
struct ContentTarget {
    Bytes& content;
    ContentResources& resources;
};

// The page's final space and the watermark angle that image items are turned by.
struct DrawingPage {
    Matrix final_matrix;  // final space → the page's user space
    float width = 0, height = 0;
    std::optional<float> watermark_angle;  // degrees
};

// An image item's height is written back. Errors: UnknownAsset, Image for an asset that does not decode.
Status draw_drawable(OutputDocument& output, ContentTarget target, Drawable& item, const DrawingPage& page);

// The asset's image XObject in this output, made on first use and shared after.
struct AssetXObject {
    ObjectId object;
    std::uint32_t width = 1, height = 1;  // pixels
};
Result<AssetXObject> asset_image_xobject(OutputDocument& output, std::string_view asset_id);

// The text laid out in its style's font, in the default font when that one cannot be loaded (its
// file gone or damaged since the fonts were found); the layout then names the font it stands in for.
// Fails with a Font error when no font can be loaded at all.
Result<TextLayout> layout_or_default(const FontRegistry& fonts, std::string_view text, TextStyle style,
                                     Wrap wrap, float max_width);

// Tells the export's report, once per font, that the layout was drawn in a face other than its own.
void note_font_stand_in(OutputDocument& output, const TextLayout& layout);

// Sets an opacity state (ISO 32000-1, 11.6.4.4) for what follows in the content.
Status set_opacity(OutputDocument& output, ContentTarget target, float fill, float stroke,
                   BlendMode blend = BlendMode::Normal);

}  // namespace qv
