#include "redact/page_redaction.hpp"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "pdf/content.hpp"
#include "pdf/graphics_state.hpp"
#include "pdf/streams.hpp"
#include "redact/ahead.hpp"
#include "redact/covered_annotations.hpp"
#include "redact/redact_content.hpp"
#include "writer/page_access.hpp"

namespace qv {
namespace {

struct WalkedPage {
    RedactionPlan plan;
    std::optional<RedactedContent> content;  // none when the content could not be read
    QPDFObjectHandle resources;
    // When annotations over the areas were drawn into the content: the content with them and its
    // resources, as they were before the walk, for a page that becomes a picture instead.
    std::optional<std::vector<Operation>> with_annotations;
    QPDFObjectHandle resources_with_annotations;
};

// A copy of the resources whose XObject and Properties dictionaries are copies too, so that what the
// walk changes in them leaves this one as it was.
QPDFObjectHandle resources_copy(QPDF& doc, QPDFObjectHandle resources) {
    QPDFObjectHandle copy = resources.shallowCopy();
    for (const char* category : {"/XObject", "/Properties"}) {
        QPDFObjectHandle dict = resolve_object(doc, copy.getKey(category));
        if (dict.isDictionary()) copy.replaceKey(category, dict.shallowCopy());
    }
    return copy;
}

// The content inside saves and restores of its own, then what is drawn after it from the state the
// page began with.
std::vector<Operation> enclosed_then(std::vector<Operation> content, std::vector<Operation> after) {
    const SaveBalance balance = save_balance(content);
    std::vector<Operation> out(balance.unmatched_restores + 1, Operation(Operator::Save));
    out.reserve(out.size() + content.size() + balance.unclosed_saves + 1 + after.size());
    std::move(content.begin(), content.end(), std::back_inserter(out));
    out.insert(out.end(), balance.unclosed_saves + 1, Operation(Operator::Restore));
    std::move(after.begin(), after.end(), std::back_inserter(out));
    return out;
}

// The page's resources as the walk is given them: a copy, since it may change what it is given.
QPDFObjectHandle own_resources(QPDF& doc, const QPDFObjectHandle& page) {
    const std::optional<QPDFObjectHandle> stored = inherited_attribute(doc, page.getObjGen(), "/Resources");
    QPDFObjectHandle resources = stored ? resolve_object(doc, *stored) : QPDFObjectHandle::newNull();
    return resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
}

WalkedPage walk_page(OutputDocument& output, const QPDFObjectHandle& page,
                     std::span<const RedactionArea> areas, RedactionPurpose purpose, bool draw_annotations) {
    QPDF& doc = *output.document;
    WalkedPage walked;
    walked.plan.areas.assign(areas.begin(), areas.end());
    walked.plan.purpose = purpose;
    walked.plan.document = &doc;
    walked.plan.shared_fonts = &output.redaction_fonts;
    walked.resources = own_resources(doc, page);
    Result<Bytes> bytes = read_page_content(doc, page.getObjGen());
    if (!bytes) return walked;
    Result<std::vector<Operation>> operations = parse_content(*bytes);
    if (!operations) return walked;
    if (draw_annotations) {
        std::vector<Operation> drawing = draw_covered_annotations(doc, page, walked.resources, areas);
        if (!drawing.empty()) {
            *operations = enclosed_then(std::move(*operations), std::move(drawing));
            walked.with_annotations = *operations;
            walked.resources_with_annotations = resources_copy(doc, walked.resources);
        }
    }
    walked.content = redact_content(walked.plan, *operations, walked.resources);
    if (walked.with_annotations) walked.content->changed = true;
    return walked;
}

// The page walked with the annotations over the areas drawn in. In precise mode, when what they draw
// cannot be removed in place but the page's own content can, they go whole instead and the page keeps
// its text; a page that becomes a picture shows them.
WalkedPage walk_page_to_redact(OutputDocument& output, const QPDFObjectHandle& page,
                               std::span<const RedactionArea> areas, bool secure) {
    WalkedPage walked = walk_page(output, page, areas, RedactionPurpose::Redact, true);
    if (secure || !walked.with_annotations || !walked.plan.needs_raster) return walked;
    WalkedPage plain = walk_page(output, page, areas, RedactionPurpose::Redact, false);
    return plain.content && !plain.plan.needs_raster ? std::move(plain) : std::move(walked);
}

// The new content stands inside a save and restore of its own, balanced as the export would balance
// it, so that nothing drawn after it needs the page read again.
void replace_content(OutputDocument& output, const QPDFObjectHandle& page, const EncodedContent& content,
                     const QPDFObjectHandle& resources) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(output.document.get());
    stream.replaceStreamData(
        std::string(content.data.begin(), content.data.end()),
        content.compressed ? QPDFObjectHandle::newName("/FlateDecode") : QPDFObjectHandle::newNull(),
        QPDFObjectHandle::newNull());
    QPDFObjectHandle(page).replaceKey("/Contents",
                                      QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{stream}));
    QPDFObjectHandle(page).replaceKey("/Resources", resources);
}

