/*
 * Reads and edits the categories of a resources dictionary, keeps font metrics in a cache and
 * works out how far a soft mask reaches. Lookups go through resource_category, which turns a
 * missing or mistyped value into a null object that callers can test. Edits go through
 * own_category, which replaces the category with a copy before touching it. A name from
 * new_xobject_name is not reserved: it counts as used only after add_xobject_resource.
 */
#include "redact/resources.hpp"

#include <algorithm>
#include <cmath>

#include "fontmetrics/load_font_metrics.hpp"
#include "pdf/objects.hpp"

namespace qv {
namespace {

QPDFObjectHandle resolved(QPDF* doc, const QPDFObjectHandle& object) {
    return doc != nullptr ? resolve_object(*doc, object) : object;
}

// A direct copy of the category's dictionary set into the resources, ready for changes of its own.
QPDFObjectHandle own_category(QPDF* doc, QPDFObjectHandle resources, std::string_view category) {
    QPDFObjectHandle current = resource_category(doc, resources, category);
    QPDFObjectHandle copy =
        current.isDictionary() ? current.shallowCopy() : QPDFObjectHandle::newDictionary();
    // The handle returned shares this same dictionary, so a key the caller sets or removes on it
    // shows in the resources.
    resources.replaceKey(std::string(category), copy);
    return copy;
}

}  // namespace

QPDFObjectHandle resource_category(QPDF* doc, QPDFObjectHandle resources, std::string_view category) {
    resources = resolved(doc, resources);
    if (!resources.isDictionary()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle entry = resolved(doc, resources.getKey(std::string(category)));
    return entry.isDictionary() ? entry : QPDFObjectHandle::newNull();
}

QPDFObjectHandle resource_entry(QPDF* doc, const QPDFObjectHandle& resources, std::string_view category,
                                std::string_view name) {
    QPDFObjectHandle dict = resource_category(doc, resources, category);
    if (!dict.isDictionary()) return dict;
    return dict.getKey(std::string(name));
}

std::string new_xobject_name(QPDF* doc, const QPDFObjectHandle& resources, std::string_view prefix) {
    QPDFObjectHandle dict = resource_category(doc, resources, "/XObject");
    // With /QvRI0 and /QvRI1 in use, the prefix QvRI gives /QvRI2; with no XObject dictionary, n =
    // 0 is returned at once.
    for (unsigned n = 0;; ++n) {
        std::string name = "/" + std::string(prefix) + std::to_string(n);
        if (!dict.isDictionary() || !dict.hasKey(name)) return name;
    }
}

void add_xobject_resource(QPDF* doc, const QPDFObjectHandle& resources, const std::string& name,
                          const QPDFObjectHandle& object) {
    own_category(doc, resources, "/XObject").replaceKey(name, object);
}

void remove_resource(QPDF* doc, const QPDFObjectHandle& resources, std::string_view category,
                     const std::string& name) {
    // Without this check, own_category would add an empty dictionary for a category the resources
    // do not have.
    if (!resource_category(doc, resources, category).isDictionary()) return;
    own_category(doc, resources, category).removeKey(name);
}

std::shared_ptr<const FontMetrics> font_metrics_for(RedactionPlan& plan, QPDFObjGen id) {
    FontCache& cache = plan.shared_fonts != nullptr ? *plan.shared_fonts : plan.font_cache;
    if (auto found = cache.find(id); found != cache.end()) return found->second;
    std::shared_ptr<const FontMetrics> metrics;
    if (plan.document != nullptr) {
        QPDFObjectHandle font = plan.document->getObject(id);
        if (font.isDictionary())
            metrics = std::make_shared<const FontMetrics>(load_font_metrics(*plan.document, font));
    }
    if (!metrics) metrics = std::make_shared<const FontMetrics>(default_font_metrics());
    // Default metrics are cached too, so a font that is not a dictionary is looked up only once.
    cache.emplace(id, metrics);
    return metrics;
}

std::optional<RectCorners> soft_mask_bounds(QPDF* doc, const QPDFObjectHandle& soft_mask, const Matrix& ctm) {
    if (doc == nullptr) return std::nullopt;
    QPDFObjectHandle mask = resolve_object(*doc, soft_mask);
    if (!mask.isDictionary()) return std::nullopt;
    QPDFObjectHandle group = resolve_object(*doc, mask.getKey("/G"));
    if (!group.isStream()) return std::nullopt;
    QPDFObjectHandle dict = group.getDict();
    const std::optional<RectCorners> box = read_rect(*doc, dict.getKey("/BBox"));
    if (!box) return std::nullopt;
    Matrix matrix;
    // A missing or unusable Matrix leaves the identity. A BBox of 0 0 10 10 under the Matrix 2 0 0
    // 2 5 5 and an identity CTM gives bounds from 5,5 to 25,25.
    if (std::optional<std::vector<float>> numbers = read_number_array(*doc, dict.getKey("/Matrix")))
        matrix = matrix_from_numbers(std::move(*numbers)).value_or(Matrix{});
    const RectCorners bounds = transform_rect_bounds(concat_matrix(matrix, ctm), *box);
    // Written as negated comparisons so that a NaN corner, which compares false with everything,
    // also gives no bounds.
    if (!(bounds.x0 <= bounds.x1) || !(bounds.y0 <= bounds.y1)) return std::nullopt;
    return bounds;
}

}  // namespace qv
