#include "inspect/hidden_text.hpp"

#include <cstddef>
#include <exception>
#include <set>
#include <vector>

#include "pdf/content.hpp"
#include "pdf/graphics_state.hpp"
#include "pdf/streams.hpp"

namespace qv {
namespace {

// Forms drawn by one page, counted over all its nesting: past this the rest are not entered.
constexpr std::size_t kMaxFormsWalked = 1000;
constexpr std::size_t kMaxFormContentBytes = std::size_t{64} << 20;

struct TextWalk {
    QPDF& doc;
    const HiddenGroups& hidden;
    std::set<ObjectId> forms_seen;
};

// Whether the operation shows at least one byte of text.
bool shows_text(const Operation& operation) {
    if (operator_group(operation.op) != OperatorGroup::TextShowing || !operation.operands_fit()) return false;
    QPDFObjectHandle last = operation.operands.back();
    if (last.isString()) return !last.getStringValue().empty();
    if (!last.isArray()) return false;
    for (QPDFObjectHandle item : last.getArrayAsVector())
        if (item.isString() && !item.getStringValue().empty()) return true;
    return false;
}

bool unseen(const GraphicsState& state) {
    const int mode = state.text.render_mode;
    return mode == 3 || mode == 7 || state.text.font_size == 0 || state.text.horizontal_scale == 0;
}

QPDFObjectHandle resource(QPDF& doc, QPDFObjectHandle resources, const char* category,
                          QPDFObjectHandle name) {
    if (!resources.isDictionary() || !name.isName()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle entries = resolve_object(doc, resources.getKey(category));
    if (!entries.isDictionary()) return QPDFObjectHandle::newNull();
    return resolve_object(doc, entries.getKey(name.getName()));
}

// Whether marked content that begins with this BDC is hidden by its optional content.
bool marks_hidden_content(TextWalk& walk, const Operation& operation, const QPDFObjectHandle& resources) {
    if (!operation.operands_fit()) return false;
    QPDFObjectHandle tag = operation.operands[0];
    if (tag.getName() != "/OC") return false;
    QPDFObjectHandle properties = operation.operands[1];
    if (properties.isName()) properties = resource(walk.doc, resources, "/Properties", properties);
    if (!properties.isDictionary()) return false;
    return !oc_visible(walk.doc, properties, walk.hidden);
}

bool walk_content(TextWalk& walk, ByteView content, const QPDFObjectHandle& resources,
                  const GraphicsState& initial, bool hidden_outside, int depth);

bool form_has_invisible_text(TextWalk& walk, const Operation& operation, const QPDFObjectHandle& resources,
                             const GraphicsState& state, bool hidden_here, int depth) {
    if (depth >= kMaxInspectedFormDepth || !operation.operands_fit()) return false;
    QPDFObjectHandle form = resource(walk.doc, resources, "/XObject", operation.operands[0]);
    if (!form.isStream()) return false;
    QPDFObjectHandle dict = form.getDict();
    QPDFObjectHandle subtype = dict.getKey("/Subtype");
    if (!subtype.isName() || subtype.getName() != "/Form") return false;
    if (walk.forms_seen.size() >= kMaxFormsWalked || !walk.forms_seen.insert(form.getObjGen()).second)
        return false;
    bool hidden = hidden_here;
    if (dict.hasKey("/OC"))
        hidden = hidden || !oc_visible(walk.doc, resolve_object(walk.doc, dict.getKey("/OC")), walk.hidden);
    Result<Bytes> data = decode_stream_data(form, kMaxFormContentBytes);
    if (!data) return false;
    QPDFObjectHandle own = resolve_object(walk.doc, dict.getKey("/Resources"));
    return walk_content(walk, *data, own.isDictionary() ? own : resources, state, hidden, depth + 1);
}

bool walk_content(TextWalk& walk, ByteView content, const QPDFObjectHandle& resources,
                  const GraphicsState& initial, bool hidden_outside, int depth) {
    ContentReader reader(content, {}, ContentDamage::Skip);
    GraphicsTracker tracker(initial);
    // One entry per open marked-content sequence: whether it, or one around it, is hidden.
    std::vector<bool> marked;
    auto hidden_now = [&] { return hidden_outside || (!marked.empty() && marked.back()); };
    for (;;) {
        Result<std::optional<Operation>> next = reader.next();
        if (!next || !*next) return false;
        const Operation& operation = **next;
        tracker.apply(operation);
        switch (operation.op) {
        case Operator::BeginMarked: marked.push_back(hidden_now()); break;
        case Operator::BeginMarkedProperties:
            marked.push_back(hidden_now() || marks_hidden_content(walk, operation, resources));
            break;
        case Operator::EndMarked:
            if (!marked.empty()) marked.pop_back();
            break;
        case Operator::PaintXObject:
            if (form_has_invisible_text(walk, operation, resources, tracker.state(), hidden_now(), depth))
                return true;
            break;
        default:
            if (shows_text(operation) && (hidden_now() || unseen(tracker.state()))) return true;
            break;
        }
    }
}

}  // namespace

bool page_has_invisible_text(QPDF& doc, ObjectId page, const HiddenGroups& hidden) {
    try {
        Result<Bytes> content = read_page_content(doc, page);
        if (!content) return false;
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        if (auto found = inherited_attribute(doc, page, "/Resources")) {
            QPDFObjectHandle dict = resolve_object(doc, *found);
            if (dict.isDictionary()) resources = dict;
        }
        TextWalk walk{doc, hidden, {}};
        return walk_content(walk, *content, resources, GraphicsState{}, false, 0);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace qv
