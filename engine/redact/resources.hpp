#pragma once
// The small pieces of the walk that read and change resources: lookups that never throw, fresh
// names for the objects the walk adds, the fonts of a plan read once, the reach of a soft mask.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/geometry.hpp"
#include "redact/plan.hpp"

namespace qv {

// The dictionary of a category ("/Font", "/XObject", ...) of the resources, resolved; null when it is
// missing or not a dictionary.
QPDFObjectHandle resource_category(QPDF* doc, QPDFObjectHandle resources, std::string_view category);

// The named entry of a category as stored (a reference stays a reference); null when missing.
QPDFObjectHandle resource_entry(QPDF* doc, const QPDFObjectHandle& resources, std::string_view category,
                                std::string_view name);

// The first of prefix0, prefix1, ... that the resources' XObject dictionary does not use, with its
// slash ("/QvRI0").
std::string new_xobject_name(QPDF* doc, const QPDFObjectHandle& resources, std::string_view prefix);

// Enters name → object into the resources' XObject dictionary. The dictionary becomes a direct
// copy first, so that one shared with other pages or forms stays as it was.
void add_xobject_resource(QPDF* doc, const QPDFObjectHandle& resources, const std::string& name,
                          const QPDFObjectHandle& object);

// Takes a name out of the resources' XObject or Properties dictionary, again on a direct copy.
void remove_resource(QPDF* doc, const QPDFObjectHandle& resources, std::string_view category,
                     const std::string& name);

// The metrics of the font object with that id, loaded once for the plan; the default metrics when
// the object is missing or is not a dictionary.
std::shared_ptr<const FontMetrics> font_metrics_for(RedactionPlan& plan, QPDFObjGen id);

// What a soft mask's group can cover on the page: its BBox through its Matrix and the CTM. None when
// the mask is not a dictionary with a group stream that has a BBox.
std::optional<RectCorners> soft_mask_bounds(QPDF* doc, const QPDFObjectHandle& soft_mask, const Matrix& ctm);

}  // namespace qv