Status replace_content(OutputDocument& output, const QPDFObjectHandle& page,
                       const std::vector<Operation>& operations, const QPDFObjectHandle& resources) {
    const EncodedContent content = QV_TRY(encode_enclosed_content(operations));
    replace_content(output, page, content, resources);
    return {};
}

// Whether annotations over the areas are drawn into the content before the walk, which a walk done
// beforehand on the source page has not seen.
bool draws_annotations(QPDF& doc, const QPDFObjectHandle& page, std::span<const RedactionArea> areas) {
    return !draw_covered_annotations(doc, page, own_resources(doc, page), areas).empty();
}

void add_issue(OutputDocument& output, std::size_t position, const char* code) {
    output.export_report.issues.push_back({position, code, ""});
}

std::optional<ObjectId> id_of(const QPDFObjectHandle& entry) {
    if (entry.isIndirect()) return entry.getObjGen();
    return std::nullopt;
}

// The annotations over an area go, with every reply to them however long the chain; the fields of
// the widgets among them lose their values and appearances, up their /Parent chain.
bool remove_annotations(OutputDocument& output, QPDFObjectHandle page, std::span<const RedactionArea> areas) {
    QPDF& doc = *output.document;
    std::vector<QPDFObjectHandle> kept;
    std::set<ObjectId> removed;
    std::vector<QPDFObjectHandle> fields;
    bool changed = false;
    for (const QPDFObjectHandle& entry : page_annotation_refs(doc, page.getObjGen())) {
        QPDFObjectHandle annotation = resolve_object(doc, entry);
        if (!annotation.isDictionary()) {
            changed = true;
            continue;
        }
        const std::optional<RectCorners> rect = read_rect(doc, annotation.getKey("/Rect"));
        if (!rect || !overlaps_any(*rect, areas)) {
            kept.push_back(entry);
            continue;
        }
        changed = true;
        if (const std::optional<ObjectId> id = id_of(entry)) removed.insert(*id);
        QPDFObjectHandle subtype = annotation.getKey("/Subtype");
        if (subtype.isName() && subtype.getName() == "/Widget") {
            fields.push_back(annotation);
            QPDFObjectHandle parent = annotation.getKey("/Parent");
            for (int level = 0; level < 32 && parent.isIndirect(); ++level) {
                fields.push_back(parent);
                parent = parent.getKey("/Parent");
            }
        }
    }
    for (bool more = !removed.empty(); more;) {
        more = false;
        std::vector<QPDFObjectHandle> still;
        for (const QPDFObjectHandle& entry : kept) {
            QPDFObjectHandle annotation = resolve_object(doc, entry);
            bool reply = false;
            for (const char* key : {"/Parent", "/IRT"}) {
                QPDFObjectHandle to =
                    annotation.isDictionary() ? annotation.getKey(key) : QPDFObjectHandle::newNull();
                reply = reply || (to.isIndirect() && removed.contains(to.getObjGen()));
            }
            if (!reply) {
                still.push_back(entry);
                continue;
            }
            if (const std::optional<ObjectId> id = id_of(entry)) removed.insert(*id);
            more = changed = true;
        }
        kept = std::move(still);
    }
    for (QPDFObjectHandle field : fields)
        if (field.isDictionary())
            for (const char* key : {"/V", "/DV", "/AP", "/RV"}) field.removeKey(key);
    if (kept.empty())
        page.removeKey("/Annots");
    else
        page.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
    return changed;
}

}  // namespace

