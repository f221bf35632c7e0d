/*
 * Builds the operators that place and clip a page's content, and decides whether an annotation
 * falls with those already removed.
 */
#include "export/page_wrap.hpp"

#include <string>

#include "export/content_isolation.hpp"
#include "pdf/content_build.hpp"
#include "pdf/qpdf_guard.hpp"
#include "writer/new_object.hpp"
#include "writer/page_access.hpp"
#include "writer/skip_unreadable.hpp"

namespace qv {

void write_page_placement_prologue(OutputDocument& output, ObjectId page, const Matrix& matrix,
                                   const std::optional<RectCorners>& clip) {
    QPDF& doc = *output.document;

    std::string opening;
    if (!(matrix == Matrix{})) {
        for (float n : {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f})
            opening += format_number(n) + ' ';
        opening += "cm\n";
    }
    // The clip follows the matrix, so it is measured in the content's own coordinates. "re" takes
    // a size, not a second corner: (10, 20) to (110, 220) is written as 10 20 100 200.
    if (clip) {
        const float width = clip->x1 - clip->x0, height = clip->y1 - clip->y0;
        for (float n : {clip->x0, clip->y0, width, height}) opening += format_number(n) + ' ';
        opening += "re\nW n\n";
    }

    skip_unreadable([&] { enclose_page_content(doc, page, opening); });
}

bool annotation_survives_removal(OutputDocument& output, ObjectIdSet& removed, QPDFObjectHandle entry) {
    if (removed.empty()) return true;
    auto test = [&] {
        QPDFObjectHandle annotation = resolve_object(*output.document, entry);
        if (!annotation.isDictionary()) return true;
        auto depends_on_removed = [&](const char* key) {
            QPDFObjectHandle target = annotation.getKey(key);
            // A direct object has no identity to look up, so only references can match a removed
            // annotation.
            return target.isIndirect() && removed.contains(target.getObjGen());
        };
        if (!depends_on_removed("/Parent") && !depends_on_removed("/IRT")) return true;
        // With 5 removed, a reply 8 to it is dropped and recorded, so a reply to 8 that was
        // already passed goes on the next pass. A direct entry is dropped without a record, as
        // nothing can refer to it.
        if (entry.isIndirect()) removed.insert(entry.getObjGen());
        return false;
    };
    return guarded(test).value_or(true);
}

}  // namespace qv
