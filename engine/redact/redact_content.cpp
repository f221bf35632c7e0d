#include "redact/redact_content.hpp"

namespace qv {

// Until the walk reads the content, nothing under an area is removed in place: the page must become
// an image.
RedactedContent redact_content(RedactionPlan& plan, const std::vector<Operation>& operations,
                               QPDFObjectHandle /*resources*/, const Matrix& /*base*/, int /*depth*/) {
    if (!plan.areas.empty() && plan.mode != RedactionMode::Collect) plan.raise_raster("content not walked");
    return {operations, false};
}

}  // namespace qv
