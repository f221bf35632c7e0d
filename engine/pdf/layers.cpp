/*
 * Decides which optional content is hidden and takes its painting out of content streams.
 * hidden_layer_groups() builds the set of switched-off groups, and oc_visible() judges an /OC
 * value against it, directly for a group or through a membership dictionary's expression or
 * policy. strip_hidden_layers() hands the operations to a LayerStripper, which drops or replaces
 * hidden ones and descends into the forms that visible content paints, rewriting those in the
 * document. Where something cannot be read or understood, the tendency is to treat it as visible
 * and leave it in place.
 */
#include "pdf/layers.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "pdf/streams.hpp"

namespace qv {

namespace {

// Visibility expressions (ISO 32000 8.11.2.2) nest; a damaged one may nest without end.
constexpr int kMaxExpressionDepth = 32;

// Groups are identified by object id, so a dictionary written directly in place has nothing to
// look up and counts as visible.
bool group_visible(const QPDFObjectHandle& group, const HiddenGroups& hidden) {
    return !(group.isIndirect() && hidden.contains(group.getObjGen()));
}

bool is_name(QPDFObjectHandle object, const char* name) {
    return object.isName() && object.getName() == name;
}

// A visibility expression: [/And e...], [/Or e...] or [/Not e], each e a group or an expression.
// A malformed one counts as visible.
bool expression_visible(QPDF& doc, QPDFObjectHandle expression, const HiddenGroups& hidden, int depth) {
    expression = resolve_object(doc, expression);
    if (expression.isDictionary()) return group_visible(expression, hidden);
    // The outermost array has depth 0, so arrays down to depth 32 are evaluated and a deeper one
    // counts as visible. This also ends an expression that contains itself.
    if (!expression.isArray() || depth > kMaxExpressionDepth) return true;
    std::vector<QPDFObjectHandle> items = expression.getArrayAsVector();
    if (items.empty()) return true;
    QPDFObjectHandle op = resolve_object(doc, items[0]);
    std::vector<bool> operands;
    for (std::size_t i = 1; i < items.size(); ++i) {
        QPDFObjectHandle item = resolve_object(doc, items[i]);
        // Operands that are neither a group nor an expression are left out rather than given a
        // value: [/And null g] is decided by g alone.
        if (item.isDictionary() || item.isArray())
            operands.push_back(expression_visible(doc, item, hidden, depth + 1));
    }
    // Without this test an /Or with no usable operand would come out hidden, since any_of over
    // nothing is false.
    if (operands.empty()) return true;
    // /Not looks at its first usable operand and ignores the rest.
    if (is_name(op, "/Not")) return !operands.front();
    if (is_name(op, "/And")) return std::ranges::all_of(operands, std::identity{});
    if (is_name(op, "/Or")) return std::ranges::any_of(operands, std::identity{});
    return true;
}

// An optional-content membership dictionary (ISO 32000 8.11.2.2): /VE when present, else /OCGs by /P.
bool membership_visible(QPDF& doc, QPDFObjectHandle ocmd, const HiddenGroups& hidden) {
    // A /VE that is not an array is passed over, and /OCGs with /P decides instead.
    QPDFObjectHandle expression = resolve_object(doc, ocmd.getKey("/VE"));
    if (expression.isArray()) return expression_visible(doc, expression, hidden, 0);

    std::vector<bool> states;
    QPDFObjectHandle groups = resolve_object(doc, ocmd.getKey("/OCGs"));
    if (groups.isDictionary()) {
        states.push_back(group_visible(groups, hidden));
    } else if (groups.isArray()) {
        for (QPDFObjectHandle group : groups.getArrayAsVector()) {
            group = resolve_object(doc, group);
            if (group.isDictionary()) states.push_back(group_visible(group, hidden));
        }
    }
    // Has to come before the policies: over an empty list /AnyOff and the default would both
    // answer hidden.
    if (states.empty()) return true;
    QPDFObjectHandle policy = resolve_object(doc, ocmd.getKey("/P"));
    if (is_name(policy, "/AllOn")) return std::ranges::all_of(states, std::identity{});
    if (is_name(policy, "/AnyOff")) return !std::ranges::all_of(states, std::identity{});
    if (is_name(policy, "/AllOff")) return std::ranges::none_of(states, std::identity{});
    // Also the answer for a missing or unknown /P, which makes /AnyOn the default. With one group
    // on and one off, this and /AnyOff give visible, /AllOn and /AllOff give hidden.
    return std::ranges::any_of(states, std::identity{});
}

bool annotation_hidden(QPDF& doc, const QPDFObjectHandle& entry, const HiddenGroups& hidden) {
    try {
        QPDFObjectHandle annotation = resolve_object(doc, entry);
        return annotation.isDictionary() && annotation.hasKey("/OC") &&
               !oc_visible(doc, annotation.getKey("/OC"), hidden);
    } catch (const std::exception&) {
        return false;  // an annotation that cannot be read is not judged hidden
    }
}

}  // namespace

// Each early return and the catch give an empty set, which means that nothing is hidden and makes
// strip_hidden_layers() return its input at once.
HiddenGroups hidden_layer_groups(QPDF& doc) {
    try {
        QPDFObjectHandle root = resolve_object(doc, doc.getTrailer().getKey("/Root"));
        if (!root.isDictionary()) return {};
        QPDFObjectHandle properties = resolve_object(doc, root.getKey("/OCProperties"));
        if (!properties.isDictionary()) return {};
        QPDFObjectHandle config = resolve_object(doc, properties.getKey("/D"));
        if (!config.isDictionary()) return {};

        // Starts from all listed groups and takes away the exceptions: with /OCGs naming objects 5
        // and 6 and /ON naming 6, only 5 stays hidden. Any other /BaseState, or none, takes the
        // /OFF list as it stands.
        if (is_name(resolve_object(doc, config.getKey("/BaseState")), "/OFF")) {
            HiddenGroups hidden;
            auto groups = oc_groups_entry(doc, properties);
            if (groups && groups->isArray())
                for (ObjectId id : array_reference_ids(groups->getArrayAsVector())) hidden.insert(id);
            for (ObjectId id : dict_reference_list(doc, config, "/ON")) hidden.erase(id);
            return hidden;
        }
        const std::vector<ObjectId> off = dict_reference_list(doc, config, "/OFF");
        return HiddenGroups(off.begin(), off.end());
    } catch (const std::exception&) {
        return {};
    }
}

bool oc_visible(QPDF& doc, QPDFObjectHandle oc, const HiddenGroups& hidden) {
    try {
        oc = resolve_object(doc, oc);
        if (!oc.isDictionary()) return true;
        QPDFObjectHandle type = resolve_object(doc, oc.getKey("/Type"));
        // A dictionary whose /Type is neither /OCMD nor /OCG is judged by its keys: /OCGs or /VE
        // makes it a membership dictionary, otherwise it is looked up as a group.
        const bool membership =
            is_name(type, "/OCMD") || (!is_name(type, "/OCG") && (oc.hasKey("/OCGs") || oc.hasKey("/VE")));
        return membership ? membership_visible(doc, oc, hidden) : group_visible(oc, hidden);
    } catch (const std::exception&) {
        return true;
    }
}

std::optional<QPDFObjectHandle> next_visible_annotation(std::span<const QPDFObjectHandle>& rest, QPDF& doc,
                                                        const HiddenGroups& hidden) {
    while (!rest.empty()) {
        QPDFObjectHandle entry = rest.front();
        // The entry is consumed before it is judged, so a hidden one is passed over and the
        // caller's next call resumes after the entry returned here.
        rest = rest.subspan(1);
        if (!annotation_hidden(doc, entry, hidden)) return entry;
    }
    return std::nullopt;
}

namespace {

// What becomes of an operation in hidden content: it stays, it goes, or an EndPath operation takes
// its place.
enum class Painting { Keep, Drop, EndPath };

// What a viewer leaves undone inside hidden content (ISO 32000 8.11.3.2): the operators that paint.
// The others still change the graphics state, and later visible content depends on them.
Painting painting_of(Operator op) {
    switch (operator_group(op)) {
    // A painting operator also ends the current path and puts a pending clip into effect. Dropping
    // it outright would leave the path to be painted by the next visible operator, so n stands in
    // for it. An n that is already there is kept and does not count as a change.
    case OperatorGroup::PathPainting: return op == Operator::EndPath ? Painting::Keep : Painting::EndPath;
    case OperatorGroup::TextShowing:
    case OperatorGroup::Shading:
    case OperatorGroup::InlineImage:
    case OperatorGroup::XObject: return Painting::Drop;
    case OperatorGroup::MarkedContent:
        return op == Operator::MarkPoint || op == Operator::MarkPointProperties ? Painting::Drop
                                                                                : Painting::Keep;
    default: return Painting::Keep;
    }
}

// Gives a null handle when the container is not a dictionary, so callers need only test the type
// of what they get.
QPDFObjectHandle dictionary_entry(QPDF& doc, QPDFObjectHandle dictionary, const std::string& key) {
    dictionary = resolve_object(doc, dictionary);
    return dictionary.isDictionary() ? resolve_object(doc, dictionary.getKey(key))
                                     : QPDFObjectHandle::newNull();
}

// strip(), paints_visibly() and strip_form() call each other in turn, one round for each level of
// form nesting. The visited set belongs to the caller and can outlive this object, whereas
// forms_changed_ covers this object's run alone.
class LayerStripper {
  public:
    LayerStripper(QPDF& doc, const HiddenGroups& hidden, ObjectIdSet& visited)
        : doc_(doc), hidden_(hidden), visited_(visited) {}

