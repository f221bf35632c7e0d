#include "fontmetrics/font_kinds.hpp"

#include <algorithm>

#include "fontmetrics/font_entries.hpp"
#include "pdf/objects.hpp"

namespace qv {

void read_type3_font(QPDF& doc, const QPDFObjectHandle& font, FontMetrics& metrics) {
    const std::vector<float> matrix =
        read_number_array(doc, font_entry(doc, font, "/FontMatrix")).value_or(std::vector<float>{});
    const float x_scale = !matrix.empty() ? matrix[0] : 0.001F;
    const float y_scale = matrix.size() >= 4 ? matrix[3] : 0.001F;
    if (read_first_char_widths(doc, font, x_scale, metrics.widths)) metrics.widths_estimated = false;
    const std::vector<float> box =
        read_number_array(doc, font_entry(doc, font, "/FontBBox")).value_or(std::vector<float>{});
    if (box.size() >= 4) {
        metrics.ascent = std::max(std::max(box[1], box[3]) * y_scale, 0.7F);
        metrics.descent = std::min(std::min(box[1], box[3]) * y_scale, -0.15F);
        metrics.glyph_x_extent = std::minmax(box[0] * x_scale, box[2] * x_scale);
    }
    metrics.default_width = 0;
}

}  // namespace qv
