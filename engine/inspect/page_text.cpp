#include "inspect/page_text.hpp"

#include <exception>
#include <string>

#include "pdf/content.hpp"
#include "pdf/streams.hpp"
#include "redact/redact_content.hpp"
#include "redact/walk.hpp"

namespace qv {
namespace {

// The walk in collection, with no areas, of at most `max_glyphs` glyphs.
RedactionPlan collect_text(QPDF& doc, ObjectId page, FontCache* fonts, std::size_t max_glyphs) {
    RedactionPlan plan;
    plan.purpose = RedactionPurpose::Collect;
    plan.document = &doc;
    plan.shared_fonts = fonts;
    plan.max_collected = max_glyphs;
    try {
        Result<Bytes> content = read_page_content(doc, page);
        if (!content) return plan;
        // A copy: the walk may set entries of the dictionary it is given.
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        if (auto found = inherited_attribute(doc, page, "/Resources")) {
            QPDFObjectHandle dict = resolve_object(doc, *found);
            if (dict.isDictionary()) resources = dict.shallowCopy();
        }
        // One operation at a time, so that the page's operations are never held all at once.
        ContentReader reader(*content);
        Walk walk(plan, resources, WalkStart{}, 0, 0);
        while (!plan.collection_full) {
            Result<std::optional<Operation>> next = reader.next();
            if (!next) {  // content that does not parse shows nothing
                plan.collected_text.clear();
                return plan;
            }
            if (!*next) break;
            walk.step(**next);
        }
        (void)walk.finish();
    } catch (const std::exception&) {
        plan.collected_text.clear();
    }
    return plan;
}

}  // namespace

std::vector<PlacedText> extract_page_text(QPDF& doc, ObjectId page, FontCache* fonts) {
    return std::move(collect_text(doc, page, fonts, SIZE_MAX).collected_text);
}

Result<std::vector<PlacedText>> read_page_text(QPDF& doc, ObjectId page) {
    DecodeBudget budget(kMaxPageTextDecoded);
    RedactionPlan plan = [&] {
        const DecodeScope scope(&budget);
        return collect_text(doc, page, nullptr, kMaxPageTextGlyphs);
    }();
    if (budget.exceeded())
        return fail(EngineError::pdf("its streams expand to more than " +
                                     std::to_string(kMaxPageTextDecoded >> 20) +
                                     " MiB, more than reading a page's text may take"));
    if (plan.collection_full)
        return fail(EngineError::invalid_input("the page shows more than " +
                                               std::to_string(kMaxPageTextGlyphs) +
                                               " characters of text, more than can be read at once"));
    return std::move(plan.collected_text);
}

}  // namespace qv
