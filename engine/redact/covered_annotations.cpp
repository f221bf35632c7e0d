#include "redact/covered_annotations.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "pdf/geometry.hpp"
#include "pdf/objects.hpp"
#include "pdf/qpdf_guard.hpp"
#include "redact/resources.hpp"
#include "writer/page_access.hpp"

namespace qv {
namespace {

// Annotation flags Hidden and NoView (ISO 32000-1, 12.5.3): a reader shows nothing of them.
constexpr int kUnseenFlags = 0x22;

bool is_unseen(QPDFObjectHandle annotation) {
    QPDFObjectHandle flags = annotation.getKey("/F");
    return flags.isInteger() && (flags.getIntValue() & kUnseenFlags) != 0;
}

// The reference of the normal appearance: /AP /N when it leads to a stream, or the state that /AS
// names among those of /N.
std::optional<QPDFObjectHandle> normal_appearance(QPDF& doc, QPDFObjectHandle annotation) {
    QPDFObjectHandle ap = resolve_object(doc, annotation.getKey("/AP"));
    if (!ap.isDictionary()) return std::nullopt;
    QPDFObjectHandle n = ap.getKey("/N");
    QPDFObjectHandle resolved = resolve_object(doc, n);
    if (resolved.isStream()) return n.isIndirect() ? std::optional(n) : std::nullopt;
    if (!resolved.isDictionary()) return std::nullopt;
    QPDFObjectHandle state = annotation.getKey("/AS");
    if (!state.isName() || !resolved.hasKey(state.getName())) return std::nullopt;
    QPDFObjectHandle chosen = resolved.getKey(state.getName());
    if (!chosen.isIndirect() || !resolve_object(doc, chosen).isStream()) return std::nullopt;
    return chosen;
}

QPDFObjectHandle real(float v) {
    return QPDFObjectHandle::newReal(static_cast<double>(v), 4, true);
}

// Appends the drawing of the annotation's normal appearance when it is seen and overlaps an area.
void draw_if_covered(QPDF& doc, const QPDFObjectHandle& entry, const QPDFObjectHandle& resources,
                     std::span<const RedactionArea> areas, std::vector<Operation>& drawing) {
    QPDFObjectHandle annotation = resolve_object(doc, entry);
    if (!annotation.isDictionary() || is_unseen(annotation)) return;
    QPDFObjectHandle subtype = annotation.getKey("/Subtype");
    if (subtype.isName() && subtype.getName() == "/Popup") return;
    const std::optional<RectCorners> rect = read_rect(doc, annotation.getKey("/Rect"));
    if (!rect || !overlaps_any(*rect, areas)) return;
    const std::optional<QPDFObjectHandle> appearance = normal_appearance(doc, annotation);
    if (!appearance) return;
    // The appearance's box, after its own /Matrix, fills /Rect (ISO 32000-1, 12.5.5); the walk applies
    // that /Matrix itself when it enters the form.
    QPDFObjectHandle dict = resolve_object(doc, *appearance).getDict();
    const RectCorners bbox = read_rect(doc, dict.getKey("/BBox")).value_or(RectCorners{0, 0, 1, 1});
    Matrix own;
    if (std::optional<std::vector<float>> numbers = read_number_array(doc, dict.getKey("/Matrix")))
        own = matrix_from_numbers(std::move(*numbers)).value_or(Matrix{});
    const RectCorners t = transform_rect_bounds(own, bbox);
    const float sx = rect->width() / std::max(t.width(), 0.0001F);
    const float sy = rect->height() / std::max(t.height(), 0.0001F);
    const std::string name = new_xobject_name(&doc, resources, "QvAP");
    add_xobject_resource(&doc, resources, name, *appearance);
    drawing.emplace_back(Operator::Save);
    drawing.emplace_back(Operator::ConcatMatrix, std::vector<QPDFObjectHandle>{
                                                     real(sx), real(0), real(0), real(sy),
                                                     real(rect->x0 - sx * t.x0), real(rect->y0 - sy * t.y0)});
    drawing.emplace_back(Operator::PaintXObject,
                         std::vector<QPDFObjectHandle>{QPDFObjectHandle::newName(name)});
    drawing.emplace_back(Operator::Restore);
}

}  // namespace

std::vector<Operation> draw_covered_annotations(QPDF& doc, const QPDFObjectHandle& page,
                                                const QPDFObjectHandle& resources,
                                                std::span<const RedactionArea> areas) {
    std::vector<Operation> drawing;
    for (const QPDFObjectHandle& entry : page_annotation_refs(doc, page.getObjGen())) {
        // A damaged annotation is not drawn; it goes whole with the others over the areas.
        [[maybe_unused]] const Status drawn =
            guarded([&] { draw_if_covered(doc, entry, resources, areas, drawing); });
    }
    return drawing;
}

}  // namespace qv
