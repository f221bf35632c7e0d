/*
 * Writes laid-out items into a page's content stream as PDF operators. draw_drawable joins an
 * item's transform to the page's final matrix and hands the item to the routine for its kind;
 * images work out their own transform instead. Graphics states and image objects come from caches
 * in the shared OutputDocument, so repeated use within one output does not build them again. Text
 * is laid out earlier through layout_or_default, which records a substituted font in the layout,
 * and the warning is raised when that text is drawn.
 */
#include "export/drawable.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "export/content_writer.hpp"
#include "export/geometry.hpp"
#include "source/image_pdf.hpp"
#include "text/text_run.hpp"
#include "writer/output_document.hpp"

namespace qv {
namespace {

// The rotation by theta about the centre of a w × h item, with that centre on the page's centre.
Matrix centred_rotation(float theta, float w, float h, const DrawingPage& page) {
    const float c = std::cos(theta), s = std::sin(theta);
    // The last two numbers carry the item's centre (w/2, h/2) to the page's centre after the turn.
    // With theta 0, a 200 × 100 item on a 600 × 800 page moves by (200, 350).
    return {
        c, s, -s, c, page.width / 2 - (w / 2) * c + (h / 2) * s, page.height / 2 - (h / 2) * c - (w / 2) * s};
}

void draw_box(Bytes& content, const DrawnBox& box, const Matrix& m) {
    push_save(content);
    write_cm(content, m);
    if (box.fill) fill_color_op(content, parse_color(*box.fill));
    if (box.stroke) {
        write_stroke_color(content, parse_color(*box.stroke));
        write_line_width(content, box.stroke_width);
    }
    write_re(content, 0, 0, box.width, box.height);
    // A box with neither colour still needs an operator to end its path, hence "n", which paints
    // nothing.
    push_line(content, box.fill && box.stroke ? "B" : box.fill ? "f" : box.stroke ? "S" : "n");
    push_restore(content);
}

Status draw_text(OutputDocument& output, ContentTarget target, const Drawable& item, const DrawnText& text,
                 const Matrix& m) {
    note_font_stand_in(output, text.layout);
    push_save(target.content);
    write_cm(target.content, m);
    // Set inside the save and restore pair, so the opacity ends with this text.
    if (item.opacity < 1) QV_TRY(set_opacity(output, target, item.opacity, item.opacity));
    write_text_run({*output.document, output.used_fonts, target.content, target.resources}, text.layout, 0, 0,
                   parse_color(text.color), baseline_of(m));
    push_restore(target.content);
    return {};
}

Status draw_image(OutputDocument& output, ContentTarget target, Drawable& item, DrawnImage& image,
                  const DrawingPage& page) {
    const AssetXObject xobject = QV_TRY(asset_image_xobject(output, image.asset_id));
    // The height keeps the pixel proportions: 300 wide from 1200 × 400 pixels gives 100. It must
    // be known before the transform below, which centres by it.
    image.height =
        image.width * static_cast<float>(xobject.height) / static_cast<float>(std::max(xobject.width, 1U));
    // The angle is negated because y points down in the final space, where a positive theta would
    // turn the image clockwise.
    const float theta =
        page.watermark_angle ? -*page.watermark_angle * std::numbers::pi_v<float> / 180 : -0.0F;
    item.transform = centred_rotation(theta, image.width, image.height, page);
    const ObjectId gs =
        QV_TRY(ext_gstate_for(*output.document, output.ext_gstate_cache, item.opacity, item.opacity));
    push_save(target.content);
    write_cm(target.content, concat_matrix(item.transform, page.final_matrix));
    write_graphics_state(target.content, name_ext_gstate(target.resources, gs));
    // An image XObject fills the unit square with its top at y = 1. The flip puts that top at y =
    // 0 of the item's y-down space and the bottom at y = image.height.
    write_cm(target.content, {image.width, 0, 0, -image.height, 0, image.height});
    write_do(target.content, name_xobject(target.resources, xobject.object));
    push_restore(target.content);
    return {};
}

}  // namespace

float within_reach(float value) {
    constexpr float reach = 1e6F;
    // NaN is tested first because clamp would hand it back unchanged; infinities end at the
    // limits.
    return std::isnan(value) ? 0 : std::clamp(value, -reach, reach);
}

// The state lasts until the enclosing restore, so callers save before calling this.
Status set_opacity(OutputDocument& output, ContentTarget target, float fill, float stroke, BlendMode blend) {
    const ObjectId gs =
        QV_TRY(ext_gstate_for(*output.document, output.ext_gstate_cache, fill, stroke, blend));
    write_graphics_state(target.content, name_ext_gstate(target.resources, gs));
    return {};
}

Status draw_drawable(OutputDocument& output, ContentTarget target, Drawable& item, const DrawingPage& page) {
    const Matrix m = concat_matrix(item.transform, page.final_matrix);
    if (auto* box = std::get_if<DrawnBox>(&item.item)) draw_box(target.content, *box, m);
    if (auto* text = std::get_if<DrawnText>(&item.item)) QV_TRY(draw_text(output, target, item, *text, m));
    if (auto* image = std::get_if<DrawnImage>(&item.item))
        QV_TRY(draw_image(output, target, item, *image, page));
    return {};
}

Result<AssetXObject> asset_image_xobject(OutputDocument& output, std::string_view asset_id) {
    QPDF& pdf = *output.document;
    if (const auto cached = output.image_cache.find(std::string(asset_id));
        cached != output.image_cache.end()) {
        QPDFObjectHandle stream = pdf.getObject(cached->second);
        if (!stream.isStream())
            return fail(EngineError::pdf("the image of asset " + std::string(asset_id) + " is not a stream"));
        QPDFObjectHandle dict = stream.getDict();
        // A missing, non-integer or non-positive size counts as 1, which keeps the caller's
        // division defined.
        const auto pixels = [&](const char* key) {
            QPDFObjectHandle value = dict.getKey(key);
            return value.isInteger() && value.getIntValue() > 0
                       ? static_cast<std::uint32_t>(value.getIntValue())
                       : 1U;
        };
        return AssetXObject{cached->second, pixels("/Width"), pixels("/Height")};
    }
    const SharedBytes bytes = QV_TRY(asset_store_get(output.assets, asset_id));
    const ImageXObject image = QV_TRY(image_xobject_from_bytes(pdf, *bytes));
    // Stored only once decoding has succeeded, so a failed asset leaves no entry behind.
    output.image_cache.emplace(std::string(asset_id), image.object);
    return AssetXObject{image.object, std::max(image.width, 1U), std::max(image.height, 1U)};
}

Result<TextLayout> layout_or_default(const FontRegistry& fonts, std::string_view text, TextStyle style,
                                     Wrap wrap, float max_width) {
    if (auto layout = layout_text(fonts, text, style, wrap, max_width)) return std::move(*layout);
    const std::string requested = style.font_id;
    style.font_id = fonts.default_font_id();
    // When the default is the font that just failed, a second attempt would only repeat the first.
    if (!style.font_id.empty() && style.font_id != requested)
        if (auto layout = layout_text(fonts, text, style, wrap, max_width)) {
            layout->stands_in_for = requested;
            return std::move(*layout);
        }
    return fail(EngineError::font("no font can be loaded for " +
                                  (requested.empty() ? std::string("text") : requested)));
}

void note_font_stand_in(OutputDocument& output, const TextLayout& layout) {
    if (layout.stands_in_for.empty() || layout.fonts.empty()) return;
    std::string warning = "font " + layout.stands_in_for + " could not be used; the text was drawn in " +
                          layout.fonts.front()->id;
    std::vector<std::string>& warnings = output.export_report.warnings;
    // The whole message is compared, so the same font replaced by two different faces gives two
    // warnings.
    if (std::ranges::find(warnings, warning) == warnings.end()) warnings.push_back(std::move(warning));
}

}  // namespace qv