    // The operations without hidden painting; changed tells whether these operations lost anything (forms
    // stripped on the way show in forms_changed()).
    StrippedContent strip(const std::vector<Operation>& operations, const QPDFObjectHandle& resources,
                          int depth) {
        QPDFObjectHandle properties = dictionary_entry(doc_, resources, "/Properties");
        QPDFObjectHandle xobjects = dictionary_entry(doc_, resources, "/XObject");
        StrippedContent out;
        out.operations.reserve(operations.size());
        std::size_t marked_depth = 0;
        // The marked-content depth at which hidden content began, while inside it.
        constexpr std::size_t kVisible = SIZE_MAX;
        // For a hidden BDC at depth 0 this becomes 0 and the depth 1. A nested BMC raises the
        // depth to 2, its EMC lowers it to 1, which is still hidden, and the next EMC reaches 0
        // and makes content visible again.
        std::size_t hidden_from = kVisible;

        for (const Operation& operation : operations) {
            const Operator op = operation.op;
            if (op == Operator::BeginMarked || op == Operator::BeginMarkedProperties) {
                // Tested only while content is visible, so that a hidden section inside another
                // cannot move the recorded start and end the outer one too early.
                if (hidden_from == kVisible && op == Operator::BeginMarkedProperties &&
                    marks_hidden(operation, properties))
                    hidden_from = marked_depth;
                ++marked_depth;
                // Applies to the opening operator that has just begun hidden content too. Its EMC
                // is dropped below in the same way, which keeps the remaining markers paired.
                if (hidden_from != kVisible) {
                    out.changed = true;
                    continue;
                }
            } else if (op == Operator::EndMarked) {
                // The guard keeps a stray EMC from wrapping the unsigned depth; in visible content
                // such an EMC is still copied to the output.
                if (marked_depth > 0) --marked_depth;
                if (hidden_from != kVisible) {
                    if (marked_depth <= hidden_from) hidden_from = kVisible;
                    out.changed = true;
                    continue;
                }
            } else if (hidden_from != kVisible) {
                // A form named by a Do in here never reaches paints_visibly(), so it is not
                // entered or marked as visited from this place.
                out.changed |= keep_state_only(operation, out.operations);
                continue;
            } else if (op == Operator::PaintXObject) {
                if (!paints_visibly(operation, xobjects, resources, depth)) {
                    out.changed = true;
                    continue;
                }
            }
            out.operations.push_back(operation);
        }
        return out;
    }

