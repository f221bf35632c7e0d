#include "inspect/page_text.hpp"

#include <exception>

#include "pdf/content.hpp"
#include "pdf/streams.hpp"
#include "redact/redact_content.hpp"

namespace qv {

std::vector<PlacedText> extract_page_text(QPDF& doc, ObjectId page, FontCache* fonts) {
    try {
        Result<Bytes> content = read_page_content(doc, page);
        if (!content) return {};
        Result<std::vector<Operation>> operations = parse_content(*content);
        if (!operations) return {};
        RedactionPlan plan;
        plan.purpose = RedactionPurpose::Collect;
        plan.document = &doc;
        plan.shared_fonts = fonts;
        // A copy: the walk may set entries of the dictionary it is given.
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        if (auto found = inherited_attribute(doc, page, "/Resources")) {
            QPDFObjectHandle dict = resolve_object(doc, *found);
            if (dict.isDictionary()) resources = dict.shallowCopy();
        }
        (void)redact_content(plan, *operations, resources);
        return std::move(plan.collected_text);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace qv