Status erase_page_text(OutputDocument& output, ObjectId page_id, std::size_t position,
                       std::span<const RedactionArea> areas) {
    QPDFObjectHandle page = QV_TRY(page_dictionary(*output.document, page_id));
    const WalkedPage walked = walk_page(output, page, areas, RedactionPurpose::Erase, false);
    if (!walked.content || walked.plan.needs_raster) {
        add_issue(output, position, "eraseFailed");
        return {};
    }
    if (walked.content->changed)
        QV_TRY(replace_content(output, page, walked.content->operations, walked.resources));
    return {};
}

Result<PageRedaction> redact_page(OutputDocument& output, ObjectId page_id, std::size_t position,
                                  std::span<const RedactionArea> areas, bool has_text_layer,
                                  const PageRenderer& render, std::optional<WalkedAhead> ahead) {
    QPDFObjectHandle page = QV_TRY(page_dictionary(*output.document, page_id));
    PageRedaction result;
    std::vector<std::string> removed_outside;
    const bool secure = output.export_options.redaction_mode == RedactionMode::Secure;
    bool fallback = false;
    // A picture is drawn from what the walk left, never from the page as it was: a reader that
    // places a removed glyph elsewhere would otherwise draw it outside the areas, into the picture
    // and the words read from it.
    if (ahead && std::ranges::equal(ahead->areas, areas) && (!ahead->changed || ahead->content) &&
        !draws_annotations(*output.document, page, areas)) {
        for (std::string& text : ahead->removed_texts) output.redacted_texts.push_back(std::move(text));
        removed_outside = std::move(ahead->removed_outside);
        if (ahead->changed) {
            replace_content(output, page, *ahead->content, own_resources(*output.document, page));
            result.changed = result.enclosed = true;
        }
    } else {
        WalkedPage walked = walk_page_to_redact(output, page, areas, secure);
        // The words removed are scrubbed from the whole file even when the page becomes a picture.
        for (std::string& text : walked.plan.removed_texts) output.redacted_texts.push_back(std::move(text));
        removed_outside = std::move(walked.plan.removed_outside);
        fallback = !walked.content || walked.plan.needs_raster;
        if (walked.plan.disputed_reading) add_issue(output, position, "readDifferently");
        if (walked.content && walked.content->changed) {
            QV_TRY(replace_content(output, page, walked.content->operations, walked.resources));
            result.changed = result.enclosed = true;
        } else if (walked.with_annotations) {
            // The picture shows the annotations drawn in, and its areas black.
            QV_TRY(
                replace_content(output, page, *walked.with_annotations, walked.resources_with_annotations));
        }
    }
    // The annotations are left out of the picture, so they go before it is drawn.
    result.changed = remove_annotations(output, page, areas) || result.changed;
    if (secure || fallback) {
        result.picture = QV_TRY(secure_redact_page(output, page_id, position, areas, has_text_layer, render));
        result.changed = true;
    }
    output.redaction_areas.push_back(
        {position, std::vector<RedactionArea>(areas.begin(), areas.end()), {}, std::move(removed_outside)});
    output.export_report.redactedPages.push_back(position);
    return result;
}

}  // namespace qv