    bool forms_changed() const { return forms_changed_; }

  private:
    bool marks_hidden(const Operation& bdc, QPDFObjectHandle properties) {
        // BDC takes a tag and a property list; other tags do not concern layers.
        if (bdc.operands.size() != 2 || !is_name(bdc.operands[0], "/OC")) return false;
        QPDFObjectHandle property = bdc.operands[1];
        // A name refers to an entry of /Properties, while an inline dictionary is used as it is. A
        // name that leads nowhere becomes null, which oc_visible() takes as visible.
        if (property.isName())
            property = properties.isDictionary() ? properties.getKey(property.getName())
                                                 : QPDFObjectHandle::newNull();
        return !oc_visible(doc_, property, hidden_);
    }

    // Appends what of a hidden operation still counts; answers whether anything was left out.
    static bool keep_state_only(const Operation& operation, std::vector<Operation>& out) {
        // The ' operator moves to the next line and then shows a string, so T* keeps the move that
        // later text depends on.
        if (operation.op == Operator::NextLineShowText) {
            out.push_back({Operator::NextLine, {}});
            return true;
        }
        // The " operator also sets word and character spacing, which stay in force afterwards: 2 1
        // (x) " becomes 2 Tw 1 Tc T*. With another number of operands the line move alone is kept,
        // as GraphicsTracker does for a malformed one.
        if (operation.op == Operator::NextLineSpacingShowText) {
            if (operation.operands.size() == 3) {
                out.push_back({Operator::SetWordSpacing, {operation.operands[0]}});
                out.push_back({Operator::SetCharSpacing, {operation.operands[1]}});
            }
            out.push_back({Operator::NextLine, {}});
            return true;
        }
        switch (painting_of(operation.op)) {
        case Painting::Keep: out.push_back(operation); return false;
        case Painting::EndPath: out.push_back({Operator::EndPath, {}}); return true;
        case Painting::Drop: return true;
        }
        return true;
    }

    // False for a Do whose XObject a hidden layer holds. A form it paints is stripped on the way.
    bool paints_visibly(const Operation& do_op, QPDFObjectHandle xobjects, const QPDFObjectHandle& resources,
                        int depth) {
        // A Do that cannot be followed to a stream is kept as it is.
        if (do_op.operands.size() != 1 || !xobjects.isDictionary()) return true;
        QPDFObjectHandle name = do_op.operands[0];
        if (!name.isName()) return true;
        QPDFObjectHandle xobject = resolve_object(doc_, xobjects.getKey(name.getName()));
        if (!xobject.isStream()) return true;
        QPDFObjectHandle dict = xobject.getDict();
        // Returns before the form is entered: a hidden form keeps its data, and it is not marked
        // as visited, so a different Do can still reach it.
        if (dict.hasKey("/OC") && !oc_visible(doc_, dict.getKey("/OC"), hidden_)) return false;
        if (is_name(resolve_object(doc_, dict.getKey("/Subtype")), "/Form"))
            strip_form(xobject, resources, depth + 1);
        return true;
    }

    void strip_form(QPDFObjectHandle form, const QPDFObjectHandle& outer_resources, int depth) {
        // The insertion comes last so that a form met too deep is not marked as seen and can still
        // be stripped when reached by a shorter way. It happens before the form's content is read,
        // so a form that paints itself stops here on the second visit.
        if (depth > kMaxFormDepth || !form.isIndirect() || !visited_.insert(form.getObjGen()).second) return;
        // From here to the compression, any step that fails leaves the form's stream as it was.
        auto data = decode_stream_data(form);
        if (!data) return;
        auto operations = parse_content(*data);
        if (!operations) return;
        // A form without resources of its own uses those of the content that paints it.
        QPDFObjectHandle resources = resolve_object(doc_, form.getDict().getKey("/Resources"));
        if (!resources.isDictionary()) resources = outer_resources;
        StrippedContent stripped = strip(*operations, resources, depth);
        // Concerns this form's own operations. Forms nested in it have already been rewritten by
        // then and have set forms_changed_, so this stream need not be encoded again for their
        // sake.
        if (!stripped.changed) return;
        auto encoded = encode_operations(stripped.operations);
        if (!encoded) return;
        auto compressed = flate_compress(*encoded);
        if (!compressed) return;
        // The new data is Flate-compressed whatever filter the form had before, and the null
        // replaces decode parameters that described the old data.
        form.replaceStreamData(std::string(as_chars(*compressed)), QPDFObjectHandle::newName("/FlateDecode"),
                               QPDFObjectHandle::newNull());
        forms_changed_ = true;
    }

    QPDF& doc_;
    const HiddenGroups& hidden_;
    ObjectIdSet& visited_;
    bool forms_changed_ = false;
};

}  // namespace

StrippedContent strip_hidden_layers(QPDF& doc, std::vector<Operation> operations,
                                    const QPDFObjectHandle& resources, const HiddenGroups& hidden,
                                    ObjectIdSet& visited, int depth) {
    // With nothing hidden the operations are moved through untouched and no form is entered or
    // added to visited.
    if (hidden.empty()) return {std::move(operations), false};
    try {
        LayerStripper stripper(doc, hidden, visited);
        // strip() copies what it keeps and leaves its input intact, which is why the catch below
        // can hand back the full list.
        StrippedContent stripped = stripper.strip(operations, resources, depth);
        // A caller therefore sees a change even when its own operations are all kept and just a
        // form beneath them was rewritten.
        stripped.changed |= stripper.forms_changed();
        return stripped;
    } catch (const std::exception&) {
        // Only a damaged resource tree throws here; the content is then left as it was.
        return {std::move(operations), false};
    }
}

}  // namespace qv
